#ifndef ZORV_ZORVRENDER2D_H
#define ZORV_ZORVRENDER2D_H

#include <GL/glew.h>

#include "vmath.h"
#include "zorvAbstractRender.h"
#include "zorvSlicePointer.h"
#include "zorvSliceViewRenderer.h"

#include <memory>
#include <string>

class zorvAcquisition;
class zorvGeometryBuffer;
class zorvManagementShader;
class zorvSliceOverlay;

// Draws one axis-aligned slice of a volume into a slice view: the axial
// (axis 0, along z), sagittal (axis 1, along x) or coronal (axis 2, along y)
// view of a study. The slice is coloured through the volume's shared
// transfer-function texture; over it go the shared cursor, the trace of the
// shared reslicing plane and the overlay texts.
//
// Model space: the volume spans -s to +s per axis, s being each axis's
// physical extent over the largest of the three, so the longest axis spans
// -1 to 1. Slices count from 1 to N along the slicing axis; slice n samples
// texture coordinate (2n - 1) / (2N), the centre of voxel n - 1.
//
// The cursor and the plane are shared by all slice views through
// zorvControl: the view the user drags in (the master, the last focused one)
// writes them from the mouse, the others (slaves) move their slices to them.
class zorvRender2D : public zorvAbstractRender, public zorvSliceViewRenderer {
public:
    zorvRender2D();
    ~zorvRender2D() override;

    void initialize() override;
    void render() override;
    void resize(int width, int height) override;
    void setAcquisition(zorvAcquisitionAbstract* acquisition) override;
    zorvAcquisitionAbstract* getAcquisition() override;
    void setTransferFunction(zorvTFBuffer* transferFunction) override;

    void setAxis(int axis);
    int getAxis() const override { return m_axis; }
    // Slice numbers outside 1..N are brought back to the nearest end.
    void setSliced(int slice) override;
    // 0 radiological, 1 neurological; also published in zorvControl.
    void setVoxelOrder(int order) override;

    void setText();
    void updateText();
    // The overlay's slice label, "Im: n/N" and the view's suffix.
    std::string getSliceLabel() const;
    void renderText();

    void createBuffers();
    void initPlane();
    void drawPlane();
    void ItlRenderSingleSlice();
    void ItlRenderSingleSliceX();
    void ItlRenderSingleSliceY();
    void ItlRenderSingleSliceZ();
    void renderRegisterSingleSliceX();
    void renderRegisterSingleSliceY();
    void renderRegisterSingleSliceZ();

    void setRotationMatrix(const vmath::Matrix4<float>& m) override { m_rotationMatrix = m; }
    void setTranslationMatrix(const vmath::Matrix4<float>& m) override { m_translationMatrix = m; }
    void setScaleMatrix(const vmath::Matrix4<float>& m) override { m_scaleMatrix = m; }
    void setModelViewMatrix(const vmath::Matrix4<float>& m) { m_modelViewMatrix = m; }
    void setPlaneRotationMatrix(const vmath::Matrix4<float>& m) { m_planeRotationMatrix = m; }
    void setPlaneTranslationMatrix(const vmath::Matrix4<float>& m) { m_planeTranslationMatrix = m; }
    const vmath::Matrix4<float>& getPlaneRotationMatrix() const { return m_planeRotationMatrix; }
    const vmath::Matrix4<float>& getPlaneTranslationMatrix() const { return m_planeTranslationMatrix; }
    vmath::Matrix4<float> getMVPMatrix() const override { return m_mvpMatrix; }

    // Mouse positions are widget pixels, x right, y down.
    const int* viewport() const override { return m_viewport; }

    void setMousePosition(int x, int y) override;
    int getMousePositionX() const { return m_pointer.current[0]; }
    int getMousePositionY() const { return m_pointer.current[1]; }
    bool getStateCursor2D() const { return m_pointer.cursorMode; }
    void setStateCursor2D(bool on) override;
    // On a press in cursor or plane mode: the drag starts from the place of
    // the shared cursor in this view.
    void setMouseInitPosition(int x, int y) override;

    // Window position to view coordinates (zorvSliceGeometry::unproject):
    // the zoom is undone, the view's move and rotation are not.
    void glhfUnproject(float winx, float winy, float winz, vmath::Matrix4<float> m, const int* viewport,
                       float* out) const override;

