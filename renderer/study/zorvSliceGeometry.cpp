/*
 * Computes the numbers that slice views draw and pick with, holding no state of its own.
 * scaleFactors and voxelStep turn a volume's dimensions and spacings into model units, from which
 * the slice functions convert between slice numbers and coordinates. toView and fromView carry
 * points and directions between the model and a view's plane, and turnNormal works through both.
 * The side from which slices are counted is settled in slicesFromOtherSide and again in the table
 * of quadTexCoords, so the two have to change together.
 */
#include "zorvSliceGeometry.h"

#include "zorvAcquisition.h"

#include <algorithm>
#include <cmath>

namespace {

// Below this a component counts as zero.
constexpr float kTiny = 4.37114e-05f;

} // namespace

// Two triangles for each bar, in the vertex order of cursorBars: 0-3 above, 4-7 below, 8-11 left,
// 12-15 right. With end greater than gap the first two bars wind counter-clockwise and the last
// two clockwise, so face culling would drop one pair.
const unsigned short zorvSliceGeometry::cursorIndices[24] = {0,  2,  1, 2,  3, 1, 5,  7,  4,  7,  6,  4,
                                                             11, 10, 9, 10, 8, 9, 12, 14, 15, 15, 13, 12};

int zorvSliceGeometry::slicedVolumeAxis(int sliceAxis)
{
    switch (sliceAxis) {
    case kSagittal:
        return 0;
    case kCoronal:
        return 1;
    default:
        return 2;
    }
}

// Extents of 256, 256 and 200 give 1, 1 and 0.78125. At least one extent has to be above zero, as
// the largest is the divisor.
void zorvSliceGeometry::scaleFactors(const zorvAcquisition& volume, float out[4])
{
    float extents[3];
    for (unsigned short i = 0; i < 3; ++i) {
        extents[i] = static_cast<float>(volume.getDimensions(i) * volume.getPixelSpacing(i));
    }
    const float largest = std::max({extents[0], extents[1], extents[2]});
    for (int i = 0; i < 3; ++i) {
        out[i] = extents[i] / largest;
    }
    out[3] = 1.0f;
}

// Shares the divisor of scaleFactors, so step times voxel count gives the axis's scale factor:
// spacing 0.5 with a largest extent of 256 gives 0.001953125, and 512 such voxels make 1.
void zorvSliceGeometry::voxelStep(const zorvAcquisition& volume, float out[3])
{
    float largest = 0.0f;
    for (unsigned short i = 0; i < 3; ++i) {
        largest = std::max(largest, static_cast<float>(volume.getDimensions(i) * volume.getPixelSpacing(i)));
    }
    for (unsigned short i = 0; i < 3; ++i) {
        out[i] = static_cast<float>(volume.getPixelSpacing(i) / largest);
    }
}

float zorvSliceGeometry::sliceTexCoord(int slice, float sliceCount)
{
    // With four slices, slice 1 gives 0.125 and slice 4 gives 0.875.
    return (2.0f * static_cast<float>(slice) - 1.0f) / (2.0f * sliceCount);
}

void zorvSliceGeometry::quadPositions(int sliceAxis, const float* scale, vmath::Vector3<float> out[4])
{
    // Horizontal and vertical half extents of the quad on the screen.
    const float h = sliceAxis == kSagittal ? scale[1] : scale[0];
    const float v = sliceAxis == kSagittal || sliceAxis == kCoronal ? scale[2] : scale[1];
    out[0] = vmath::Vector3<float>(h, v, 0.0f);
    out[1] = vmath::Vector3<float>(-h, v, 0.0f);
    out[2] = vmath::Vector3<float>(-h, -v, 0.0f);
    out[3] = vmath::Vector3<float>(h, -v, 0.0f);
}

void zorvSliceGeometry::quadTexCoords(int sliceAxis, bool neurological, float t, vmath::Vector3<float> out[4])
{
    // u samples from the volume's high end: for slice 1 of 4, t is 0.125 and u is 0.875. The
    // table's rows keep the corner order of quadPositions.
    const float u = 1.0f - t;
    const float table[3][2][4][3] = {
        {// axial
         {{1, 0, t}, {0, 0, t}, {0, 1, t}, {1, 1, t}},
         {{0, 0, t}, {1, 0, t}, {1, 1, t}, {0, 1, t}}},
        {// sagittal
         {{t, 1, 1}, {t, 0, 1}, {t, 0, 0}, {t, 1, 0}},
         {{u, 0, 1}, {u, 1, 1}, {u, 1, 0}, {u, 0, 0}}},
        {// coronal
         {{1, u, 1}, {0, u, 1}, {0, u, 0}, {1, u, 0}},
         {{0, u, 1}, {1, u, 1}, {1, u, 0}, {0, u, 0}}},
    };
    const int axis = sliceAxis == kSagittal || sliceAxis == kCoronal ? sliceAxis : kAxial;
    for (int i = 0; i < 4; ++i) {
        const float* c = table[axis][neurological ? 1 : 0][i];
        out[i] = vmath::Vector3<float>(c[0], c[1], c[2]);
    }
}

