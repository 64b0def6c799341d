/*
 * Draws one slice of a reference volume blended with a floating volume, which is placed by the
 * inverse registration matrix, and on top of it a cursor and the trace of a reslicing plane. The
 * views share the cursor, the plane and the slice numbers through static members of zorvControl:
 * the view last in focus, the master, writes the cursor and the plane from the mouse, and the
 * others move their slices to follow. Both volumes must be set and initialize() must have run
 * before render() draws a slice. Each frame settles the slice first and draws afterwards.
 */
#include "zorvRenderRegistration2D.h"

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
#include <cstdlib>

namespace {

using Geometry = zorvSliceGeometry;

// The cross-hair of the registration views is smaller than the study
// views': its bars leave a gap of 0.05 and end at 0.075.
constexpr float kCursorHalfWidth = 0.009f;
constexpr float kCursorGap = 0.05f;
constexpr float kCursorEnd = 0.075f;

} // namespace

zorvRenderRegistration2D::zorvRenderRegistration2D()
    : m_reference(nullptr)
    , m_floating(nullptr)
    , m_referenceScale{1.0f, 1.0f, 1.0f, 1.0f}
    , m_referenceVoxel{0.0f, 0.0f, 0.0f}
    , m_referenceDimensions{0.0f, 0.0f, 0.0f}
    , m_floatingDimensions{0.0f, 0.0f, 0.0f}
    , m_blendingFactor(0.5f)
{
}

zorvRenderRegistration2D::~zorvRenderRegistration2D() = default;

// Changes nothing: this view takes its two volumes together, through the other overload.
void zorvRenderRegistration2D::setAcquisition(zorvAcquisitionAbstract*)
{
}

zorvAcquisitionAbstract* zorvRenderRegistration2D::getAcquisition()
{
    // The reference stands for the view, since slices and positions are counted in its voxels.
    return m_reference;
}

void zorvRenderRegistration2D::setAcquisition(zorvAcquisitionAbstract* reference, zorvAcquisitionAbstract* floating)
{
    // The casts are unchecked, so both arguments must really be zorvAcquisition objects, or null.
    m_reference = static_cast<zorvAcquisition*>(reference);
    m_floating = static_cast<zorvAcquisition*>(floating);
    // Without a reference the scale and the voxel step keep their former values, while the
    // dimensions below become 0.
    if (m_reference != nullptr) {
        Geometry::scaleFactors(*m_reference, m_referenceScale);
        Geometry::voxelStep(*m_reference, m_referenceVoxel);
    }
    for (unsigned short i = 0; i < 3; ++i) {
        m_referenceDimensions[i] = m_reference != nullptr ? m_reference->getDimensions(i) : 0.0f;
        m_floatingDimensions[i] = m_floating != nullptr ? m_floating->getDimensions(i) : 0.0f;
    }
    refreshSliceCount();
}

unsigned short zorvRenderRegistration2D::dimension(int volumeAxis) const
{
    return m_reference != nullptr ? m_reference->getDimensions(static_cast<unsigned short>(volumeAxis)) : 0;
}

void zorvRenderRegistration2D::setSliced(int slice)
{
    const int count = static_cast<int>(m_sliceCount);
    // Slices count from 1: of 120, a request for 0 gives 1 and one for 500 gives 120. With no
    // slices the number is kept as it is, since std::clamp needs a lower bound that is not above
    // the upper one.
    m_slice = count > 0 ? std::clamp(slice, 1, count) : slice;
    // Published after the clamp, so the sliders and the label show the slice that is drawn.
    setSharedRegisterData();
    updateText();
}

// The main window follows these with its slice sliders; the texture
// coordinate is that of the slice's voxel centre.
void zorvRenderRegistration2D::setSharedRegisterData() const
{
    const float t = Geometry::sliceTexCoord(m_slice, m_sliceCount);
    const auto n = static_cast<unsigned short>(m_slice);
    switch (m_axis) {
    case Geometry::kSagittal:
        zorvControl::m_reg_x_axis_slice = n;
        zorvControl::m_reg_x_axis_slice_tex = t;
        break;
    case Geometry::kCoronal:
        zorvControl::m_reg_y_axis_slice = n;
        zorvControl::m_reg_y_axis_slice_tex = t;
        break;
    // Any axis other than the two above is published as z.
    default:
        zorvControl::m_reg_z_axis_slice = n;
        zorvControl::m_reg_z_axis_slice_tex = t;
        break;
    }
}

void zorvRenderRegistration2D::updateRegistrationMatrix()
{
    // The view blends with its own copy, so a changed registration shows only after this call.
    m_inverseRegistration = zorvControl::m_registration_matrix_inv;
}

// ---------------------------------------------------------------------------
// Set-up and frames

