#ifndef ZORV_ZORVRENDER2D_H
#define ZORV_ZORVRENDER2D_H

#include <GL/glew.h>

#include "vmath.h"
#include "zorvSliceFrame.h"

#include <memory>
#include <string>

class zorvAcquisition;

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
class zorvRender2D : public zorvSliceFrame {
public:
    zorvRender2D();
    ~zorvRender2D() override;

    void initialize() override;
    void render() override;
    void setAcquisition(zorvAcquisitionAbstract* acquisition) override;
    zorvAcquisitionAbstract* getAcquisition() override;

    // Slice numbers outside 1..N are brought back to the nearest end.
    void setSliced(int slice) override;
    void followPlane() override;

    void setText();
    // The overlay's slice label, "Im: n/N" and the view's suffix.
    std::string getSliceLabel() const;
    void renderText();

    void ItlRenderSingleSlice();
    void ItlRenderSingleSliceX();
    void ItlRenderSingleSliceY();
    void ItlRenderSingleSliceZ();
    void renderRegisterSingleSliceX();
    void renderRegisterSingleSliceY();
    void renderRegisterSingleSliceZ();

    void setPlaneRotationMatrix(const vmath::Matrix4<float>& m) { m_planeRotationMatrix = m; }
    void setPlaneTranslationMatrix(const vmath::Matrix4<float>& m) { m_planeTranslationMatrix = m; }
    const vmath::Matrix4<float>& getPlaneRotationMatrix() const { return m_planeRotationMatrix; }
    const vmath::Matrix4<float>& getPlaneTranslationMatrix() const { return m_planeTranslationMatrix; }

    void drawFocus();
    // Moves the shared cursor along this view's axis to the centre of the
    // slice shown, unless it lies in that slice already.
    void placeCursorOnSlice() override;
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

private:
    unsigned short dimension(int volumeAxis) const override;
    float sliceTexCoord() const;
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
    float ownSlicePosition(const float* voxel) const;
    // The slice a view not dragged shows in reslicing-plane mode: the one
    // through the shared plane point.
    int planeSlice(const float* voxel) const;
    void fillSingleSlice(int axis, bool registered);
    // The cursor's place in this view, after this view's slice followed it
    // (or, dragged, the cursor followed the mouse).
    void focusCursor(float* cursor2D);
    void setLineDefaults();

    zorvAcquisition* m_acquisition;
    float m_scaleFactors[4];
    vmath::Matrix4<float> m_planeRotationMatrix;
    vmath::Matrix4<float> m_planeTranslationMatrix;
};

#endif