void zorvSliceGeometry::squareViewport(int width, int height, int out[4])
{
    // An 800 x 600 widget gives 100, 0, 600, 600. An odd difference is halved downwards.
    if (width >= height) {
        out[0] = (width - height) / 2;
        out[1] = 0;
        out[2] = out[3] = height;
    } else {
        out[0] = 0;
        out[1] = (height - width) / 2;
        out[2] = out[3] = width;
    }
}

// Slice n covers the model range from (2n - 2) v - s to 2n v - s and is
// drawn at its voxel centre, (2n - 1) v - s; counted from the other side the
// signs flip.
float zorvSliceGeometry::slicePosition(int slice, float voxel, float scale, bool fromOtherSide)
{
    // For four voxels with step 0.25 and scale 1, slice 1 lies at -0.75 and slice 4 at 0.75.
    const float position = (2.0f * static_cast<float>(slice) - 1.0f) * voxel - scale;
    return fromOtherSide ? -position : position;
}

int zorvSliceGeometry::sliceThrough(double p, float voxel, float scale, bool fromOtherSide, int count)
{
    const double q = fromOtherSide ? -p : p;
    // Inverts slicePosition; floor gives a shared boundary to the higher slice. With step 0.25,
    // scale 1 and count 4, p = -0.5 gives floor(1) + 1 = 2, and p = 1 gives 5, which the clamp
    // brings back to 4.
    const double slice = std::floor((q + scale) / (2.0 * voxel)) + 1.0;
    // A voxel step of zero or a NaN coordinate ends here, because converting a non-finite value to
    // int is undefined.
    if (!std::isfinite(slice)) {
        return 1;
    }
    // max(1, count) keeps the upper bound from falling below the lower one, which std::clamp does
    // not allow.
    return static_cast<int>(std::clamp(slice, 1.0, static_cast<double>(std::max(1, count))));
}

void zorvSliceGeometry::moveIntoSlice(int slice, float voxel, float scale, bool fromOtherSide, int count,
                                      float& coordinate)
{
    // sliceThrough keeps a point beyond the volume in its first or last
    // slice; such a point is in none.
    const bool inside = std::fabs(coordinate) <= scale;
    if (!inside || sliceThrough(coordinate, voxel, scale, fromOtherSide, count) != slice) {
        coordinate = slicePosition(slice, voxel, scale, fromOtherSide);
    }
}

void zorvSliceGeometry::pressStart(int sliceAxis, bool neurological, const vmath::Vector3<float>& cursor,
                                   const vmath::Matrix4<float>& modelView, const vmath::Matrix4<float>& projection,
                                   const int* viewport, int out[2])
{
    vmath::Matrix4<float> mirrored = projection;
    mirrored.at(2, 2) = -mirrored.at(2, 2);
    // The clip coordinates are used below without a division by w, so the matrices have to leave w
    // at 1.
    const vmath::Vector4<float> c =
        mirrored * modelView * vmath::Vector4<float>(neurological ? -cursor.x : cursor.x, -cursor.y, cursor.z, 1.0f);
    const double a = sliceAxis == kSagittal ? c.y : c.x;
    const double b = sliceAxis == kSagittal || sliceAxis == kCoronal ? c.z : c.y;
    const double vx0 = viewport[0];
    const double vy0 = viewport[1];
    const double vw = viewport[2];
    const double vh = viewport[3];
    out[0] = static_cast<int>((a * 0.5 + 0.5) * vw + vx0);
    out[1] = static_cast<int>((vh + vy0) - ((b * 0.5 + 0.5) * vh + vy0));
}

