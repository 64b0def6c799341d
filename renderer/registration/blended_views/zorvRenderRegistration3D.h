#ifndef ZORV_ZORVRENDERREGISTRATION3D_H
#define ZORV_ZORVRENDERREGISTRATION3D_H

#include <GL/glew.h>

#include "ImgFormat.h"
#include "vmath.h"
#include "zorvRayCastFrame.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

class RegistrationListener;
class zorvBrickFlagsTexture;
class zorvClipCube;

// The 3D view of the registration tab. Its first initialisation computes the
// co-registration of the study's two volumes: it removes the background of a
// copy of each volume with three depth maps drawn on the GPU, hands both
// copies to the registration engine, keeps the result in zorvControl and
// publishes the forms that the volume tabs' views follow (a matrix loaded
// from a file takes the engine's place). Every frame then ray-casts the
// reference volume and samples the floating volume at the corresponding
// points through the inverse matrix, blending the two colours.
//
// Coordinates as in the volume tabs' 3D views: cube coordinates [-1, 1],
// texture coordinates (cube + 1) / 2, model space the cube times the
// reference scale factors. Every GL operation needs the view's context
// current.
class zorvRenderRegistration3D : public zorvRayCastFrame {
public:
    zorvRenderRegistration3D();
    ~zorvRenderRegistration3D() override;

    // Once per renderer; later calls return at once, nested ones included
    // (the engine's listener processes events while it runs).
    void initialize() override;
    void render() override;
    void resize(int width, int height) override;
    // The volumes come in pairs, through the two-argument form.
    void setAcquisition(zorvAcquisitionAbstract* acquisition) override;
    // The reference volume.
    zorvAcquisitionAbstract* getAcquisition() override;
    void setTransferFunction(zorvTFBuffer* transferFunction) override;

    void setAcquisition(zorvAcquisitionAbstract* reference, zorvAcquisitionAbstract* floating);
    // Not owned; may be null (the engine then runs without reports).
    void setRegistrationListener(RegistrationListener* listener) { m_listener = listener; }
    RegistrationListener* registrationListener() const { return m_listener; }

    // Empty unless the co-registration could not be made; then the reason,
    // and the study stays unregistered.
    const std::string& registrationError() const { return m_registrationError; }

    // The clip box in cube coordinates, z pair nearest first (the whole box
    // is -1, 1, -1, 1, 1, -1). It is published in texture coordinates as
    // zorvControl's clipping range; a pair of equal bounds is widened by
    // lowering its first value by 0.01.
    void setClippingValues(float xFirst, float xSecond, float yFirst, float ySecond, float zFirst,
                           float zSecond) override;
    std::array<float, 6> getClippingValues() const { return m_clip; }
    // The weight of the reference colour in the blend, 0 to 1.
    void setBlendingFactor(float factor) { m_blendingFactor = factor; }
    float getBlendingFactor() const { return m_blendingFactor; }
    // Initialises the renderer first when it was not.
    void resizeFBO(int width, int height) override;

    void setViewMatrix(const vmath::Matrix4<float>& m) { m_viewMatrix = m; }
    // Takes over the transforms another co-registered 3D view set last.
    void coordinateTransformationMatrices();

    // The reference noise threshold as the ray caster compares it.
    float getReferenceNoise() const { return m_referenceNoise; }

    // The depth (0 to 1 of the depth axis) of the first voxel above the
    // noise along each line of one pass of the background removal, rows from
    // the bottom, column fastest; also what the removal clears from.
    std::vector<float> depthMap(zorvAcquisition& volume, int pass, float noise);

    // The reslicing-plane view: the rotation that turns the plane's normal
    // towards the viewer, built on the axis least aligned with the normal so
    // that every normal gives an orthonormal basis, then `scale`. False,
    // leaving `view` alone, for a normal too short to give a direction.
    static bool planeView(const vmath::Vector3<float>& direction, const vmath::Matrix4<float>& scale,
                          vmath::Matrix4<float>* view);

    // One depth map of the background removal (defined with the passes).
    struct DepthPass;

private:
    void setUp();
    void buildPrograms();
    void createGeometry();

    void coregister();
    void filtering_volumes(float referenceNoise, float floatingNoise);
    void filtering(ImgFormat& volume, GLuint texture, float noise);
    // Draws one depth map into a target of its size, to be read from it.
    zorvFrameBufferObject desenheMapaProfundidade(const DepthPass& pass, const ImgFormat& volume, GLuint texture,
                                                  float noise);
    static void refuseUnlessAdoptable(const vmath::Matrix4<float>& stored);
    void adopt(const vmath::Matrix4<float>& forward, const vmath::Matrix4<float>& inverse);

    void updateView();
    void clipAtCursor();
    void initDrawCube() override;
    void bindVolumes(zorvGLStateGuard& state, zorvManagementShader& program, int floatingTF, int floatingVolume) const;
    void setRayUniforms(zorvGLStateGuard& state, zorvManagementShader& program) const;
    void bindReferenceBricks(zorvGLStateGuard& state, zorvManagementShader& program, int unit);
    void raycasting();
    void raycastingCrop();
    void layerDepth(zorvFrameBufferObject& target, int layer, bool front);
    void drawSurface(const std::vector<float>& vertices, int type);
    void drawCursor3D();

    zorvAcquisition* m_reference;
    zorvAcquisition* m_floating;
    RegistrationListener* m_listener;
    std::string m_registrationError;

    vmath::Vector4<float> m_refScale;
    vmath::Vector4<float> m_refDimensions;
    vmath::Vector4<float> m_floatDimensions;
    float m_referenceNoise;
    float m_blendingFactor;
    bool m_initialized;

    // x first, x second, y first, y second, z first, z second.
    std::array<float, 6> m_clip;
    vmath::Vector4<float> m_clippingPlane;
    // Whether the box was last cut at the cursor, to be opened again when
    // the cursor goes off.
    bool m_clippedAtCursor;

    std::unique_ptr<zorvManagementShader> m_depthShader;
    std::unique_ptr<zorvManagementShader> m_raycastShader;
    std::unique_ptr<zorvManagementShader> m_raycastCropShader;
    std::unique_ptr<zorvManagementShader> m_surfaceShader;

    // The reference's bricks that the blended rays may jump over.
    std::unique_ptr<zorvBrickFlagsTexture> m_referenceBricks;
    std::unique_ptr<zorvGeometryBuffer> m_surface;

    vmath::Matrix4<float> m_projectionMatrix;
    vmath::Matrix4<float> m_viewMatrix;
};

#endif
