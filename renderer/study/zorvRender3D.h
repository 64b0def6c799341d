#ifndef ZORV_ZORVRENDER3D_H
#define ZORV_ZORVRENDER3D_H

#include <GL/glew.h>

#include "vmath.h"
#include "zorvRayCastFrame.h"

#include <array>
#include <functional>
#include <memory>
#include <vector>

class zorvBrickFlagsTexture;
class zorvClipCube;
class zorvBufferObject;
class zorvHalfMesh;
class zorvVertexArray;

// The renderer of a volume tab's 3D view: a two-pass GPU ray caster over the
// volume's shared 3D texture. The clip box is drawn as a colour cube whose
// colours are texture coordinates; its back faces give each pixel's exit
// point and its front faces the entry point. A full-viewport pass marches
// from entry to exit, composites the transfer-function colours front to back
// and the result is shown in the largest centred square of the view, with
// the 3D cursor and the "3D view" label on top.
//
// Cube coordinates are the volume's box [-1, 1] on each axis; texture
// coordinates are (cube + 1) / 2; the model space of the view is cube
// coordinates times the scale factors (each axis's physical extent over the
// largest), so the volume keeps its physical proportions.
//
// Every GL operation needs the owning view's context current; the
// framebuffers and vertex arrays are used only there. Destroy the renderer
// with that context current too.
class zorvRender3D : public zorvRayCastFrame {
public:
    zorvRender3D();
    ~zorvRender3D() override;

    void initialize() override;
    // One frame into the framebuffer bound on entry (the view's).
    void render() override;
    void resize(int width, int height) override;
    void setAcquisition(zorvAcquisitionAbstract* acquisition) override;
    zorvAcquisitionAbstract* getAcquisition() override;
    // Only kept: drawing takes the transfer function from the shared
    // texture manager.
    void setTransferFunction(zorvTFBuffer* transferFunction) override;

    int w() const { return m_w; }
    int h() const { return m_h; }
    void setW(int width) { m_w = width; }
    void setH(int height) { m_h = height; }
    void setZoom(float zoom) { m_zoom = zoom; }

    // The clip box in cube coordinates; the z pair comes nearest first (the
    // whole volume is -1, 1, -1, 1, 1, -1). A pair of equal bounds is
    // widened by lowering its first value by 0.01. While co-registered the
    // reference volume publishes its box and the floating volume follows it.
    void setClippingValues(float xLeft, float xRight, float yBottom, float yTop, float zFront, float zBack) override;
    // Takes over the transforms that co-registered 3D views share.
    void coordinateTransformationMatrices();

    // The noise threshold as a voxel value; the volume keeps it too. Values
    // outside the volume's equalisation table use its nearest entry.
    void setNoiseThreshold(int threshold);
    int getNoiseThreshold() const { return m_threshold; }
    // The threshold as the ray casters compare it, in [0, 1].
    float getNormalizedNoiseThreshold() const { return m_noiseThreshold; }

    // Rebuilds the framebuffers and depth maps for a window of this size at
    // the current scale.
    void resizeFBO(int width, int height) override;

    void setEnabledThreshold(bool enabled) { m_enabledThreshold = enabled; }

    void setStateCursor3D(bool state) { m_stateCursor3D = state; }
    bool getStateCursor3D() const { return m_stateCursor3D; }

    // The clip box in the order of setClippingValues.
    std::array<float, 6> getClippingValues() const { return m_clip; }
    const vmath::Matrix4<float>& getModelMatrix() const { return m_modelMatrix; }
    const vmath::Matrix4<float>& getProjectionMatrix() const { return m_projectionMatrix; }
    const vmath::Vector4<float>& getScaleFactors() const { return m_scaleFactors; }

    // The window-size depth map of the visible volume surface and its size;
    // zorvControl::depthMap3D points here after a read-back. The maps are
    // re-made by every resize.
    const float* getDepthMap() const { return m_depthMap.data(); }
    int depthMapWidth() const { return m_depthMapWidth; }
    int depthMapHeight() const { return m_depthMapHeight; }
    // The depth maps of the last two surfaces, of the same size, drawn by
    // the renderer that shows surfaces (id 0) while no crop is shown.
    const float* getSurfaceDepthMap1() const { return m_depthMap1.data(); }
    const float* getSurfaceDepthMap2() const { return m_depthMap2.data(); }

