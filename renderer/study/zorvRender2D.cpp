/*
 * Draws one slice of a volume as a textured quad seen along one axis, with the shared cursor, the
 * trace of the reslicing plane and the overlay texts on top. The views talk through static state
 * in zorvControl: the view last focused (the master) writes the cursor and the plane from its
 * mouse, and the others derive their slice from them. Within a frame the slice number is settled
 * first, by the cursor and then the plane, before the quad is filled, published and drawn. A
 * volume has to be set and initialize run before render gets past beginFrame.
 */
#include "zorvRender2D.h"

#include "zorvAcquisition.h"
#include "zorvControl.h"
#include "zorvGLStateGuard.h"
#include "zorvGeometryBuffer.h"
#include "zorvManagementShader.h"
#include "zorvOpenGLSharedTextureManager.h"
#include "zorvSliceGeometry.h"
#include "zorvSliceOverlay.h"
#include "zorvTexture.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <string>

namespace {

using Geometry = zorvSliceGeometry;
// These number the views, not the volume axes: the sagittal view slices volume axis 0, the coronal
// one axis 1 and the axial one axis 2. Arrays of voxel sizes, scale factors and points are indexed
// by volume axis, so m_axis must not be used for them.
constexpr int kAxial = Geometry::kAxial;
constexpr int kSagittal = Geometry::kSagittal;
constexpr int kCoronal = Geometry::kCoronal;

// q = m x (x, y, z, 1), divided by q.w unless that is 0 or 1.
vmath::Vector3<float> transformHomogeneous(const vmath::Matrix4<float>& m, float x, float y, float z)
{
    vmath::Vector4<float> q = m * vmath::Vector4<float>(x, y, z, 1.0f);
    // For example (2, 4, 6, 2) becomes (1, 2, 3). With w at 0 the components stay undivided
    // instead of turning infinite.
    if (q.w != 0.0f && q.w != 1.0f) {
        q.x /= q.w;
        q.y /= q.w;
        q.z /= q.w;
    }
    return vmath::Vector3<float>(q.x, q.y, q.z);
}

} // namespace

zorvRender2D::zorvRender2D() : m_acquisition(nullptr), m_scaleFactors{1.0f, 1.0f, 1.0f, 1.0f}
{
}

zorvRender2D::~zorvRender2D() = default;

// The programs and buffers come before the steps that fill them, and the overlay is set up before
// setSliced, which ends by updating its text.
void zorvRender2D::initialize()
{
    buildPrograms(":/slicing_frag");
    createBuffers();

    setText();

    // The count has to be current before setSliced, which clamps to it.
    refreshSliceCount();
    // Starts in the middle: 512 slices give 256. A dimension of 1, or of 0 without a volume,
    // halves to 0 and is raised to 1, since slices count from 1.
    setSliced(std::max(1, dimension(slicedVolumeAxis()) / 2));
    setLineDefaults();
    initLine();
    initCursor();

    resetSharedPlane();
    m_pointer.cursorMode = false;
    m_pointer.reset();
    // Set last, as render draws no slice until it holds.
    m_initialized = true;
}

