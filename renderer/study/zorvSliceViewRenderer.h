#ifndef ZORV_ZORVSLICEVIEWRENDERER_H
#define ZORV_ZORVSLICEVIEWRENDERER_H

#include "vmath.h"

// What a slice view widget drives in its renderer, the same for the study
// tabs' slice renderer and the registration tab's: the slice, the display
// order, the cursor mode, the pointer and the view transforms.
class zorvSliceViewRenderer {
public:
    virtual ~zorvSliceViewRenderer() = default;

    // 0 axial, 1 sagittal, 2 coronal.
    virtual int getAxis() const = 0;
    virtual void setSliced(int slice) = 0;
    virtual int getSliced() const = 0;
    // In reslicing-plane mode every view but the one dragged shows the slice
    // through the shared plane point: moves this view's slice there, as its
    // next frame would, so that the slice controls can show it at once.
    virtual void followPlane() = 0;
    // In cursor mode the slice controls move the shared cursor along the
    // view's axis: the slice, and the cursor to the slice's centre unless it
    // lies in that slice already.
    virtual void setCursorSlice(int slice) = 0;
    // 0 radiological, 1 neurological.
    virtual void setVoxelOrder(int order) = 0;
    virtual void setStateCursor2D(bool on) = 0;
    // Widget pixels, x right, y down.
    virtual void setMousePosition(int x, int y) = 0;
    virtual void setMouseInitPosition(int x, int y) = 0;

    virtual void setRotationMatrix(const vmath::Matrix4<float>& m) = 0;
    virtual void setScaleMatrix(const vmath::Matrix4<float>& m) = 0;
    virtual void setTranslationMatrix(const vmath::Matrix4<float>& m) = 0;
    // Projection x model-view of the last frame drawn.
    virtual vmath::Matrix4<float> getMVPMatrix() const = 0;
    // The square the slice is drawn in, in window pixels: x, y, width,
    // height. Each frame sets it as its viewport and puts the viewport back
    // afterwards.
    virtual const int* viewport() const = 0;
    // Window position to view coordinates.
    virtual void glhfUnproject(float winx, float winy, float winz, vmath::Matrix4<float> m, const int* viewport,
                               float* out) const = 0;
};

#endif
