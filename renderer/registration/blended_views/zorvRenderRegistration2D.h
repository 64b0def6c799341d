#ifndef ZORV_ZORVRENDERREGISTRATION2D_H
#define ZORV_ZORVRENDERREGISTRATION2D_H

#include <GL/glew.h>

#include "vmath.h"
#include "zorvSliceFrame.h"

#include <memory>

class zorvAcquisition;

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
class zorvRenderRegistration2D : public zorvSliceFrame {
public:
    zorvRenderRegistration2D();
    ~zorvRenderRegistration2D() override;

    void initialize() override;
    void render() override;
    // The pair comes through the two-volume form; this one does nothing.
    void setAcquisition(zorvAcquisitionAbstract* acquisition) override;
    // The reference volume.
    zorvAcquisitionAbstract* getAcquisition() override;

    void setAcquisition(zorvAcquisitionAbstract* reference, zorvAcquisitionAbstract* floating);

    // Slice numbers outside 1..N are brought back to the nearest end; the
    // slice is published and labelled.
    void setSliced(int slice) override;
    void followPlane() override;
    // The weight of the reference volume's colour, 0 to 1.
    void setBlendingFactor(float factor) { m_blendingFactor = factor; }
    float blendingFactor() const { return m_blendingFactor; }
    // Takes the inverse co-registration matrix from zorvControl.
    void updateRegistrationMatrix();
    const vmath::Matrix4<float>& registrationMatrix() const { return m_inverseRegistration; }

    vmath::Matrix4<float> getModelViewMatrix() const { return m_modelViewMatrix; }

    void drawMPRPlane();

private:
    unsigned short dimension(int volumeAxis) const override;
    void setSharedRegisterData() const;
    void buildProgramsAndBuffers();
    void drawSlice();
    void fillSliceQuad();
    bool isMaster() const;

    // The view's coordinates of a model point, and the model point at view
    // coordinates (u, v) on the current slice.
    void toView(const vmath::Vector3<float>& p, float* u, float* v) const;
    vmath::Vector3<float> fromView(float u, float v) const;
    // The slice through a model point.
    int sliceThrough(const vmath::Vector3<float>& p) const;

    // The model coordinate of the current slice along this view's axis.
    float slicePosition() const;
    void placeCursorOnSlice() override;
    // The cursor's place in this view, after this view's slice followed it
    // (or, dragged, the cursor followed the mouse).
    void focusCursor(float* cursor2D);
    void updateMasterFocus(const float* point, float* cursor2D);
    void updateSlaveFocus(float* cursor2D);
    void drawCursor(const float* cursor2D);
    void updateMasterMPRTranslation(const float* previous, const float* current);
    void updateMasterMPRRotation(const float* previous, const float* current);
    void updateSlaveMPR();

    zorvAcquisition* m_reference;
    zorvAcquisition* m_floating;
    float m_referenceScale[4];
    float m_referenceVoxel[3];
    float m_referenceDimensions[3];
    float m_floatingDimensions[3];
    vmath::Matrix4<float> m_inverseRegistration;
    float m_blendingFactor;
};

#endif
