#ifndef ZORV_ZORVRAYCASTFRAME_H
#define ZORV_ZORVRAYCASTFRAME_H

#include <GL/glew.h>

#include "vmath.h"
#include "zorvAbstractRender.h"

#include <array>
#include <memory>
#include <vector>

class QWidgetOpenGL;
class zorvAcquisition;
class zorvClipCube;
class zorvFrameBufferObject;
class zorvGLStateGuard;
class zorvGeometryBuffer;
class zorvManagementShader;
class zorvTextRenderer;

// What the two ray casters (a volume tab's 3D view and the registration
// tab's) draw a frame with: the six framebuffers and their sizing, the
// quality settings, the transforms the view widget hands over, the copy of
// the ray-cast image into the centred square of the window, the cursor cross
// and the "3D view" label.
//
// The framebuffers: the exit and entry points of the face passes, the
// ray-cast image, a window-size target for the depth maps read back, and the
// depth of the front and back surface layers of the crop. All but the
// window-size one are drawn at the window size times the framebuffer scale.
//
// Every GL operation needs the owning view's context current; destroy the
// renderer with that context current too.
class zorvRayCastFrame : public zorvAbstractRender {
public:
    ~zorvRayCastFrame() override;

    // The clip box in cube coordinates, the z pair nearest first (the whole
    // volume is -1, 1, -1, 1, 1, -1).
    virtual void setClippingValues(float xFirst, float xSecond, float yFirst, float ySecond, float zFirst,
                                   float zSecond) = 0;
    // Rebuilds the framebuffers for a window of this size at the current
    // scale.
    virtual void resizeFBO(int width, int height) = 0;

    // Interactive low-quality mode while a clipping slider is dragged: 50
    // samples per ray with the low-steps option on, a quarter of the
    // framebuffer scale with the progressive-refinement option on.
    void setFixedLowSteps();
    void unsetFixedLowSteps();
    // Framebuffer scale 2^(index - 3): index 3 renders at the window size.
    void setFBOSize(int index);
    // While the pointer drags, the face passes and the ray casting fill only
    // this fraction of the framebuffers on each side, from their lower left
    // corner, and the result pass enlarges that part: a frame costs about
    // the square of it. 1 draws the still picture. Frames of the crop and
    // of the painting are drawn whole whatever it is: what they leave is
    // read back.
    void setReducedScale(float scale);
    float reducedScale() const { return m_reducedScale; }
    // Whether the next frame is drawn coarser than the still picture.
    bool drawsReduced() const;
    void setSteps(int steps) { m_steps = steps; }
    void setEnableFixedLowSteps(bool enabled) { m_enableFixedLowSteps = enabled; }
    void setEnableProgressiveRefinement(bool enabled) { m_enableProgressiveRefinement = enabled; }
    // Samples per ray handed to the programs: 0 means two per voxel of ray
    // length.
    int stepsMode() const;
    float getFBOScale() const { return m_fboScale; }
    // The size the face passes, the ray casting and the crop layers draw at:
    // the frame-buffer size times the scale, at least one pixel.
    int scaledWidth() const;
    int scaledHeight() const;
    // The part of those the face passes and the ray casting fill this frame.
    int drawnWidth() const;
    int drawnHeight() const;

    void setRotationMatrix(const vmath::Matrix4<float>& m) { m_rotationMatrix = m; }
    void setScaleMatrix(const vmath::Matrix4<float>& m) { m_scaleMatrix = m; }
    void setTranslationMatrix(const vmath::Matrix4<float>& m) { m_translationMatrix = m; }

    void setWidget(QWidgetOpenGL* widget) { m_widget = widget; }
    QWidgetOpenGL* getWidget() const { return m_widget; }

    // Depth range of the cube [-1, 1]^3 transformed by m (no division by w).
    static void DisplacementToCameraFront(const vmath::Matrix4<float>& m, float* zMax, float* zMin);
    // The same depth range over eight given corner points.
    static void DisplacementToCameraFront(const vmath::Vector3<float>* corners, float* zMax, float* zMin);
    // Triangles of the wall between the boundary loop of the first layer and
    // that of another (x, y, z per vertex); empty when either loop is empty.
    static std::vector<float> boundaryWall(const std::vector<float>& first, const std::vector<float>& layer);
    // A noise threshold as the ray casters compare it, in [0, 1]: its entry
    // of the volume's equalisation table (the nearest entry for a value
    // outside it) over the largest voxel value of the bits allocated.
    static float normalizedNoise(const zorvAcquisition& volume, int threshold);
    // The pixels of the viewport `square` (x, y, width, height) that the
    // cursor cross at `p`, arms out to `armEnd`, covers under `mvp`, two
    // more on each side, within the square: x, y, width, height (a width
    // or height of 0 where the cross lies outside it). The whole square
    // where a point of the cross lies behind the eye.
    static std::array<int, 4> crossBox(const vmath::Matrix4<float>& mvp, const vmath::Vector3<float>& p, float armEnd,
                                       const std::array<int, 4>& square);

protected:
    zorvRayCastFrame();