void zorvRenderRegistration2D::buildProgramsAndBuffers()
{
    buildPrograms(":/castregister2d_frag");
    createBuffers();
    initCursor();
    initLine();
}

void zorvRenderRegistration2D::initialize()
{
    // A second call must not build the programs and buffers again or throw the view back to its
    // middle slice.
    if (m_initialized) {
        return;
    }
    refreshSliceCount();
    // Starts in the middle: 120 slices give 60, and a single slice gives 1 rather than 0.
    setSliced(std::max(1, static_cast<int>(m_sliceCount) / 2));
    Geometry::defaultTrace(m_axis, m_linePoints);
    Geometry::traceColour(m_axis, m_lineColor);
    buildProgramsAndBuffers();

    setStateCursor2D(false);
    m_pointer.reset();
    resetSharedPlane();

    m_overlay->initialize(m_reference, m_axis, neurological());
    m_initialized = true;
}

void zorvRenderRegistration2D::render()
{
    beginFrame();
    // drawSlice() reads the id of both volumes without a test of its own, so one volume alone
    // draws nothing.
    if (!m_initialized || m_reference == nullptr || m_floating == nullptr) {
        return;
    }
    zorvGLStateGuard frame;
    frame.viewport(m_viewport[0], m_viewport[1], m_viewport[2], m_viewport[3]);
    // The factors apply from right to left: scale, rotation, translation, then the projection.
    m_modelViewMatrix = m_translationMatrix * m_rotationMatrix * m_scaleMatrix;
    m_mvpMatrix = m_projectionMatrix * m_modelViewMatrix;

    // The cursor settles this view's slice first, so that the slice drawn,
    // its label and the published slice agree in this frame.
    float cursor[3] = {0.0f, 0.0f, 0.0f};
    // Read once for the frame, so that a cursor is drawn exactly when focusCursor() has filled in
    // its position.
    const bool withCursor = zorvControl::m_state_cursor;
    if (withCursor) {
        focusCursor(cursor);
    }
    // So does the plane, for every view but the one dragged.
    if (zorvControl::m_stateClipPlane) {
        // This comes after the cursor: with both switched on, a view that is not the master ends
        // on the slice through the plane point.
        followPlane();
    }
    // The slice is painted without blending or depth test and would cover anything drawn earlier,
    // so the cursor, the trace and the overlay follow it.
    drawSlice();
    if (withCursor) {
        drawCursor(cursor);
    }
    if (zorvControl::m_stateClipPlane) {
        drawMPRPlane();
    }
    m_overlay->render(m_windowSize[0], m_windowSize[1]);
}

void zorvRenderRegistration2D::drawSlice()
{
    if (m_axis >= 0 && m_axis < 3) {
        zorvControl::m_slice[m_axis] = m_slice;
    }
    zorvGLStateGuard state;
    state.disable(GL_CULL_FACE);
    state.disable(GL_BLEND);
    state.disable(GL_DEPTH_TEST);
    if (!m_sliceShader->binding()) {
        return;
    }
    // Filled anew each frame, as the slice may have changed since the last one.
    fillSliceQuad();
    zorvOpenGLSharedTextureManager* textures = zorvOpenGLSharedTextureManager::getInstance();
    const auto reference = static_cast<unsigned short>(m_reference->id);
    const auto floating = static_cast<unsigned short>(m_floating->id);
    // The samplers are given unit numbers, not texture names; each number must match the unit its
    // texture is bound to. The reference takes units 0 and 1, the floating volume 3 and 4.
    state.bindTexture(0, GL_TEXTURE_1D, textures->get1DTexture(reference, ZORV_RESOURCE_TRANSFER_FUNCTION));
    m_sliceShader->setUniform("ref_transferfunction", 0);
    state.bindTexture(1, GL_TEXTURE_3D, textures->get3DTexture(reference, ZORV_RESOURCE_VOLUME));
    m_sliceShader->setUniform("ref_volumetexture", 1);
    state.bindTexture(3, GL_TEXTURE_1D, textures->get1DTexture(floating, ZORV_RESOURCE_TRANSFER_FUNCTION));
    m_sliceShader->setUniform("float_transferfunction", 3);
    state.bindTexture(4, GL_TEXTURE_3D, textures->get3DTexture(floating, ZORV_RESOURCE_VOLUME));
    m_sliceShader->setUniform("float_volumetexture", 4);
    // Unit 0 is made active again for later code that binds on the active unit.
    zorvTexture::activateUnit(0);

    // These are the values of getDimensions(), the same that updateMasterFocus() uses as slice
    // counts.
    m_sliceShader->setUniform(
        "ref_phyDimensions",
        vmath::Vector4<float>(m_referenceDimensions[0], m_referenceDimensions[1], m_referenceDimensions[2], 1.0f));
    m_sliceShader->setUniform(
        "float_phyDimensions",
        vmath::Vector4<float>(m_floatingDimensions[0], m_floatingDimensions[1], m_floatingDimensions[2], 1.0f));
    m_sliceShader->setUniform("blending_factor", m_blendingFactor);
    // Stored row by row: transposed, the program sees the engine's matrix.
    m_sliceShader->setUniform("inv_registration_matrix", m_inverseRegistration, true);
    m_sliceShader->setUniform("mvp_matrix", m_mvpMatrix);
    drawPlane();
    m_sliceShader->releasing();
}