void zorvSliceGeometry::unproject(float winx, float winy, float winz, const vmath::Matrix4<float>& m,
                                  const int* viewport, float* out)
{
    // Maps the viewport to -1..1: with viewport 100, 0, 600, 600, winx = 400 gives 0 and winx =
    // 700 gives 1, which a zoom of 2 then turns into 0.5. Width and height have to be non-zero.
    const double dx = 2.0 * (winx - viewport[0]) / viewport[2] - 1.0;
    const double dy = 2.0 * (winy - viewport[1]) / viewport[3] - 1.0;
    const double dz = 2.0 * winz - 1.0;
    // The view's rotation keeps lengths, so the first row of the inverse has
    // length 1 / zoom whatever the angle; its first element alone would be
    // cos(angle) / zoom.
    const vmath::Matrix4<float> inverse = m.inverse();
    // The one factor k serves all three axes, so the zoom in m has to be uniform.
    const double k = std::sqrt(static_cast<double>(inverse.at(0, 0)) * inverse.at(0, 0) +
                               static_cast<double>(inverse.at(1, 0)) * inverse.at(1, 0) +
                               static_cast<double>(inverse.at(2, 0)) * inverse.at(2, 0));
    out[0] = static_cast<float>(k * dx);
    out[1] = static_cast<float>(k * dy);
    out[2] = static_cast<float>(k * dz);
}

void zorvSliceGeometry::unprojectPointer(const int* mouse, int widgetHeight, const vmath::Matrix4<float>& m,
                                         const int* viewport, float* out)
{
    unproject(static_cast<float>(mouse[0]), static_cast<float>(widgetHeight - mouse[1]), 1.0f, m, viewport, out);
}

void zorvSliceGeometry::cursorBars(float x, float y, float halfWidth, float gap, float end,
                                   vmath::Vector3<float> out[16])
{
    const float bars[16][2] = {
        {x - halfWidth, y + gap}, {x - halfWidth, y + end}, {x + halfWidth, y + gap}, {x + halfWidth, y + end},
        {x - halfWidth, y - gap}, {x - halfWidth, y - end}, {x + halfWidth, y - gap}, {x + halfWidth, y - end},
        {x - gap, y - halfWidth}, {x - end, y - halfWidth}, {x - gap, y + halfWidth}, {x - end, y + halfWidth},
        {x + gap, y - halfWidth}, {x + end, y - halfWidth}, {x + gap, y + halfWidth}, {x + end, y + halfWidth},
    };
    for (int i = 0; i < 16; ++i) {
        out[i] = vmath::Vector3<float>(bars[i][0], bars[i][1], -1.0f);
    }
}

void zorvSliceGeometry::planeTrace(float cx, float cy, float a, float b, vmath::Vector3<float>& p1,
                                   vmath::Vector3<float>& p2, vmath::Vector3<float>& centre,
                                   vmath::Vector3<float>& tick)
{
    float dx = 0.0f;
    float dy = 1.0f;
    if (std::fabs(b) > kTiny) {
        // (k, -r k) is the unit vector at right angles to (a, b). For (3, 4), r is 0.75 and k is
        // 0.8, giving (0.8, -0.6), and the tick's offset is (0.06, 0.08). When b is near zero the
        // vertical default stands and nothing is divided by it.
        const double r = static_cast<double>(a) / b;
        const double k = 1.0 / std::sqrt(r * r + 1.0);
        dx = static_cast<float>(k);
        dy = static_cast<float>(-r * k);
    }
    const float length = std::sqrt(a * a + b * b);
    p1 = vmath::Vector3<float>(cx + dx, cy + dy, 0.0f);
    p2 = vmath::Vector3<float>(cx - dx, cy - dy, 0.0f);
    centre = vmath::Vector3<float>(cx, cy, 0.0f);
    // A normal along the slicing axis projects to (0, 0); the tick then collapses into the centre
    // instead of dividing by zero.
    tick = length > 0.0f ? vmath::Vector3<float>(cx + 0.1f * a / length, cy + 0.1f * b / length, 0.0f) : centre;
}

void zorvSliceGeometry::defaultTrace(int sliceAxis, vmath::Vector3<float> out[4])
{
    // On both axes this gives a half length of 1, as in the other views. The ticks come out 0.2
    // long in the sagittal view and 0.14 in the others, against 0.1 in planeTrace.
    const float diagonal = 0.70710677f;
    const float tick = 0.14142136f;
    const bool sagittal = sliceAxis == kSagittal;
    out[0] = sagittal ? vmath::Vector3<float>(-diagonal, diagonal, 0) : vmath::Vector3<float>(-1, 0, 0);
    out[1] = sagittal ? vmath::Vector3<float>(diagonal, -diagonal, 0) : vmath::Vector3<float>(1, 0, 0);
    out[2] = vmath::Vector3<float>(0, 0, 0);
    out[3] = sagittal ? vmath::Vector3<float>(tick, tick, 0) : vmath::Vector3<float>(0, tick, 0);
}

