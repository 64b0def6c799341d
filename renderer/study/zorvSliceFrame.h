#ifndef ZORV_ZORVSLICEFRAME_H
#define ZORV_ZORVSLICEFRAME_H

#include <GL/glew.h>

#include "vmath.h"
#include "zorvAbstractRender.h"
#include "zorvSlicePointer.h"
#include "zorvSliceViewRenderer.h"

#include <memory>

class zorvGeometryBuffer;
class zorvManagementShader;
class zorvSliceOverlay;

// What the two slice renderers (a volume tab's slice views and the
// registration tab's) draw a frame with: the slice along the view's axis
// and its count, the display order, the transforms the view widget hands
// over and the square viewport, the pointer, the slice quad, the cursor
// bars, the trace of the shared reslicing plane and the overlay texts.
//
// Axes, model space and slice numbering are those of zorvSliceGeometry; a
// renderer says how many slices its volume has along each axis and how its
// cursor and plane follow the shared ones. Every GL operation needs the
// owning view's context current.
class zorvSliceFrame : public zorvAbstractRender, public zorvSliceViewRenderer {
public:
    ~zorvSliceFrame() override;

    void resize(int width, int height) override;
    // Renderers only keep the buffer: they draw with the shared
    // transfer-function textures.
    void setTransferFunction(zorvTFBuffer* transferFunction) override;

    void setAxis(int axis);
    int getAxis() const override { return m_axis; }
    int getSliced() const override { return m_slice; }
    // In cursor mode the slice controls move the shared cursor along this
    // view's axis: the slice, and the cursor to the slice's centre unless it
    // lies in that slice already.
    void setCursorSlice(int slice) override;
    // 0 radiological, 1 neurological; also published in zorvControl.
    void setVoxelOrder(int order) override;

    void setRotationMatrix(const vmath::Matrix4<float>& m) override { m_rotationMatrix = m; }
    void setTranslationMatrix(const vmath::Matrix4<float>& m) override { m_translationMatrix = m; }
    void setScaleMatrix(const vmath::Matrix4<float>& m) override { m_scaleMatrix = m; }
    void setModelViewMatrix(const vmath::Matrix4<float>& m) { m_modelViewMatrix = m; }
    vmath::Matrix4<float> getMVPMatrix() const override { return m_mvpMatrix; }
    const int* viewport() const override { return m_viewport; }

    // Mouse positions are widget pixels, x right, y down.
    void setMousePosition(int x, int y) override;
    int getMousePositionX() const { return m_pointer.current[0]; }
    int getMousePositionY() const { return m_pointer.current[1]; }
    bool getStateCursor2D() const { return m_pointer.cursorMode; }
    // A cursor turned on starts on the slice this view shows, so that the
    // view does not move to wherever the cursor was left.
    void setStateCursor2D(bool on) override;
    // On a press in cursor or plane mode: the drag starts from the place of
    // the shared cursor in this view.
    void setMouseInitPosition(int x, int y) override;

    // Window position to view coordinates (zorvSliceGeometry::unproject):
    // the zoom is undone, the view's move and rotation are not.
    void glhfUnproject(float winx, float winy, float winz, vmath::Matrix4<float> m, const int* viewport,
                       float* out) const override;

    // The slice quad's vertex array, and its corners uploaded from
    // m_planePositions and m_planeTexCoords.
    void createBuffers();
    void initPlane();
    void drawPlane();
    // The vertex arrays of the plane's trace and of the cursor bars.
    void initLine();
    void initCursor();
    // The overlay's slice label and the view's suffix for the slice shown.
    void updateText();

protected:
    zorvSliceFrame();

    // The number of slices of the volume drawn along `volumeAxis` (0 x, 1 y,
    // 2 z), 0 without a volume.
    virtual unsigned short dimension(int volumeAxis) const = 0;
    // Moves the shared cursor along this view's axis to the centre of the
    // slice shown, unless it lies in that slice already.
    virtual void placeCursorOnSlice() = 0;

    // The volume axis this view slices along.
    int slicedVolumeAxis() const;
    void refreshSliceCount();
    bool neurological() const { return m_voxelOrder != 0; }
    // The slice programs (`sliceFragment` colours the slice), the cursor's
    // and the trace's.
    void buildPrograms(const char* sliceFragment);
    // Every slice view starting up resets the shared reslicing plane.
    static void resetSharedPlane();
    // Clears the window black and sets the square the slice is drawn in.
    void beginFrame();
    void unprojectMouse(const int* mouse, float* out) const;
    // The angle the mouse swept around the shared plane point, as this view
    // draws it, from `previous` to `current` (view coordinates); false when
    // the mouse did not move or swept no angle.
    bool sweptAroundPlanePoint(const float* previous, const float* current, float* theta) const;
    // The cursor bars around (u, v) in view coordinates, `halfWidth` thick,
    // from `gap` to `end` either side.
    void drawCursorBars(float u, float v, float halfWidth, float gap, float end);
    // The trace of the reslicing plane as m_linePoints holds it.
    void drawTrace();

    std::unique_ptr<zorvManagementShader> m_sliceShader;
    std::unique_ptr<zorvManagementShader> m_cursorShader;
    std::unique_ptr<zorvManagementShader> m_lineShader;
    std::unique_ptr<zorvSliceOverlay> m_overlay;
    zorvTFBuffer* m_transferFunction;
    int m_axis;
    int m_slice;
    float m_sliceCount;
    int m_voxelOrder;
    vmath::Matrix4<float> m_projectionMatrix;
    vmath::Matrix4<float> m_modelViewMatrix;
    vmath::Matrix4<float> m_rotationMatrix;
    vmath::Matrix4<float> m_translationMatrix;
    vmath::Matrix4<float> m_scaleMatrix;
    vmath::Matrix4<float> m_mvpMatrix;
    int m_viewport[4];
    int m_windowSize[2];
    zorvSlicePointer m_pointer;
    vmath::Vector3<float> m_planePositions[4];
    vmath::Vector3<float> m_planeTexCoords[4];
    // The trace: its two ends, the plane point and the normal's tick.
    vmath::Vector3<float> m_linePoints[4];
    float m_lineColor[4];
    vmath::Vector3<float> m_cursorVertices[25];
    // Made in the view's own context: vertex arrays are not shared.
    std::unique_ptr<zorvGeometryBuffer> m_plane;
    std::unique_ptr<zorvGeometryBuffer> m_line;
    std::unique_ptr<zorvGeometryBuffer> m_cursor;
    bool m_initialized;
};

#endif
