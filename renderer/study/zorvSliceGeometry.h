#ifndef ZORV_ZORVSLICEGEOMETRY_H
#define ZORV_ZORVSLICEGEOMETRY_H

#include "vmath.h"

class zorvAcquisition;

// The geometry that the slice views of the study tabs and of the
// registration tab share: the slice quad, the square viewport, the
// conversions between slice numbers and model coordinates, the cross-hair
// and the trace of the reslicing plane. No GL call.
//
// Slice axes: 0 axial (along z), 1 sagittal (along x), 2 coronal (along y).
// Model space: the volume spans -s to +s per axis, s being each axis's
// physical extent over the largest of the three. Slices count from 1 to N;
// slice n samples texture coordinate (2n - 1) / (2N), the centre of voxel
// n - 1.
class zorvSliceGeometry {
public:
    static constexpr int kAxial = 0;
    static constexpr int kSagittal = 1;
    static constexpr int kCoronal = 2;

    zorvSliceGeometry() = delete;

    // The volume axis (0 x, 1 y, 2 z) that a view of `sliceAxis` slices along.
    static int slicedVolumeAxis(int sliceAxis);

    // Each physical extent over the largest; the fourth component is 1.
    static void scaleFactors(const zorvAcquisition& volume, float out[4]);
    // Each spacing over the largest physical extent: one voxel spans twice
    // this in model coordinates.
    static void voxelStep(const zorvAcquisition& volume, float out[3]);

    static float sliceTexCoord(int slice, float sliceCount);

    // The quad's corners (right top, left top, left bottom, right bottom) at
    // z = 0, from the scale factors.
    static void quadPositions(int sliceAxis, const float* scale, vmath::Vector3<float> out[4]);
    // Their texture coordinates for slice coordinate t. In radiological order
    // the patient's right is on the screen's left in axial and coronal views;
    // neurological order mirrors the image and counts the sagittal slices
    // from the other side.
    static void quadTexCoords(int sliceAxis, bool neurological, float t, vmath::Vector3<float> out[4]);

    // The centred square viewport of side min(width, height): x, y, w, h.
    static void squareViewport(int width, int height, int out[4]);

    // The model coordinate of slice `slice`'s voxel centre along a volume
    // axis of half extent `scale` and voxel step `voxel`, negated when
    // counted from the other side.
    static float slicePosition(int slice, float voxel, float scale, bool fromOtherSide);
    // The slice whose voxel holds model coordinate p, kept in 1..count.
    static int sliceThrough(double p, float voxel, float scale, bool fromOtherSide, int count);
    // Moves a cursor's model coordinate along a volume axis to the position
    // of `slice` unless it lies in that slice already, as sliceThrough finds
    // it: a cursor kept in its slice keeps its place in it.
    static void moveIntoSlice(int slice, float voxel, float scale, bool fromOtherSide, int count, float& coordinate);

    // Where a press starts a drag: the shared cursor `cursor` projected into
    // the view (x negated in neurological order, y always), in widget pixels
    // of the viewport. The projection's depth is mirrored for the purpose.
    static void pressStart(int sliceAxis, bool neurological, const vmath::Vector3<float>& cursor,
                           const vmath::Matrix4<float>& modelView, const vmath::Matrix4<float>& projection,
                           const int* viewport, int out[2]);

    // Window position to view coordinates. Only the zoom of m is undone,
    // the view's move and rotation are not: the cursor lands where the
    // pointer is, and the views' move tool adds differences of unprojected
    // points to the translation; were the translation undone as well, each
    // step would be measured against the matrix the step before it changed.
    static void unproject(float winx, float winy, float winz, const vmath::Matrix4<float>& m, const int* viewport,
                          float* out);
    // The pointer at widget pixel `mouse` (rows counted from the top of a
    // widget `widgetHeight` high) unprojected at the far plane. GL counts
    // rows from the widget's bottom, not from the viewport's: in a view
    // taller than wide the square viewport starts above the bottom.
    static void unprojectPointer(const int* mouse, int widgetHeight, const vmath::Matrix4<float>& m,
                                 const int* viewport, float* out);

    // Four bars around (x, y) leaving a gap of `gap` and ending at `end`,
    // `halfWidth` thick, at depth -1: 16 vertices, drawn with cursorIndices.
    static void cursorBars(float x, float y, float halfWidth, float gap, float end, vmath::Vector3<float> out[16]);
    static const unsigned short cursorIndices[24];

    // The trace of the reslicing plane in a view: the segment of length 2
    // through (cx, cy) perpendicular to the plane normal as projected into
    // the view, (a, b), and a tick of length 0.1 along that normal.
    static void planeTrace(float cx, float cy, float a, float b, vmath::Vector3<float>& p1, vmath::Vector3<float>& p2,
                           vmath::Vector3<float>& centre, vmath::Vector3<float>& tick);
    // The default trace of each view, as every slice view starts.
    static void defaultTrace(int sliceAxis, vmath::Vector3<float> out[4]);
    // The trace colour of each view.
    static void traceColour(int sliceAxis, float out[4]);

    // Whether a view's slices count from the high end of the volume axis it
    // slices along: coronal slices from the back, sagittal ones in
    // neurological order.
    static bool slicesFromOtherSide(int sliceAxis, bool neurological);
    // A view's coordinates (u right, v up) of a model point or direction:
    // sagittal (y, z), coronal (x, z), axial (x, -y), u mirrored in
    // neurological order. The cursor, the plane point and the plane normal
    // are mapped alike, so every view draws them where they are.
    static void toView(int sliceAxis, bool neurological, const vmath::Vector3<float>& p, float* u, float* v);
    // The model point at view coordinates (u, v) whose coordinate along the
    // view's slicing axis is `along`.
    static vmath::Vector3<float> fromView(int sliceAxis, bool neurological, float u, float v, float along);
    // The trace in a view of the plane through `point` with `normal`.
    static void planeTraceInView(int sliceAxis, bool neurological, const vmath::Vector3<float>& point,
                                 const vmath::Vector3<float>& normal, vmath::Vector3<float> out[4]);
    // Turns a plane normal about a view's slicing axis by the angle a drag
    // swept around the plane point in the view (`swept`, as sweptAngle gives
    // it), so that the trace turns with the pointer.
    static void turnNormal(int sliceAxis, bool neurological, float swept, vmath::Vector3<float>& normal);

    // The angle from (ux, uy) to (wx, wy), negative counter-clockwise; false
    // when either is too short to give a direction. The cosine is kept in
    // [-1, 1], so rounding never yields an undefined angle.
    static bool sweptAngle(float ux, float uy, float wx, float wy, float* theta);
};

#endif
