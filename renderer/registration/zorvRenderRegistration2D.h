#ifndef ZORV_ZORVRENDERREGISTRATION2D_H
#define ZORV_ZORVRENDERREGISTRATION2D_H

#include <GL/glew.h>

#include "vmath.h"
#include "zorvAbstractRender.h"
#include "zorvSlicePointer.h"
#include "zorvSliceViewRenderer.h"

#include <memory>

class zorvAcquisition;
class zorvGeometryBuffer;
class zorvManagementShader;
class zorvSliceOverlay;

// Draws one slice view of the registration tab: the reference volume's slice
// along the view's axis, each pixel mixing the reference volume's colour with
// the floating volume's colour at the corresponding place, found through the
// inverse co-registration matrix. Over it go the shared cursor, the trace of
// the shared reslicing plane and the overlay texts; every slice it shows is
// published in zorvControl for the main window.
//
// Axes, model space and slice numbering are those of the study tabs' slice
// views (zorvSliceGeometry), on the reference volume.
//
// The cursor and the plane are shared through zorvControl: the view the user
// drags in (the master, the last focused one) writes them from the mouse,
// the others (slaves) move to the slice through them. A view maps its own
// coordinates (u right, v up) to model coordinates the same way for the
// cursor and for the plane, so what the master writes is where the slaves
// draw it.
class zorvRenderRegistration2D : public zorvAbstractRender, public zorvSliceViewRenderer {
public:
    zorvRenderRegistration2D();
    ~zorvRenderRegistration2D() override;

    void initialize() override;
    void render() override;
    void resize(int width, int height) override;
    // The pair comes through the two-volume form; this one does nothing.
    void setAcquisition(zorvAcquisitionAbstract* acquisition) override;
    // The reference volume.
    zorvAcquisitionAbstract* getAcquisition() override;
    void setTransferFunction(zorvTFBuffer* transferFunction) override;

    void setAcquisition(zorvAcquisitionAbstract* reference, zorvAcquisitionAbstract* floating);

    void setAxis(int axis);
    int getAxis() const override { return m_axis; }
    // Slice numbers outside 1..N are brought back to the nearest end; the
    // slice is published and labelled.
    void setSliced(int slice) override;
    void setCursorSlice(int slice) override;
    int getSliced() const { return m_slice; }
    // 0 radiological, 1 neurological; also published in zorvControl.
    void setVoxelOrder(int order) override;
    // The weight of the reference volume's colour, 0 to 1.
    void setBlendingFactor(float factor) { m_blendingFactor = factor; }
    float blendingFactor() const { return m_blendingFactor; }
    // Takes the inverse co-registration matrix from zorvControl.
    void updateRegistrationMatrix();
    const vmath::Matrix4<float>& registrationMatrix() const { return m_inverseRegistration; }

    void setRotationMatrix(const vmath::Matrix4<float>& m) override { m_rotationMatrix = m; }
    void setScaleMatrix(const vmath::Matrix4<float>& m) override { m_scaleMatrix = m; }
    void setTranslationMatrix(const vmath::Matrix4<float>& m) override { m_translationMatrix = m; }
    void setModelViewMatrix(const vmath::Matrix4<float>& m) { m_modelViewMatrix = m; }
    vmath::Matrix4<float> getModelViewMatrix() const { return m_modelViewMatrix; }
    vmath::Matrix4<float> getMVPMatrix() const override { return m_mvpMatrix; }
    const int* viewport() const override { return m_viewport; }

    // Mouse positions are widget pixels, x right, y down.
    void setMousePosition(int x, int y) override;
    int getMousePositionX() const { return m_pointer.current[0]; }
    int getMousePositionY() const { return m_pointer.current[1]; }
    bool getStateCursor2D() const { return m_pointer.cursorMode; }
    void setStateCursor2D(bool on) override;
    // On a press in cursor or plane mode: the drag starts from the place of
    // the shared cursor in this view.
    void setMouseInitPosition(int x, int y) override;

    // Window position to view coordinates, as the study slice views
    // unproject (zorvSliceGeometry::unproject).
    void glhfUnproject(float winx, float winy, float winz, vmath::Matrix4<float> m, const int* viewport,
                       float* out) const override;

    void drawMPRPlane();

private:
    unsigned short referenceDimension(int volumeAxis) const;
    int slicedVolumeAxis() const;
    void setSharedRegisterData() const;
    void buildProgramsAndBuffers();
    void drawSlice();
    void fillSliceQuad();
    void unprojectMouse(const int* mouse, float* out) const;
    bool isMaster() const;
    bool neurological() const { return m_voxelOrder != 0; }

    // The view's coordinates of a model point, and the model point at view
    // coordinates (u, v) on the current slice.
    void toView(const vmath::Vector3<float>& p, float* u, float* v) const;
    vmath::Vector3<float> fromView(float u, float v) const;
    // The slice through a model point.
    int sliceThrough(const vmath::Vector3<float>& p) const;

    // The model coordinate of the current slice along this view's axis.
    float slicePosition() const;
    // Moves the shared cursor along this view's axis to the centre of the
    // slice shown, unless it lies in that slice already.
    void placeCursorOnSlice();
    // The cursor's place in this view, after this view's slice followed it
    // (or, dragged, the cursor followed the mouse).
    void focusCursor(float* cursor2D);
    void updateMasterFocus(const float* point, float* cursor2D);
    void updateSlaveFocus(float* cursor2D);
    void drawCursor(const float* cursor2D);
    void updateMasterMPRTranslation(const float* previous, const float* current);
    void updateMasterMPRRotation(const float* previous, const float* current);
    void updateSlaveMPR();
    void drawLine();

    std::unique_ptr<zorvManagementShader> m_sliceShader;
    std::unique_ptr<zorvManagementShader> m_cursorShader;
    std::unique_ptr<zorvManagementShader> m_lineShader;
    std::unique_ptr<zorvSliceOverlay> m_overlay;
    zorvAcquisition* m_reference;
    zorvAcquisition* m_floating;
    zorvTFBuffer* m_transferFunction;
    float m_referenceScale[4];
    float m_referenceVoxel[3];
    float m_referenceDimensions[3];
    float m_floatingDimensions[3];
    vmath::Matrix4<float> m_inverseRegistration;
    int m_axis;
    int m_slice;
    float m_sliceCount;
    int m_voxelOrder;
    float m_blendingFactor;
    vmath::Matrix4<float> m_projectionMatrix;
    vmath::Matrix4<float> m_modelViewMatrix;
    vmath::Matrix4<float> m_rotationMatrix;
    vmath::Matrix4<float> m_translationMatrix;
    vmath::Matrix4<float> m_scaleMatrix;
    vmath::Matrix4<float> m_mvpMatrix;
    int m_viewport[4];
    int m_windowSize[2];
    zorvSlicePointer m_pointer;
    vmath::Vector3<float> m_quadPositions[4];
    vmath::Vector3<float> m_quadTexCoords[4];
    vmath::Vector3<float> m_linePoints[4];
    float m_lineColor[4];
    vmath::Vector3<float> m_cursorVertices[25];
    // Made in the view's own context: vertex arrays are not shared.
    std::unique_ptr<zorvGeometryBuffer> m_quad;
    std::unique_ptr<zorvGeometryBuffer> m_cursor;
    std::unique_ptr<zorvGeometryBuffer> m_trace;
    bool m_initialized;
};

#endif