void zorvRender2D::render()
{
    // Runs ahead of the test below, so a view without a volume still begins its frame.
    beginFrame();
    if (!m_initialized || m_acquisition == nullptr) {
        return;
    }

    // Read from the right: a point is scaled, then rotated, then translated, and projected last.
    m_modelViewMatrix = m_translationMatrix * m_rotationMatrix * m_scaleMatrix;
    m_mvpMatrix = m_projectionMatrix * m_modelViewMatrix;

    zorvGLStateGuard frame;
    frame.viewport(m_viewport[0], m_viewport[1], m_viewport[2], m_viewport[3]);
    {
        // This guard covers the slice, the cursor and the plane trace; its block closes before
        // renderText, which is therefore outside these settings.
        zorvGLStateGuard state;
        state.disable(GL_CULL_FACE);
        state.disable(GL_BLEND);
        state.disable(GL_DEPTH_TEST);
        // The cursor settles this view's slice first, so that the slice
        // drawn, its label and the published slice agree in this frame.
        float cursor[3] = {0.0f, 0.0f, 0.0f};
        const bool withCursor = zorvControl::m_state_cursor;
        if (withCursor) {
            // Can change m_slice through setSliced, so it has to precede the slice geometry.
            focusCursor(cursor);
        }
        // When the program does not bind, only the textures and the quad are skipped; the slice
        // state is still published and the cursor and trace are still drawn.
        const bool bound = m_sliceShader->binding();
        if (bound) {
            zorvOpenGLSharedTextureManager* textures = zorvOpenGLSharedTextureManager::getInstance();
            const auto id = static_cast<unsigned short>(m_acquisition->id);
            state.bindTexture(0, GL_TEXTURE_1D, textures->get1DTexture(id, ZORV_RESOURCE_TRANSFER_FUNCTION));
            m_sliceShader->setUniform("transferfunction", 0);
            state.bindTexture(1, GL_TEXTURE_3D, textures->get3DTexture(id, ZORV_RESOURCE_VOLUME));
            m_sliceShader->setUniform("volumetexture", 1);
            zorvTexture::activateUnit(0);
        }
        // So does the plane, for every view but the one dragged.
        if (zorvControl::m_stateClipPlane) {
            // Comes after the cursor, so with both switched on the plane decides the slice of
            // every view but the master.
            followPlane();
        }
        // The slice geometry also publishes the slice state, drawn or not.
        ItlRenderSingleSlice();
        if (bound) {
            m_sliceShader->setUniform("mvp_matrix", m_mvpMatrix);
            // Uses the quad that ItlRenderSingleSlice has just refilled, so it cannot move ahead
            // of that call.
            drawPlane();
            m_sliceShader->releasing();
        }

        if (withCursor) {
            drawCursor(cursor);
        }
        if (zorvControl::m_stateClipPlane) {
            // A drag in the master changes the shared plane here, after its own slice is drawn;
            // another view picks the change up when it next renders.
            drawMPRPlane();
        }
    }
    renderText();
}

void zorvRender2D::setAcquisition(zorvAcquisitionAbstract* acquisition)
{
    // The cast is unchecked, so the caller must pass a zorvAcquisition. Null detaches the volume
    // and leaves the scale factors and slice count as they were.
    m_acquisition = static_cast<zorvAcquisition*>(acquisition);
    if (m_acquisition == nullptr) {
        return;
    }
    Geometry::scaleFactors(*m_acquisition, m_scaleFactors);
    refreshSliceCount();
}

zorvAcquisitionAbstract* zorvRender2D::getAcquisition()
{
    return m_acquisition;
}

void zorvRender2D::setSliced(int slice)
{
    const int count = static_cast<int>(m_sliceCount);
    // With 100 slices, 0 becomes 1 and 130 becomes 100. A count of 0 skips the clamp, whose upper
    // bound would lie below its lower one, and keeps the number as given.
    m_slice = count > 0 ? std::clamp(slice, 1, count) : slice;
    updateText();
}

unsigned short zorvRender2D::dimension(int volumeAxis) const
{
    // Gives 0 without a volume, so a caller that needs a valid slice number has to raise the
    // result to 1.
    return m_acquisition != nullptr ? m_acquisition->getDimensions(static_cast<unsigned short>(volumeAxis)) : 0;
}

float zorvRender2D::sliceTexCoord() const
{
    return Geometry::sliceTexCoord(m_slice, m_sliceCount);
}

// ---------------------------------------------------------------------------
// The slice quad

short zorvRender2D::volumeId() const
{
    // Returns -1 without a volume, which lets the co-registration tests be asked at any time.
    return m_acquisition != nullptr ? m_acquisition->id : -1;
}

bool zorvRender2D::isFloatingVolume() const
{
    return zorvControl::isCoregisteredFloatingVolume(volumeId());
}