    // The settings of a new view: scale 1, step count 0, both options off,
    // the framebuffers made for a window of 400 x 400.
    void setUpFrame();
    // The six framebuffers for a window of this size, at the current scale.
    void createFrameBuffers(int width, int height);
    // The largest square centred in the window: x, y, width, height.
    std::array<int, 4> centredSquare() const;

    // The full-viewport quad and the cursor's vertex array.
    void createFrameGeometry();
    // A quad over the whole viewport, (x, y, s, t) per corner, drawn as a
    // triangle fan of four indices.
    static std::unique_ptr<zorvGeometryBuffer> makeViewportQuad();
    // Binds the ray-cast image for a pass of `width` x `height` pixels from
    // its lower left corner without blending, culling or depth test, and
    // clears that part of it to `background`.
    void beginRayCastPass(zorvGLStateGuard& state, const vmath::Vector4<float>& background, int width,
                          int height) const;
    // The part of the face images a ray-casting program bound reads, as the
    // frame drew them.
    void setDrawnExtent(zorvManagementShader& program) const;
    // Clears colour and depth of the framebuffer bound, the colour to
    // `colour`, for the rest of `state`'s pass.
    static void clearTo(zorvGLStateGuard& state, const vmath::Vector4<float>& colour);
    // The ray-cast image scaled into the centred square of the framebuffer
    // bound, on the background grey.
    void resultPass();
    // Cursor clipping: with the cursor on, the slices tied to the clip box
    // and no reslicing plane, the box is cut at the cursor on the focused
    // slice's axis (the cursor over `scale` in cube coordinates); with the
    // cursor on otherwise, the whole box. True when the box was cut.
    bool clipBoxAtCursor(const vmath::Vector3<float>& scale);
    // Uploads the faces of the clip box when the box changed.
    virtual void initDrawCube() = 0;
    void drawCube() const;
    // The exit and entry points of the clip box, scaled by `scale`, into the
    // face framebuffers.
    void preRender(const vmath::Matrix4<float>& mvp, const vmath::Vector4<float>& scale);
    // The cursor cross at the shared cursor over the depth map of the
    // window-size framebuffer, blended into the centred square.
    void drawCursorCross(const vmath::Matrix4<float>& mvp, float armEnd);
    // Keeps the depth pass of the cursor, a march through the volume for
    // each pixel, to the pixels its cross reads (crossBox at the shared
    // cursor).
    void scissorToCursorCross(zorvGLStateGuard& state, const vmath::Matrix4<float>& mvp, float armEnd) const;

    // The cursor cross at `p` with the program bound: on each axis two arms
    // from 0.05 to `armEnd` either side, leaving the point itself free.
    void drawCross(const vmath::Vector3<float>& p, float armEnd);
    // The "3D view" label at the top right.
    void setText();
    void renderText();

    int m_fboHeight;
    int m_fboWidth;
    int m_w;
    int m_h;
    int m_steps;
    bool m_fixedLowSteps;
    bool m_enableFixedLowSteps;
    bool m_enableProgressiveRefinement;
    float m_fboScale;
    float m_reducedScale;

    vmath::Matrix4<float> m_rotationMatrix;
    vmath::Matrix4<float> m_scaleMatrix;
    vmath::Matrix4<float> m_translationMatrix;
    QWidgetOpenGL* m_widget;

    std::unique_ptr<zorvFrameBufferObject> m_frontFacesFBO;
    std::unique_ptr<zorvFrameBufferObject> m_backFacesFBO;
    std::unique_ptr<zorvFrameBufferObject> m_raycastFBO;
    std::unique_ptr<zorvFrameBufferObject> m_DepthFBO;
    std::unique_ptr<zorvFrameBufferObject> m_meshFrontDepthFBO;
    std::unique_ptr<zorvFrameBufferObject> m_meshBackDepthFBO;

    // Built by the renderers, in the order of their own programs.
    std::unique_ptr<zorvManagementShader> m_colorCubeShader;
    std::unique_ptr<zorvManagementShader> m_resultShader;
    std::unique_ptr<zorvManagementShader> m_cursorDepthShader;
    std::unique_ptr<zorvManagementShader> m_cursorShader;

    // The clip box, and whether it changed since its faces were uploaded.
    std::unique_ptr<zorvClipCube> m_cube;
    bool m_cubeChanged;

    std::unique_ptr<zorvGeometryBuffer> m_resultPlane;
    std::unique_ptr<zorvGeometryBuffer> m_cursor;
    std::unique_ptr<zorvTextRenderer> m_textRenderer;
};

#endif