    void drawFocus();
    // In cursor mode the slice controls move the shared cursor along this
    // view's axis: the slice, and the cursor to the slice's centre unless it
    // lies in that slice already.
    void setCursorSlice(int slice) override;
    // Moves the shared cursor along this view's axis to the centre of the
    // slice shown, unless it lies in that slice already.
    void placeCursorOnSlice();
    void updateMasterFocus(float* voxel, float* point, float* cursor2D);
    void updateSlaveFocus(float* voxel, float* cursor2D);
    void drawCursor(float* cursor2D);

    void drawMPRPlane();
    // The plane is kept in model coordinates, as the cursor is.
    void updateMasterMPRTranslation(const float* voxel, const float* previous, const float* current);
    void updateMasterMPRRotation(const float* voxel, const float* previous, const float* current);
    void updateSlaveMPR(const float* voxel, vmath::Vector3<float>& p1, vmath::Vector3<float>& p2,
                        vmath::Vector3<float>& centre, vmath::Vector3<float>& tick);
    void drawLine(vmath::Vector3<float> p1, vmath::Vector3<float> p2, vmath::Vector3<float> centre,
                  vmath::Vector3<float> tick);

    void initLine();
    void initCursor();

private:
    unsigned short dimension(int volumeAxis) const;
    // The volume axis (0 x, 1 y, 2 z) that this view slices along.
    int slicedVolumeAxis() const;
    void refreshSliceCount();
    float sliceTexCoord() const;
    void updateViewport();
    short volumeId() const;
    bool isFloatingVolume() const;
    bool isMaster() const;
    // In a co-registered study the floating volume's views follow the
    // cursor and plane computations of the master's axis.
    bool followsMaster() const;
    int followedAxis() const;
    // The voxel step: each spacing over the largest physical extent.
    void voxelStep(float* voxel) const;
    // The model coordinate of this view's current slice along `volumeAxis`,
    // counted from the low end or from the other side.
    float slicePosition(const float* voxel, int volumeAxis, bool fromOtherSide) const;
    // The slice through model coordinate p along `volumeAxis`, in 1..N.
    int sliceThrough(const float* voxel, int volumeAxis, double p, bool fromOtherSide) const;
    void unprojectMouse(const int* mouse, float* out) const;
    float ownSlicePosition(const float* voxel) const;
    void fillSingleSlice(int axis, bool registered);
    // The cursor's place in this view, after this view's slice followed it
    // (or, dragged, the cursor followed the mouse).
    void focusCursor(float* cursor2D);
    void setLineDefaults();

    std::unique_ptr<zorvManagementShader> m_sliceShader;
    std::unique_ptr<zorvManagementShader> m_cursorShader;
    std::unique_ptr<zorvManagementShader> m_lineShader;
    float m_sliceCount;
    zorvAcquisition* m_acquisition;
    zorvTFBuffer* m_transferFunction;
    float m_scaleFactors[4];
    int m_viewport[4];
    zorvSlicePointer m_pointer;
    std::unique_ptr<zorvSliceOverlay> m_overlay;
    int m_slice;
    int m_axis;
    int m_voxelOrder;
    vmath::Vector3<float> m_cursorVertices[25];
    vmath::Vector3<float> m_planePositions[4];
    vmath::Vector3<float> m_planeTexCoords[4];
    vmath::Vector3<float> m_linePoints[4];
    vmath::Matrix4<float> m_projectionMatrix;
    vmath::Matrix4<float> m_modelViewMatrix;
    vmath::Matrix4<float> m_rotationMatrix;
    vmath::Matrix4<float> m_translationMatrix;
    vmath::Matrix4<float> m_scaleMatrix;
    vmath::Matrix4<float> m_mvpMatrix;
    vmath::Matrix4<float> m_planeRotationMatrix;
    vmath::Matrix4<float> m_planeTranslationMatrix;
    int m_windowSize[2];
    std::unique_ptr<zorvGeometryBuffer> m_plane;
    std::unique_ptr<zorvGeometryBuffer> m_line;
    float m_lineColor[4];
    std::unique_ptr<zorvGeometryBuffer> m_cursor;
    bool m_initialized;
};

#endif