// Fills the quad for this view's axis and then publishes the slice. In a co-registered pair the
// reference view writes its slice coordinates and the floating view reads them, so the floating
// view shows what the reference last published.
void zorvRender2D::ItlRenderSingleSlice()
{
    const bool floating = isFloatingVolume();
    if (floating) {
        // The three reference coordinates are mapped as one point, because with a rotation in the
        // matrix each mapped component depends on all three.
        zorvControl::m_slice_tex_float =
            transformHomogeneous(zorvControl::m_new_registrationMatrix2D, zorvControl::m_reg_x_axis_slice_tex,
                                 zorvControl::m_reg_y_axis_slice_tex, zorvControl::m_reg_z_axis_slice_tex);
    }

    switch (m_axis) {
    case kSagittal:
        ItlRenderSingleSliceX();
        break;
    case kCoronal:
        ItlRenderSingleSliceY();
        break;
    // An axis that is neither sagittal nor coronal is treated as axial.
    default:
        ItlRenderSingleSliceZ();
        break;
    }

    if (zorvControl::m_coregister_ok) {
        if (floating) {
            // The floating view is labelled with the slice that holds the
            // reference's slice plane: the voxel containing the mapped
            // coordinate, counted from 1.
            const double c = zorvControl::m_slice_tex_float[slicedVolumeAxis()];
            // With 100 slices, 0.5 gives floor(50) + 1 = 51. A coordinate of 1 gives 101 and one
            // of -0.1 gives -9, which the clamp below turns into 100 and 1.
            const double slice = std::floor(c * m_sliceCount) + 1.0;
            // A NaN or infinite coordinate has no valid conversion to int, so the slice number
            // then stays as it is. The quad is unaffected either way: a registered one is placed
            // by the reference's coordinate, not by m_slice.
            if (std::isfinite(slice)) {
                setSliced(static_cast<int>(std::clamp(slice, 1.0, static_cast<double>(std::max(1.0f, m_sliceCount)))));
            }
        }
        if (zorvControl::isCoregisteredReferenceVolume(volumeId())) {
            // Both forms are published: the texture coordinate places the floating view's quad,
            // the number is the slice counted from 1.
            const float t = sliceTexCoord();
            const auto n = static_cast<unsigned short>(m_slice);
            switch (m_axis) {
            case kSagittal:
                zorvControl::m_reg_x_axis_slice_tex = t;
                zorvControl::m_reg_x_axis_slice = n;
                break;
            case kCoronal:
                zorvControl::m_reg_y_axis_slice_tex = t;
                zorvControl::m_reg_y_axis_slice = n;
                break;
            default:
                zorvControl::m_reg_z_axis_slice_tex = t;
                zorvControl::m_reg_z_axis_slice = n;
                break;
            }
        }
    }
    // The axis indexes the shared array directly, so a value outside 0 to 2 must not get through.
    if (m_axis >= 0 && m_axis < 3) {
        zorvControl::m_slice[m_axis] = m_slice;
    }
}

// The suffixes X, Y and Z name the volume axis that is sliced: sagittal, coronal and axial. Each
// of the three chooses the registered quad when this view shows the floating volume of a
// co-registered pair.
void zorvRender2D::ItlRenderSingleSliceX()
{
    if (isFloatingVolume()) {
        renderRegisterSingleSliceX();
    } else {
        fillSingleSlice(kSagittal, false);
    }
}

void zorvRender2D::ItlRenderSingleSliceY()
{
    if (isFloatingVolume()) {
        renderRegisterSingleSliceY();
    } else {
        fillSingleSlice(kCoronal, false);
    }
}

void zorvRender2D::ItlRenderSingleSliceZ()
{
    if (isFloatingVolume()) {
        renderRegisterSingleSliceZ();
    } else {
        fillSingleSlice(kAxial, false);
    }
}

void zorvRender2D::renderRegisterSingleSliceX()
{
    fillSingleSlice(kSagittal, true);
}

void zorvRender2D::renderRegisterSingleSliceY()
{
    fillSingleSlice(kCoronal, true);
}

void zorvRender2D::renderRegisterSingleSliceZ()
{
    fillSingleSlice(kAxial, true);
}