    // Window to object coordinates through the inverse of m, without the
    // division by w; (0, 0, 0) when that w is 0.
    static void glhfUnproject(float x, float y, float z, const vmath::Matrix4<float>& m, const int* viewport,
                              float* out);
    // The model matrix of the reslicing-plane mode: the plane's normal turned
    // towards the viewer, then the zoom. False, leaving `model` alone, for a
    // zero normal, which defines no plane.
    static bool planeModelMatrix(const vmath::Vector3<float>& direction, const vmath::Matrix4<float>& scale,
                                 vmath::Matrix4<float>* model);

private:
    zorvAcquisition* volume() const;
    short volumeId() const;
    bool showsFloatingVolume() const;

    void createDepthMaps(int width, int height);
    void buildPrograms();
    void createGeometry();

    void updateModelAndProjection();
    vmath::Vector4<float> computeClippingPlane() const;

    void initDrawCube() override;
    void raycasting();
    void drawCursor3D();
    struct VolumeTextures {
        GLuint transferFunction;
        GLuint volume;
    };
    // The volume texture on unit 1 and, `withTable`, the transfer function
    // on unit 0.
    VolumeTextures bindVolumeTextures(zorvGLStateGuard& state, zorvManagementShader& program, bool withTable) const;
    void bindEmptySpace(zorvGLStateGuard& state, zorvManagementShader& program, const VolumeTextures& textures,
                        int unit);
    void setRayUniforms(zorvGLStateGuard& state, zorvManagementShader& program, const zorvAcquisition& record,
                        int brickUnit);
    void drawCursorDepth(const vmath::Matrix4<float>& mvp);

    // Curvilinear reformatting: the painted stroke, the depth map of the
    // visible volume surface the surface builder reads, the surfaces and
    // their depth maps for the zip, the zip fronts, and the ray casting of
    // the region under a peeled layer. The vertex data of each draw goes to
    // a buffer sized from it.
    void initMesh();
    void renderLines();
    void readDepthMap();
    void renderSurfaces();
    void renderTrianglesMesh(zorvHalfMesh* mesh, int flag);
    void getDepthMap(zorvHalfMesh* mesh, float* out);
    void renderFrontMesh(zorvHalfMesh* mesh, const std::vector<long>& ids, int type);
    void renderTrianglesMesh(int layer);
    void renderBoundaryMesh(int layer);
    void renderVolumeMeshFront(int layer);
    void renderVolumeMeshBack(int layer);
    void frontVolumeMesh(int layer);
    void backVolumeMesh(int layer);
    void layerDepthMap(zorvFrameBufferObject& target, int width, int height, const std::function<void()>& draw);
    void raycastingCrop();
    void prepareCropProgram();
    void castCropRays(int width, int height);
    vmath::Matrix4<float> surfaceMVP() const;
    vmath::Matrix4<float> layerMVP() const;
    void drawVertices(const std::vector<float>& data, int components, GLenum mode);

    bool m_enabledThreshold;
    std::vector<float> m_depthMap;
    zorvAcquisitionAbstract* m_acquisition;
    zorvTFBuffer* m_transferFunction;

    std::unique_ptr<zorvManagementShader> m_registerDepthShader;
    std::unique_ptr<zorvManagementShader> m_raycastShader;
    std::unique_ptr<zorvManagementShader> m_strokeShader;
    std::unique_ptr<zorvManagementShader> m_meshDepthShader;
    std::unique_ptr<zorvManagementShader> m_RenderMesh;
    std::unique_ptr<zorvManagementShader> m_raycastCropShader;

    bool m_initialized;
    std::array<float, 6> m_clip;
    vmath::Vector4<float> m_scaleFactors;
    float m_noiseThreshold;
    int m_threshold;
    bool m_stateCursor3D;

    std::unique_ptr<zorvGeometryBuffer> m_raycastPlane;

    // Flags of the bricks the ray caster may jump over.
    std::unique_ptr<zorvBrickFlagsTexture> m_brickFlags;

    vmath::Vector3<float> m_cubeVertices[24];

    vmath::Matrix4<float> m_viewScaleMatrix;
    vmath::Matrix4<float> m_projectionMatrix;
    vmath::Matrix4<float> m_modelMatrix;

    float m_zoom;
    vmath::Vector4<float> m_clippingPlane;

    std::unique_ptr<zorvVertexArray> m_meshArray;
    std::unique_ptr<zorvBufferObject> m_meshBuffer;

    std::vector<float> m_depthMap1;
    std::vector<float> m_depthMap2;
    int m_depthMapWidth;
    int m_depthMapHeight;
    bool m_cropProgramPrepared;
};

#endif