void zorvRenderRegistration2D::fillSliceQuad()
{
    Geometry::quadPositions(m_axis, m_referenceScale, m_planePositions);
    // The quad itself depends only on the axis and the scale; the slice is chosen by the texture
    // coordinate.
    Geometry::quadTexCoords(m_axis, neurological(), Geometry::sliceTexCoord(m_slice, m_sliceCount), m_planeTexCoords);
    initPlane();
}

// ---------------------------------------------------------------------------
// Mouse and projections

bool zorvRenderRegistration2D::isMaster() const
{
    // The shared focus number counts the views from 1: axis 0 is the master at 1 and axis 2 at 3,
    // while 0 selects none of the three.
    return m_axis + 1 == zorvControl::last_focus_cursor3D;
}

void zorvRenderRegistration2D::toView(const vmath::Vector3<float>& p, float* u, float* v) const
{
    Geometry::toView(m_axis, neurological(), p, u, v);
}

// The place of the current slice along the axis this view cuts, in the coordinates of the shared
// cursor; it depends on the side the slices are counted from.
float zorvRenderRegistration2D::slicePosition() const
{
    const int volumeAxis = slicedVolumeAxis();
    return Geometry::slicePosition(m_slice, m_referenceVoxel[volumeAxis], m_referenceScale[volumeAxis],
                                   Geometry::slicesFromOtherSide(m_axis, neurological()));
}

vmath::Vector3<float> zorvRenderRegistration2D::fromView(float u, float v) const
{
    // The mouse gives only two coordinates; the third is the position of the slice on display.
    return Geometry::fromView(m_axis, neurological(), u, v, slicePosition());
}

// The opposite of slicePosition(): the number of the slice that holds p. Only the coordinate along
// this view's own axis counts, so a point moved within the slice leaves the number alone.
int zorvRenderRegistration2D::sliceThrough(const vmath::Vector3<float>& p) const
{
    const int volumeAxis = slicedVolumeAxis();
    return Geometry::sliceThrough(p[volumeAxis], m_referenceVoxel[volumeAxis], m_referenceScale[volumeAxis],
                                  Geometry::slicesFromOtherSide(m_axis, neurological()),
                                  static_cast<int>(m_sliceCount));
}

// ---------------------------------------------------------------------------
// The shared cursor

// The dragged view puts the cursor under the mouse once per mouse step;
// between steps it follows the cursor like the others, so that a slice
// control moving the cursor along another axis is not undone.
void zorvRenderRegistration2D::focusCursor(float* cursor2D)
{
    zorvControl::m_state_cursor = true;
    if (isMaster() && m_pointer.moved) {
        float point[3];
        unprojectMouse(m_pointer.current, point);
        updateMasterFocus(point, cursor2D);
        // The step is used up here, so the next frame without a mouse movement takes the other
        // branch.
        m_pointer.moved = false;
    } else {
        updateSlaveFocus(cursor2D);
    }
}

// Moves the cursor into the slice on display, for use after the slice was changed by other means
// than the cursor. Only the coordinate along this view's axis is passed on, so the slices that the
// other views find through the cursor stay.
void zorvRenderRegistration2D::placeCursorOnSlice()
{
    if (m_reference != nullptr) {
        const int volumeAxis = slicedVolumeAxis();
        Geometry::moveIntoSlice(m_slice, m_referenceVoxel[volumeAxis], m_referenceScale[volumeAxis],
                                Geometry::slicesFromOtherSide(m_axis, neurological()), static_cast<int>(m_sliceCount),
                                zorvControl::m_position_mouse3D[volumeAxis]);
    }
}