// A registered slice samples the floating volume on the reference volume's
// slice plane: the reference's extent and slice coordinate, each corner
// mapped through the slice form of the co-registration matrix.
void zorvRender2D::fillSingleSlice(int axis, bool registered)
{
    float t = sliceTexCoord();
    if (registered) {
        // The reference's extents replace this view's own in the member, so later conversions
        // between slices and model positions use them too, until setAcquisition computes them
        // anew. The fourth factor is untouched.
        std::copy(zorvControl::m_reg_ref_scale, zorvControl::m_reg_ref_scale + 3, m_scaleFactors);
        t = axis == kSagittal  ? zorvControl::m_reg_x_axis_slice_tex
            : axis == kCoronal ? zorvControl::m_reg_y_axis_slice_tex
                               : zorvControl::m_reg_z_axis_slice_tex;
    }

    Geometry::quadPositions(axis, m_scaleFactors, m_planePositions);
    Geometry::quadTexCoords(axis, m_voxelOrder != 0, t, m_planeTexCoords);
    if (registered) {
        // Only the texture coordinates are mapped: the quad keeps the reference's shape on screen
        // while the samples come from the matching oblique plane of the floating volume. This has
        // to follow quadTexCoords, which writes the unmapped corners.
        for (vmath::Vector3<float>& corner : m_planeTexCoords) {
            corner = transformHomogeneous(zorvControl::m_new_registrationMatrix2D, corner.x, corner.y, corner.z);
        }
    }
    initPlane();
}

// ---------------------------------------------------------------------------
// Overlay texts

void zorvRender2D::setText()
{
    m_overlay->initialize(m_acquisition, m_axis, m_voxelOrder != 0);
}

void zorvRender2D::renderText()
{
    m_overlay->render(m_windowSize[0], m_windowSize[1]);
}

std::string zorvRender2D::getSliceLabel() const
{
    return m_overlay->sliceLabel();
}

// ---------------------------------------------------------------------------
// Mouse, projections and the conversions between slices and model space

void zorvRender2D::voxelStep(float* voxel) const
{
    // Needs a volume. Callers that can run without one, such as followPlane and
    // placeCursorOnSlice, return before they get here.
    Geometry::voxelStep(*m_acquisition, voxel);
}

bool zorvRender2D::isMaster() const
{
    // The shared focus number counts the slice views from 1, so axis 0 matches 1. A floating view
    // is never master, even when its axis matches; it follows the reference's views.
    return m_axis + 1 == zorvControl::last_focus_cursor3D && !isFloatingVolume();
}

bool zorvRender2D::followsMaster() const
{
    const int master = zorvControl::last_focus_cursor3D;
    // Values outside 1 to 3 name no slice view, and a floating view then keeps to its own axis.
    return isFloatingVolume() && master >= 1 && master <= 3;
}

int zorvRender2D::followedAxis() const
{
    // Undoes the count from 1: a master number of 2 gives axis 1.
    return followsMaster() ? zorvControl::last_focus_cursor3D - 1 : m_axis;
}

float zorvRender2D::slicePosition(const float* voxel, int volumeAxis, bool fromOtherSide) const
{
    // Turns the slice number into a model coordinate; sliceThrough goes the other way. Going there
    // and back on one volume axis needs the same fromOtherSide in both, or the slice comes back
    // mirrored.
    return Geometry::slicePosition(m_slice, voxel[volumeAxis], m_scaleFactors[volumeAxis], fromOtherSide);
}

int zorvRender2D::sliceThrough(const float* voxel, int volumeAxis, double p, bool fromOtherSide) const
{
    return Geometry::sliceThrough(p, voxel[volumeAxis], m_scaleFactors[volumeAxis], fromOtherSide,
                                  dimension(volumeAxis));
}

// ---------------------------------------------------------------------------
// The shared cursor

void zorvRender2D::drawFocus()
{
    float cursor[3];
    focusCursor(cursor);
    drawCursor(cursor);
}

void zorvRender2D::focusCursor(float* cursor2D)
{
    float voxel[3];
    voxelStep(voxel);
    // Calling this outside render, as drawFocus does, thus switches the cursor on for every view.
    zorvControl::m_state_cursor = true;
    // The dragged view puts the cursor under the mouse once per mouse step;
    // between steps it follows the cursor like the others, so that a slice
    // control moving the cursor along another axis is not undone from a
    // mouse position of the past.
    if (isMaster() && m_pointer.moved) {
        float point[3];
        unprojectMouse(m_pointer.current, point);
        updateMasterFocus(voxel, point, cursor2D);
        m_pointer.moved = false;
    } else {
        updateSlaveFocus(voxel, cursor2D);
    }
}