void zorvSliceGeometry::traceColour(int sliceAxis, float out[4])
{
    const float colour[3][4] = {{1, 0, 1, 1}, {0, 1, 1, 1}, {0, 0, 1, 1}};
    const int axis = sliceAxis == kSagittal || sliceAxis == kCoronal ? sliceAxis : kAxial;
    std::copy(colour[axis], colour[axis] + 4, out);
}

bool zorvSliceGeometry::slicesFromOtherSide(int sliceAxis, bool neurological)
{
    return sliceAxis == kCoronal || (sliceAxis == kSagittal && neurological);
}

void zorvSliceGeometry::toView(int sliceAxis, bool neurological, const vmath::Vector3<float>& p, float* u, float* v)
{
    const float mirror = neurological ? -1.0f : 1.0f;
    switch (sliceAxis) {
    case kSagittal:
        *u = mirror * p.y;
        *v = p.z;
        break;
    case kCoronal:
        *u = mirror * p.x;
        *v = p.z;
        break;
    default:
        *u = mirror * p.x;
        *v = -p.y;
        break;
    }
}

vmath::Vector3<float> zorvSliceGeometry::fromView(int sliceAxis, bool neurological, float u, float v, float along)
{
    // Undoes toView: mirror is 1 or -1 and so its own inverse, and the axial view negates v in
    // both directions. A sign changed in one has to change in the other.
    const float mirror = neurological ? -1.0f : 1.0f;
    switch (sliceAxis) {
    case kSagittal:
        return vmath::Vector3<float>(along, mirror * u, v);
    case kCoronal:
        return vmath::Vector3<float>(mirror * u, along, v);
    default:
        return vmath::Vector3<float>(mirror * u, -v, along);
    }
}

void zorvSliceGeometry::planeTraceInView(int sliceAxis, bool neurological, const vmath::Vector3<float>& point,
                                         const vmath::Vector3<float>& normal, vmath::Vector3<float> out[4])
{
    float u = 0.0f;
    float v = 0.0f;
    float a = 0.0f;
    float b = 0.0f;
    toView(sliceAxis, neurological, point, &u, &v);
    toView(sliceAxis, neurological, normal, &a, &b);
    planeTrace(u, v, a, b, out[0], out[1], out[2], out[3]);
}

// The turn is made in the view's own coordinates, where the pointer swept
// it, and taken back to the model; the normal's part along the slicing axis
// stays.
void zorvSliceGeometry::turnNormal(int sliceAxis, bool neurological, float swept, vmath::Vector3<float>& normal)
{
    float a = 0.0f;
    float b = 0.0f;
    toView(sliceAxis, neurological, normal, &a, &b);
    // sweptAngle counts counter-clockwise turns negative.
    const double c = std::cos(-static_cast<double>(swept));
    const double s = std::sin(-static_cast<double>(swept));
    // A counter-clockwise quarter turn has swept = -pi/2, so c is 0, s is 1 and (1, 0) becomes (0,
    // 1). The turn keeps the normal's length up to rounding.
    const auto turnedA = static_cast<float>(c * a - s * b);
    const auto turnedB = static_cast<float>(s * a + c * b);
    normal = fromView(sliceAxis, neurological, turnedA, turnedB, normal[slicedVolumeAxis(sliceAxis)]);
}

bool zorvSliceGeometry::sweptAngle(float ux, float uy, float wx, float wy, float* theta)
{
    const float uLength = std::sqrt(ux * ux + uy * uy);
    const float wLength = std::sqrt(wx * wx + wy * wy);
    // The negated comparisons also catch a NaN length. *theta is left untouched on this path.
    if (!(uLength >= kTiny) || !(wLength >= kTiny)) {
        return false;
    }
    const float cosine = (ux * wx + uy * wy) / (uLength * wLength);
    float angle = std::acos(std::clamp(cosine, -1.0f, 1.0f));
    // acos only covers 0 to pi, so the sign of the cross product tells the side. From (1, 0) to
    // (0, 1) it is 1, giving -pi/2; opposite directions give 0 and keep +pi.
    if (ux * wy - uy * wx > 0.0f) {
        angle = -angle;
    }
    *theta = angle;
    return true;
}