void zorvRenderRegistration2D::updateMasterFocus(const float* point, float* cursor2D)
{
    const vmath::Vector3<float> m = fromView(point[0], point[1]);
    // The other views read this position in updateSlaveFocus() and choose their slices from it.
    zorvControl::m_position_mouse3D = m;
    const auto count = [this](int volumeAxis) { return static_cast<int>(m_referenceDimensions[volumeAxis]); };
    // The flag names the end from which the slices are counted: for x it follows the neurological
    // setting, for y it is always set and for z it is not. It has to agree with the way those
    // views count, or the sliders would jump when the views redraw.
    const auto through = [&](int volumeAxis, bool fromOtherSide) {
        return static_cast<unsigned short>(Geometry::sliceThrough(m[volumeAxis], m_referenceVoxel[volumeAxis],
                                                                  m_referenceScale[volumeAxis], fromOtherSide,
                                                                  count(volumeAxis)));
    };
    // The other two views' slices through the cursor, as their slaves find
    // them; this view's own stays.
    zorvControl::m_reg_x_axis_slice =
        m_axis == Geometry::kSagittal ? static_cast<unsigned short>(m_slice) : through(0, neurological());
    zorvControl::m_reg_y_axis_slice =
        m_axis == Geometry::kCoronal ? static_cast<unsigned short>(m_slice) : through(1, true);
    zorvControl::m_reg_z_axis_slice = m_axis == Geometry::kSagittal || m_axis == Geometry::kCoronal
                                          ? through(2, false)
                                          : static_cast<unsigned short>(m_slice);
    // The master draws the cursor where the mouse is, without the way through volume coordinates
    // and back.
    cursor2D[0] = point[0];
    cursor2D[1] = point[1];
    cursor2D[2] = 0.0f;
}

void zorvRenderRegistration2D::updateSlaveFocus(float* cursor2D)
{
    const vmath::Vector3<float>& m = zorvControl::m_position_mouse3D;
    // The slice changes before the cursor is drawn, and setSliced() also publishes the number and
    // renews the label.
    setSliced(sliceThrough(m));
    toView(m, &cursor2D[0], &cursor2D[1]);
    // The depth along the cut axis; drawCursor() reads only the first two values.
    cursor2D[2] = m[slicedVolumeAxis()];
}

void zorvRenderRegistration2D::drawCursor(const float* cursor2D)
{
    drawCursorBars(cursor2D[0], cursor2D[1], kCursorHalfWidth, kCursorGap, kCursorEnd);
}

// ---------------------------------------------------------------------------
// The reslicing plane

// The master changes the shared plane; every view then draws the trace of
// the plane as it stands, so a plane changed elsewhere never leaves an old
// trace behind.
void zorvRenderRegistration2D::drawMPRPlane()
{
    float current[3];
    float previous[3];
    unprojectMouse(m_pointer.current, current);
    unprojectMouse(m_pointer.previous, previous);
    if (isMaster()) {
        // A turn needs the mouse on the move and a step of more than 2. A smaller step goes on to
        // the translation test, which acts only when its own flag is set.
        if (zorvControl::m_stateMPRrotation && m_pointer.movedMoreThan(2) && zorvControl::mouseInMove) {
            updateMasterMPRRotation(previous, current);
        } else if (zorvControl::m_stateMPRtranslation) {
            updateMasterMPRTranslation(previous, current);
        }
    } else {
        updateSlaveMPR();
    }
    // Computed from the shared point and normal after any change above, in the master and the
    // other views alike.
    Geometry::planeTraceInView(m_axis, neurological(), zorvControl::p_mean, zorvControl::direction, m_linePoints);
    drawTrace();
}

void zorvRenderRegistration2D::updateMasterMPRTranslation(const float* previous, const float* current)
{
    // A resting mouse must not write the plane point, or it would undo a plane moved from
    // elsewhere.
    if (current[0] == previous[0] && current[1] == previous[1] && current[2] == previous[2]) {
        return;
    }
    // The plane point goes under the mouse, at the depth of this view's slice. The normal stays,
    // so the plane shifts without turning.
    zorvControl::p_mean = fromView(current[0], current[1]);
    // The cursor goes along, so switching it on shows the views at the plane point.
    zorvControl::m_position_mouse3D = zorvControl::p_mean;
}

// The normal turns about this view's slicing axis by the angle the mouse
// swept around the plane point as this view draws it.
void zorvRenderRegistration2D::updateMasterMPRRotation(const float* previous, const float* current)
{
    float theta = 0.0f;
    // Where no angle can be taken from the two positions, both the plane and the cursor stay as
    // they are.
    if (!sweptAroundPlanePoint(previous, current, &theta)) {
        return;
    }
    // Only the normal changes; the plane point p_mean is the pivot and stays put.
    Geometry::turnNormal(m_axis, neurological(), theta, zorvControl::direction);
    // Here the cursor follows the mouse, not the pivot.
    zorvControl::m_position_mouse3D = fromView(current[0], current[1]);
}

void zorvRenderRegistration2D::updateSlaveMPR()
{
    // Cuts this view through the plane point. A repeated call in the same frame finds the same
    // slice, as p_mean has not changed in between.
    setSliced(sliceThrough(zorvControl::p_mean));
}

void zorvRenderRegistration2D::followPlane()
{
    // The master is left out because a translation puts p_mean on the slice it already shows; the
    // others have to move to reach it.
    if (m_reference != nullptr && !isMaster()) {
        updateSlaveMPR();
    }
}