// A cursor in another slice goes to the position the dragged view gives the
// cursor along its own axis, so that every view maps it back to this slice.
void zorvRender2D::placeCursorOnSlice()
{
    if (m_acquisition == nullptr) {
        return;
    }
    float voxel[3];
    voxelStep(voxel);
    const int volumeAxis = slicedVolumeAxis();
    // Only the component along the sliced axis is handed over; the other two keep the cursor's
    // place within the slice.
    Geometry::moveIntoSlice(m_slice, voxel[volumeAxis], m_scaleFactors[volumeAxis],
                            Geometry::slicesFromOtherSide(m_axis, m_voxelOrder != 0), dimension(volumeAxis),
                            zorvControl::m_position_mouse3D[volumeAxis]);
}

// Turns the mouse point of the master into the shared cursor, the inverse of updateSlaveFocus. In
// a neurological axial view the point (0.25, 0.5) is stored as x -0.25 and y -0.5, and
// updateSlaveFocus negates both again to draw at (0.25, 0.5). A sign changed in one method must
// change in the other.
void zorvRender2D::updateMasterFocus(float* voxel, float* point, float* cursor2D)
{
    vmath::Vector3<float>& cursor = zorvControl::m_position_mouse3D;
    const double mx = point[0];
    const double my = point[1];
    const bool neurological = m_voxelOrder != 0;
    int index[3];
    switch (m_axis) {
    case kCoronal:
        cursor.x = static_cast<float>(neurological ? -mx : mx);
        cursor.y = slicePosition(voxel, 1, true);
        cursor.z = static_cast<float>(my);
        index[0] = sliceThrough(voxel, 0, mx, false);
        // Along the viewed axis the slice is known, so m_slice is taken directly instead of being
        // recovered from a position.
        index[1] = m_slice;
        index[2] = sliceThrough(voxel, 2, my, false);
        break;
    case kSagittal:
        cursor.x = slicePosition(voxel, 0, neurological);
        cursor.y = static_cast<float>(neurological ? -mx : mx);
        cursor.z = static_cast<float>(my);
        index[0] = m_slice;
        index[1] = sliceThrough(voxel, 1, cursor.y, true);
        index[2] = sliceThrough(voxel, 2, my, false);
        break;
    default:
        cursor.x = static_cast<float>(neurological ? -mx : mx);
        cursor.y = static_cast<float>(-my);
        cursor.z = slicePosition(voxel, 2, false);
        index[0] = sliceThrough(voxel, 0, mx, false);
        index[1] = sliceThrough(voxel, 1, my, false);
        index[2] = m_slice;
        break;
    }
    zorvControl::m_reg_x_axis_slice = static_cast<unsigned short>(index[0]);
    zorvControl::m_reg_y_axis_slice = static_cast<unsigned short>(index[1]);
    zorvControl::m_reg_z_axis_slice = static_cast<unsigned short>(index[2]);
    cursor2D[0] = point[0];
    cursor2D[1] = point[1];
    cursor2D[2] = 0.0f;
}

// Moves this view to the slice holding the shared cursor and gives the cursor's place in view
// coordinates. A floating view uses the master's axis here, not its own.
void zorvRender2D::updateSlaveFocus(float* voxel, float* cursor2D)
{
    const vmath::Vector3<float>& cursor = zorvControl::m_position_mouse3D;
    const bool neurological = m_voxelOrder != 0;
    const float x = neurological ? -cursor.x : cursor.x;
    switch (followedAxis()) {
    case kSagittal:
        // The side the slices count from differs by axis: sagittal depends on the voxel order,
        // coronal counts from the other side in both orders, axial in neither. updateMasterFocus
        // uses the same sides for the axis it views.
        setSliced(sliceThrough(voxel, 0, cursor.x, neurological));
        cursor2D[0] = neurological ? -cursor.y : cursor.y;
        cursor2D[1] = cursor.z;
        cursor2D[2] = cursor.x;
        break;
    case kCoronal:
        setSliced(sliceThrough(voxel, 1, cursor.y, true));
        cursor2D[0] = x;
        cursor2D[1] = cursor.z;
        cursor2D[2] = cursor.y;
        break;
    default:
        setSliced(sliceThrough(voxel, 2, cursor.z, false));
        cursor2D[0] = x;
        cursor2D[1] = -cursor.y;
        cursor2D[2] = cursor.z;
        break;
    }
}

void zorvRender2D::drawCursor(float* cursor2D)
{
    // The third component, the depth along the viewed axis, is not used for drawing.
    drawCursorBars(cursor2D[0], cursor2D[1], 0.009f, 0.08f, 0.12f);
}

// ---------------------------------------------------------------------------
// The reslicing plane

void zorvRender2D::setLineDefaults()
{
    // Gives the trace a colour and a shape before any plane is drawn; drawMPRPlane overwrites the
    // points.
    Geometry::traceColour(m_axis, m_lineColor);
    Geometry::defaultTrace(m_axis, m_linePoints);
}

// This view's slice position along its own axis, on the side its slices
// count from.
float zorvRender2D::ownSlicePosition(const float* voxel) const
{
    return slicePosition(voxel, slicedVolumeAxis(), Geometry::slicesFromOtherSide(m_axis, m_voxelOrder != 0));
}

// The master changes the shared plane and draws the trace of the plane as it
// stands, also when its drag changed nothing: a plane changed elsewhere
// leaves no old trace behind.
void zorvRender2D::drawMPRPlane()
{
    float voxel[3];
    voxelStep(voxel);
    float current[3];
    float previous[3];
    unprojectMouse(m_pointer.current, current);
    unprojectMouse(m_pointer.previous, previous);

    // These names refer to the elements of m_linePoints, so a trace written into the array is also
    // what drawLine receives below.
    vmath::Vector3<float>& p1 = m_linePoints[0];
    vmath::Vector3<float>& p2 = m_linePoints[1];
    vmath::Vector3<float>& centre = m_linePoints[2];
    vmath::Vector3<float>& tick = m_linePoints[3];
    if (isMaster()) {
        // Rotation goes first. With both states on, a drag that has not moved more than 2 falls
        // through to the translation.
        if (zorvControl::m_stateMPRrotation && m_pointer.movedMoreThan(2) && zorvControl::mouseInMove) {
            updateMasterMPRRotation(voxel, previous, current);
        } else if (zorvControl::m_stateMPRtranslation && zorvControl::mouseInMove) {
            updateMasterMPRTranslation(voxel, previous, current);
        }
        Geometry::planeTraceInView(m_axis, m_voxelOrder != 0, zorvControl::p_mean, zorvControl::direction,
                                   m_linePoints);
    } else {
        updateSlaveMPR(voxel, p1, p2, centre, tick);
    }
    drawLine(p1, p2, centre, tick);
}

// The plane point goes under the mouse in this view's slice, mapped to the
// model as the cursor is, so that every view (and the registration tab's)
// finds it in the same place.
void zorvRender2D::updateMasterMPRTranslation(const float* voxel, const float* previous, const float* current)
{
    // Without this, a mouse held still would pull the plane point under the pointer although
    // nothing was dragged.
    if (current[0] == previous[0] && current[1] == previous[1] && current[2] == previous[2]) {
        return;
    }
    zorvControl::p_mean =
        Geometry::fromView(m_axis, m_voxelOrder != 0, current[0], current[1], ownSlicePosition(voxel));
    // The cursor goes along with the plane point, so views that follow the cursor and views that
    // follow the plane settle on the same place.
    zorvControl::m_position_mouse3D = zorvControl::p_mean;
}

// The normal turns about this view's slicing axis by the angle the mouse
// swept around the plane point as this view draws it; the plane point moves
// to this view's slice. The order published by the views decides the sense.
void zorvRender2D::updateMasterMPRRotation(const float* voxel, const float* previous, const float* current)
{
    float theta = 0.0f;
    // Without a swept angle the normal, the plane point and the cursor all stay as they are.
    if (!sweptAroundPlanePoint(previous, current, &theta)) {
        return;
    }
    Geometry::turnNormal(m_axis, zorvControl::m_VoxelOrder == 1, theta, zorvControl::direction);
    const float along = ownSlicePosition(voxel);
    // Only the component along the viewing axis changes, so the point the trace turns about stays
    // in place in this view.
    zorvControl::p_mean[slicedVolumeAxis()] = along;
    // Unlike in a translation, the cursor goes under the mouse and not to the plane point.
    zorvControl::m_position_mouse3D = Geometry::fromView(m_axis, neurological(), current[0], current[1], along);
}

void zorvRender2D::followPlane()
{
    // The master is left out because its own slice decides where the plane point lies; following
    // the plane would make it chase itself.
    if (m_acquisition == nullptr || isMaster()) {
        return;
    }
    float voxel[3];
    voxelStep(voxel);
    setSliced(planeSlice(voxel));
}

// The floating volume's views follow the master's axis.
int zorvRender2D::planeSlice(const float* voxel) const
{
    const vmath::Vector3<float>& point = zorvControl::p_mean;
    const bool neurological = m_voxelOrder != 0;
    if (!followsMaster()) {
        const int volumeAxis = slicedVolumeAxis();
        // The plane point alone decides the slice; tilting the normal does not change it.
        return sliceThrough(voxel, volumeAxis, point[volumeAxis], Geometry::slicesFromOtherSide(m_axis, neurological));
    }
    // Position, voxel size and dimension belong to the master's axis: an axial floating view under
    // a sagittal master looks up point.x on volume axis 0. setSliced then clamps the result to
    // this view's own slice count.
    switch (followedAxis()) {
    case kSagittal:
        return sliceThrough(voxel, 0, point.x, neurological);
    case kCoronal:
        return sliceThrough(voxel, 1, point.y, true);
    default:
        return sliceThrough(voxel, 2, point.z, false);
    }
}

void zorvRender2D::updateSlaveMPR(const float* voxel, vmath::Vector3<float>& p1, vmath::Vector3<float>& p2,
                                  vmath::Vector3<float>& centre, vmath::Vector3<float>& tick)
{
    const vmath::Vector3<float>& point = zorvControl::p_mean;
    const vmath::Vector3<float>& d = zorvControl::direction;
    const bool neurological = m_voxelOrder != 0;
    setSliced(planeSlice(voxel));
    if (!followsMaster()) {
        // Writes m_linePoints and not the four parameters, which works because drawMPRPlane passes
        // references to those very elements. A caller with vectors of its own would get no trace
        // from this branch.
        Geometry::planeTraceInView(m_axis, neurological, point, d, m_linePoints);
        return;
    }
    // The floating volume's views draw the trace with signs of their own.
    float a = 0.0f;
    float b = 0.0f;
    vmath::Vector3<float> drawn;
    switch (followedAxis()) {
    case kSagittal:
        drawn = vmath::Vector3<float>(point.y, point.z, 0.0f);
        a = neurological ? -d.y : d.y;
        b = d.z;
        break;
    case kCoronal:
        drawn = vmath::Vector3<float>(neurological ? -point.x : point.x, point.z, 0.0f);
        a = neurological ? -d.x : d.x;
        b = d.z;
        break;
    default:
        // For a neurological volume a point at x 0.2, y 0.3 with normal (0.6, 0.8, 0) is drawn at
        // (-0.2, -0.3) with a = -0.6 and b = -0.8: point and normal are mirrored together.
        drawn = vmath::Vector3<float>(neurological ? -point.x : point.x, -point.y, 0.0f);
        a = neurological ? -d.x : d.x;
        b = -d.y;
        break;
    }
    // Only the two in-view components of the normal are passed on; the one along the followed axis
    // has no direction in this view.
    Geometry::planeTrace(drawn.x, drawn.y, a, b, p1, p2, centre, tick);
}

// The points are taken by value, so they may be elements of m_linePoints itself. Their order, both
// ends, centre, tick, is the layout the other trace methods write.
void zorvRender2D::drawLine(vmath::Vector3<float> p1, vmath::Vector3<float> p2, vmath::Vector3<float> centre,
                            vmath::Vector3<float> tick)
{
    m_linePoints[0] = p1;
    m_linePoints[1] = p2;
    m_linePoints[2] = centre;
    m_linePoints[3] = tick;
    drawTrace();
}
