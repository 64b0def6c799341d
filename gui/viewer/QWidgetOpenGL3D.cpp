/*
 * Draws a volume in 3D and turns an outline painted over it into a surface that can then be peeled
 * into layers or zipped to another. A press starts the stroke, moves inside the view add to a byte
 * mask and a list of points, and the release fills the mask, builds the surface from it and the
 * renderer's depth map, and appends it to the shared list in zorvControl. Peeling and zipping read
 * that list and the matrices, viewport and flags beside it, so they need surfaces built earlier.
 * Many of the remaining methods hand their arguments to the surface classes.
 */
#include "QWidgetOpenGL3D.h"

#include "zorvAcquisition.h"
#include "zorvBoundarySmoother.h"
#include "zorvControl.h"
#include "zorvGLStateGuard.h"
#include "zorvGuiViewerLog.h"
#include "zorvHalfMesh.h"
#include "zorvRender3D.h"
#include "zorvSurfaceBuilder.h"
#include "zorvSurfaceList.h"
#include "zorvSurfacePeeler.h"
#include "zorvSurfaceTools.h"
#include "zorvZipStitcher.h"

#include <QCoreApplication>
#include <QMouseEvent>

#include <algorithm>
#include <cmath>

QWidgetOpenGL3D::QWidgetOpenGL3D(zorvAbstractRender* renderer, const QGLFormat& format, QWidget* parent,
                                 const QGLWidget* shareWidget, Qt::WindowFlags flags)
    : QWidgetOpenGLRayCast(format, parent, shareWidget, flags)
    , m_renderer(nullptr)
    , m_lastPaintPosition(0.0f, 0.0f)
    , m_maskWidth(0)
    , m_maskHeight(0)
    , m_mesh_build(nullptr)
    , m_keepingEveryMove(false)
    , m_compressedBefore(true)
{
    // The type test is what makes the static_cast valid; with any other renderer m_renderer stays
    // null, so painting draws nothing and the setters do nothing.
    if (renderer && renderer->getType() == ZORV_RENDERER_3D_GL_330_CORE_TOLVEN) {
        m_renderer = static_cast<zorvRender3D*>(renderer);
        setFrame(m_renderer);
    } else {
        qCWarning(zorvGuiViewerLog, "QWidgetOpenGL3D: Renderer is not a ZORV_RENDERER_3D_GL_330_CORE_TOLVEN!");
    }
    // The stroke's points live in zorvControl and not in the view, so constructing a view also
    // drops any gathered so far.
    zorvControl::m_size_points = 0;
    resetPaintMask();
}

void QWidgetOpenGL3D::resetPaintMask()
{
    m_maskWidth = width();
    m_maskHeight = height();
    // One byte per pixel, row after row; the factors are widened first so that the product is
    // computed in size_t rather than int.
    m_mask_paint.assign(static_cast<size_t>(m_maskWidth) * static_cast<size_t>(m_maskHeight), 0);
}

void QWidgetOpenGL3D::doResizeGL(int width, int height)
{
    QWidgetOpenGLRayCast::doResizeGL(width, height);
    // A new mask in mid-stroke would lose the outline drawn so far, so a resize while painting
    // leaves the mask as it is.
    if (!zorvControl::m_status_paint) {
        resetPaintMask();
    }
}

void QWidgetOpenGL3D::doPaintGL()
{
    if (!m_renderer) {
        return;
    }
    {
        zorvGLStateGuard clearing;
        clearing.clearColor(0.5f, 0.5f, 0.5f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    m_renderer->render();
}

void QWidgetOpenGL3D::setEnabledThreshold(int id)
{
    if (!m_renderer) {
        return;
    }
    m_renderer->setEnabledThreshold(id != 0);
    updateGL();
}

void QWidgetOpenGL3D::setThreshold(int value)
{
    if (!m_renderer) {
        return;
    }
    m_renderer->setNoiseThreshold(value);
    updateGL();
}

void QWidgetOpenGL3D::setEnableFixedLowSteps(bool enable)
{
    if (m_renderer) {
        m_renderer->setEnableFixedLowSteps(enable);
    }
}

void QWidgetOpenGL3D::setEnableProgressiveRefinement(bool enable)
{
    if (m_renderer) {
        m_renderer->setEnableProgressiveRefinement(enable);
    }
}

void QWidgetOpenGL3D::mousePressEvent(QMouseEvent* event)
{
    const float x = static_cast<float>(event->localPos().x());
    const float y = static_cast<float>(event->localPos().y());
    m_tools.press(x, y);
    // The first move joins its point to this one, so the start must be set anew for each stroke,
    // or a line would run from the end of the last one.
    m_lastPaintPosition = vmath::Vector2<float>(x, y);
    if (zorvControl::m_status_paint && event->button() == Qt::LeftButton) {
        keepEveryMove(true);
    }
    emit lastFocus(0);
}

void QWidgetOpenGL3D::mouseReleaseEvent(QMouseEvent*)
{
    // Motion compression goes back to its former setting first, then the surface is built, and the
    // signal comes last, so that a directly connected receiver finds the outcome already in
    // zorvControl.
    keepEveryMove(false);
    if (zorvControl::m_status_paint) {
        endStroke();
    }
    emit releaseMouseOnWidget();
}

// While the GUI thread draws a frame, the pointer moves on, and Qt merges
// the motion events queued meanwhile into the last one: a stroke drawn
// quickly over a slow view would keep one corner per frame. From the Paint
// press to the stroke's end every motion event is delivered instead.
void QWidgetOpenGL3D::keepEveryMove(bool keep)
{
    if (keep && !m_keepingEveryMove) {
        // The former value is read on the change from off to on alone; a second call with true
        // would otherwise store the false set here, and compression would not come back.
        m_compressedBefore = QCoreApplication::testAttribute(Qt::AA_CompressHighFrequencyEvents);
        QCoreApplication::setAttribute(Qt::AA_CompressHighFrequencyEvents, false);
    } else if (!keep && m_keepingEveryMove) {
        QCoreApplication::setAttribute(Qt::AA_CompressHighFrequencyEvents, m_compressedBefore);
    }
    m_keepingEveryMove = keep;
}

void QWidgetOpenGL3D::mouseMoveEvent(QMouseEvent* event)
{
    const QPointF p = event->localPos();
    // The button test is an exact match: a drag with a second button held adds nothing to the
    // stroke. The position test matters because Qt goes on sending moves to the pressed widget
    // after the pointer has left it.
    if (zorvControl::m_status_paint && event->buttons() == Qt::LeftButton && p.x() >= 0 && p.y() >= 0 &&
        p.x() < width() && p.y() < height()) {
        captureStroke(event);
    }
    // In reslicing-plane mode the slice views own the drags.
    if (!zorvControl::m_stateClipPlane) {
        mouseEventTools(event);
    }
}

bool QWidgetOpenGL3D::toolsAct() const
{
    // False while painting: the same drag then draws the outline, which has to stay over an
    // unmoved volume.
    return !zorvControl::m_status_paint;
}

void QWidgetOpenGL3D::rotate3DMouseTools(QMouseEvent* event)
{
    toolStep(zorvMouseTools3D::kToolRotate, event);
}

void QWidgetOpenGL3D::zoom3DMouseTools(QMouseEvent* event)
{
    toolStep(zorvMouseTools3D::kToolZoom, event);
}

void QWidgetOpenGL3D::move3DMouseTools(QMouseEvent* event)
{
    toolStep(zorvMouseTools3D::kToolMove, event);
}

// The mask counts rows from the bottom. Indices come from whole pixels, so
// a fractional pointer position cannot shift a byte into the next row.
void QWidgetOpenGL3D::paintMaskPixel(int column, int row)
{
    // The mask keeps the size it was made for while a stroke is painted
    // across a resize; bytes beyond it are not painted.
    if (column < 0 || row < 0 || column >= m_maskWidth || row >= m_maskHeight) {
        return;
    }
    // In a mask 100 wide, column 5 of row 2 is byte 205.
    m_mask_paint[static_cast<size_t>(row) * static_cast<size_t>(m_maskWidth) + static_cast<size_t>(column)] = 1;
}

void QWidgetOpenGL3D::captureStroke(QMouseEvent* event)
{
    const int h = height();
    const double x = event->localPos().x();
    const double y = event->localPos().y();
    const int ex = static_cast<int>(x);
    const int ey = static_cast<int>(y);
    // Qt counts y from the top and the mask from the bottom: in a view 300 high, a pointer at y
    // 100.7 is cut to 100 and paints row 200.
    paintMaskPixel(ex, h - ey);

    // Close the gap to the previous point: diagonally until one coordinate
    // matches, then straight.
    int px = static_cast<int>(m_lastPaintPosition.x);
    int py = static_cast<int>(m_lastPaintPosition.y);
    // The direction is fixed once per segment and agrees with the cut-off start, so each
    // coordinate lands exactly on its target and the loop ends. From (2, 2) to (5, 3) it visits
    // (3, 3), (4, 3) and (5, 3).
    const int stepX = m_lastPaintPosition.x <= ex ? 1 : -1;
    const int stepY = m_lastPaintPosition.y <= ey ? 1 : -1;
    while (px != ex || py != ey) {
        if (px != ex) {
            px += stepX;
        }
        if (py != ey) {
            py += stepY;
        }
        paintMaskPixel(px, h - py);
    }
    m_lastPaintPosition = vmath::Vector2<float>(static_cast<float>(ex), static_cast<float>(ey));

    // The stroke has room for a fixed number of points; the outline in the
    // mask goes on beyond them.
    if (zorvControl::m_size_points < zorvControl::kMaxPaintPoints) {
        // Unlike the mask, the points keep the fraction of the position: y 100.5 in a view 300
        // high is stored as 199.5.
        zorvControl::m_points_paint[zorvControl::m_size_points] =
            vmath::Vector3<float>(static_cast<float>(x), static_cast<float>(h - y), 0.0f);
        ++zorvControl::m_size_points;
    }
    // One scheduled frame can serve several moves, whereas a frame drawn for each would fall
    // behind while motion events are not merged.
    updateLater();
}

// Each press of the Paint button allows one stroke.
void QWidgetOpenGL3D::endStroke()
{
    // The order matters: the outline is filled first because buildMesh() reads the filled mask,
    // and the mask and the points are cleared after it, ready for the next stroke.
    fillSeletedRegion();
    buildMesh();
    zorvControl::m_status_paint = false;
    std::fill(m_mask_paint.begin(), m_mask_paint.end(), 0);
    zorvControl::m_size_points = 0;
    updateLater();
}

// --- curvilinear reformatting --------------------------------------------

void QWidgetOpenGL3D::fillSeletedRegion()
{
    zorvSurfaceBuilder::fillSeletedRegion(m_mask_paint.data(), m_maskWidth, m_maskHeight);
}

void QWidgetOpenGL3D::buildMesh()
{
    auto* volume = m_renderer ? dynamic_cast<zorvAcquisition*>(m_renderer->getAcquisition()) : nullptr;
    // Cleared before any early return, so that a failed build does not leave the surface of an
    // earlier stroke here.
    m_mesh_build = nullptr;
    // The depth map exists only after a painting frame, and only a map of
    // the view's present size matches the mask's pixels.
    if (!volume || !zorvControl::depthMap3D || zorvControl::depthMap3D != m_renderer->getDepthMap() ||
        m_renderer->depthMapWidth() != width() || m_renderer->depthMapHeight() != height()) {
        // The pointer comparison above also turns away a map in the shared state that is not this
        // renderer's own. The single-slice argument is false here because the dimensions have not
        // been read yet.
        zorvControl::m_mesh = nullptr;
        reportNoSurface(zorvSurfaceBuilder::NoDepthMap, false);
        return;
    }
    zorvSurfaceBuilder::DepthView view{zorvControl::depthMap3D, width(), height(), zorvControl::mvpMesh, {}};
    std::copy(std::begin(zorvControl::viewportMesh), std::end(zorvControl::viewportMesh), view.viewport.begin());
    zorvSurfaceBuilder::VolumeExtent extent{};
    bool oneSlice = false;
    for (unsigned short axis = 0; axis < 3; ++axis) {
        extent.spacing[axis] = volume->getPixelSpacing(axis);
        extent.dimensions[axis] = volume->getDimensions(axis);
        // Once true it stays true: dimensions of 512, 512 and 1 count as a single slice, whichever
        // axis is the thin one.
        oneSlice = oneSlice || extent.dimensions[axis] <= 1;
    }
    zorvSurfaceBuilder builder(m_decimate);
    std::unique_ptr<zorvHalfMesh> surface =
        builder.buildMesh({m_mask_paint.data(), m_maskWidth, m_maskHeight}, view, extent);
    zorvControl::voxel_mm = builder.voxelMm();
    // A borrowed pointer: ownership passes to zorvControl::meshes further down, so the surface
    // must not be deleted through this member.
    m_mesh_build = surface.get();
    if (!surface) {
        zorvControl::m_mesh = nullptr;
        reportNoSurface(builder.outcome(), oneSlice);
        return;
    }
    zorvControl::obs = vmath::Vector3<float>(0.0f, 0.0f, -1.0f);
    zorvControl::max_dim_physical = builder.maxDimPhysical();
    // Layers peeled earlier do not belong to this surface, so the crop state is off until
    // on_m_Crop() runs again.
    zorvControl::m_status_crop = false;
    zorvControl::m_mesh = surface.get();
    // The get() above has to come before release(), which empties the unique_ptr; from here on the
    // list owns the surface through a raw pointer.
    zorvControl::meshes.push_back(surface.release());
}

// Each press of Paint allows one stroke: the user is told why this one
// gave nothing and that Paint starts another.
void QWidgetOpenGL3D::reportNoSurface(int outcome, bool oneSlice)
{
    QString why;
    // The single slice is tested first because it explains the failure better than the outcome the
    // builder reports for it; an outcome not named below falls to the last reason.
    if (oneSlice) {
        why = tr("a study of a single slice has no surface to paint on");
    } else if (outcome == zorvSurfaceBuilder::NoDepthMap) {
        why = tr("the view had not drawn the painting yet");
    } else if (outcome == zorvSurfaceBuilder::NothingPainted) {
        why = tr("the stroke is too small");
    } else if (outcome == zorvSurfaceBuilder::NothingInFront) {
        why = tr("the stroke lies over the background or outside the view");
    } else {
        why = tr("too little of the stroke lies over the volume");
    }
    emit reformattingMessage(tr("No surface was built: %1. Press Paint to draw another outline.").arg(why));
}

void QWidgetOpenGL3D::glhfUnproject(float winx, float winy, float winz, vmath::Matrix4<float> m, int* viewport,
                                    float* out)
{
    // This method and the later ones that forward in a single statement hold no logic of their
    // own: a change of their behaviour belongs in the class they call.
    zorvSurfaceBuilder::glhfUnproject(winx, winy, winz, m, viewport, out);
}

void QWidgetOpenGL3D::glProject(float x, float y, float z, vmath::Matrix4<float> m, int* viewport, float* out)
{
    zorvSurfaceBuilder::glProject(x, y, z, m, viewport, out);
}

void QWidgetOpenGL3D::laplacianSmooth(zorvHalfMesh* mesh, int passes)
{
    zorvBoundarySmoother(m_decimate).laplacianSmooth(mesh, passes);
}

void QWidgetOpenGL3D::laplacianSmooth(zorvHalfMesh* mesh, std::vector<zorvEntities::HalfEdge*> front, int passes)
{
    zorvBoundarySmoother(m_decimate).laplacianSmooth(mesh, front, passes);
}

float QWidgetOpenGL3D::computeSignedFaceArea(zorvEntities::Point3D* a, zorvEntities::Point3D* b,
                                             zorvEntities::Point3D* c)
{
    return zorvBoundarySmoother::computeSignedFaceArea(a, b, c);
}

float QWidgetOpenGL3D::computeArea(zorvEntities::Point3D* a, zorvEntities::Point3D* b, zorvEntities::Point3D* c)
{
    return zorvBoundarySmoother::computeArea(a, b, c);
}

void QWidgetOpenGL3D::on_m_Crop()
{
    if (zorvControl::meshes.empty()) {
        return;
    }
    // Peeling starts from the first surface of the list, not from the one built last, and makes it
    // the current one.
    zorvControl::m_mesh = zorvControl::meshes.front();
    // The count kept here belongs with the mesh_displaced and mesh_boundary handed to the same
    // call, so the three must be updated together. max_dim_physical comes from the last
    // buildMesh() that gave a surface.
    zorvControl::size_mesh_displaced = zorvSurfacePeeler::peel(
        zorvControl::m_mesh, {zorvControl::displace_offset, zorvControl::max_depth_CR, zorvControl::max_dim_physical},
        zorvControl::mesh_displaced, zorvControl::mesh_boundary, zorvControl::kMaxCropLayers);
    zorvControl::m_status_paint = false;
    zorvControl::m_status_crop = true;
    updateGL();
}

zorvZipOverlap::View QWidgetOpenGL3D::zipView() const
{
    // A snapshot of the shared matrices and viewport, taken anew for each use. Without a renderer
    // the size stays 0 by 0.
    zorvZipOverlap::View view{0, 0, zorvControl::mvpMesh, {}, zorvControl::model_mesh, zorvControl::obs};
    std::copy(std::begin(zorvControl::viewportMesh), std::end(zorvControl::viewportMesh), view.viewport.begin());
    // The maps are this view's renderer's, of its own size.
    if (m_renderer) {
        view.width = m_renderer->depthMapWidth();
        view.height = m_renderer->depthMapHeight();
    }
    return view;
}

zorvZipStitcher QWidgetOpenGL3D::stitcher()
{
    // The stitcher gets pointers to the renderer's two surface depth maps, or null without a
    // renderer, so it is made for each use and not kept across frames.
    const float* map1 = m_renderer ? m_renderer->getSurfaceDepthMap1() : nullptr;
    const float* map2 = m_renderer ? m_renderer->getSurfaceDepthMap2() : nullptr;
    return zorvZipStitcher(zipView(), map1, map2, m_decimate);
}

// A zip that does not join leaves both surfaces as they were, untidied.
void QWidgetOpenGL3D::on_m_Zip()
{
    if (zorvControl::meshes.size() < 2) {
        return;
    }
    zorvControl::m_status_zip = true;
    if (zipMesh(zorvControl::meshes[zorvControl::meshes.size() - 2], zorvControl::meshes.back()) ==
        zorvZipStitcher::Joined) {
        // Tidying alters the triangles, so normals computed before it would not fit the result.
        collpaseTrianglesArea(zorvControl::meshes.front());
        zorvControl::meshes.front()->computeNormals();
    } else {
        emit reformattingMessage(tr("The two surfaces could not be joined; both are kept."));
    }
    zorvControl::m_status_zip = false;
    // zipMesh() hands the list itself to the stitcher, which may change its entries, so the
    // current surface is read from it afresh rather than from an older pointer.
    zorvControl::m_mesh = zorvControl::meshes.empty() ? nullptr : zorvControl::meshes.front();
    updateGL();
}

void QWidgetOpenGL3D::findOverlappedFaces(zorvHalfMesh* mesh, float* depthMap, std::set<long>* overlapped)
{
    zorvZipOverlap(zipView()).findOverlappedFaces(mesh, depthMap, overlapped);
}

int QWidgetOpenGL3D::transition_vertices(zorvHalfMesh* mesh, std::set<long> overlapped, zorvEntities::HalfEdge** start,
                                         zorvEntities::HalfEdge** end)
{
    return zorvZipOverlap(zipView()).transition_vertices(mesh, overlapped, start, end);
}

int QWidgetOpenGL3D::removeOverlappedFaces(zorvHalfMesh* mesh, zorvEntities::HalfEdge* start,
                                           zorvEntities::HalfEdge* end, std::set<long> overlapped)
{
    return zorvZipOverlap::removeOverlappedFaces(mesh, start, end, overlapped);
}

void QWidgetOpenGL3D::getFront(zorvEntities::HalfEdge* start, zorvEntities::HalfEdge* end,
                               std::vector<zorvEntities::HalfEdge*>* front)
{
    zorvZipOverlap::getFront(start, end, front);
}

// The zip always joins the last two surfaces of the list, which owns them.
int QWidgetOpenGL3D::zipMesh(zorvHalfMesh*, zorvHalfMesh*)
{
    zorvZipStitcher zipper = stitcher();
    const int result = zipper.zipMesh(&zorvControl::meshes);
    zorvControl::zip_finished = zipper.zipFinished();
    zorvControl::front_1.clear();
    zorvControl::front_2.clear();
    return result;
}

int QWidgetOpenGL3D::linkMeshes(zorvHalfMesh* target, zorvHalfMesh* absorbed, zorvEntities::HalfEdge* a1,
                                zorvEntities::HalfEdge* a2, zorvEntities::HalfEdge* b1, zorvEntities::HalfEdge* b2)
{
    // Linking and matching go through stitcher() because they run on an object made with the view,
    // the depth maps and m_decimate; the calls made on zorvZipStitcher itself are given the mesh
    // data alone.
    return stitcher().linkMeshes(target, absorbed, a1, a2, b1, b2);
}

void QWidgetOpenGL3D::copyVerticesFacesEdges(zorvHalfMesh* target, zorvHalfMesh* absorbed)
{
    zorvZipStitcher::copyVerticesFacesEdges(target, absorbed);
}

void QWidgetOpenGL3D::matchVertices(zorvHalfMesh* mesh, zorvEntities::HalfEdge* d1, zorvEntities::HalfEdge* d2,
                                    zorvEntities::HalfEdge* o1, zorvEntities::HalfEdge* o2,
                                    std::vector<zorvEntities::HalfEdge*>* holes)
{
    stitcher().matchVertices(mesh, d1, d2, o1, o2, holes);
}

zorvEntities::HalfEdge* QWidgetOpenGL3D::minDistanceEdge2Vertice(zorvHalfMesh* mesh, zorvEntities::HalfEdge* e,
                                                                 zorvEntities::HalfEdge* cursor,
                                                                 zorvEntities::HalfEdge* stop)
{
    return stitcher().minDistanceEdge2Vertice(mesh, e, cursor, stop);
}

float QWidgetOpenGL3D::distanceEdge2Vertice(zorvHalfMesh* mesh, zorvEntities::HalfEdge* e, zorvEntities::HalfEdge* h)
{
    return zorvZipStitcher::distanceEdge2Vertice(mesh, e, h);
}

float QWidgetOpenGL3D::distanceVertice2Vertice(zorvHalfMesh* mesh, zorvEntities::HalfEdge* a, zorvEntities::HalfEdge* b)
{
    return zorvZipStitcher::distanceVertice2Vertice(mesh, a, b);
}

void QWidgetOpenGL3D::mergeVertices(zorvHalfMesh* mesh, zorvEntities::HalfEdge* e, zorvEntities::HalfEdge* b,
                                    std::vector<zorvEntities::HalfEdge*>* holes, int& flag)
{
    zorvZipStitcher::mergeVertices(mesh, e, b, holes, flag);
}

int QWidgetOpenGL3D::updateOriginHalfEdge(zorvHalfMesh* mesh, zorvEntities::HalfEdge* b, zorvEntities::HalfEdge* e)
{
    return zorvZipStitcher::updateOriginHalfEdge(mesh, b, e);
}

void QWidgetOpenGL3D::fillHoles(zorvHalfMesh* mesh, zorvEntities::HalfEdge* h)
{
    zorvZipStitcher::fillHoles(mesh, h);
}

void QWidgetOpenGL3D::computeAngles(zorvHalfMesh* mesh, zorvEntities::HalfEdge* h,
                                    std::pair<zorvEntities::HalfEdge*, float>* corner)
{
    zorvZipStitcher::computeAngles(mesh, h, corner);
}

float QWidgetOpenGL3D::cross3D(float ux, float uy, float uz, float vx, float vy, float vz, float* out)
{
    return zorvZipStitcher::cross3D(ux, uy, uz, vx, vy, vz, out);
}

void QWidgetOpenGL3D::collpaseTrianglesArea(zorvHalfMesh* mesh)
{
    zorvZipStitcher::collpaseTrianglesArea(mesh);
}

bool QWidgetOpenGL3D::saveOBJ(zorvHalfMesh* mesh, std::string path)
{
    return zorvSurfaceTools::saveOBJ(mesh, path);
}

void QWidgetOpenGL3D::posProcessingMesh(zorvHalfMesh* mesh)
{
    zorvSurfaceTools::posProcessingMesh(mesh);
}

void QWidgetOpenGL3D::meninge(zorvHalfMesh* mesh, std::ostream& out)
{
    auto* volume = m_renderer ? dynamic_cast<zorvAcquisition*>(m_renderer->getAcquisition()) : nullptr;
    // A non-null volume implies a renderer, so m_renderer needs no further test below; on this
    // early return nothing is written to out.
    if (!volume || !mesh) {
        return;
    }
    const vmath::Vector4<float>& scale = m_renderer->getScaleFactors();
    // The buffer is passed as plain bytes, whatever its sample type, together with the bits
    // allocated per sample, without which its values could not be read.
    const zorvSurfaceTools::Volume probed{
        {volume->getDimensions(0), volume->getDimensions(1), volume->getDimensions(2)},
        {scale.x, scale.y, scale.z},
        reinterpret_cast<const unsigned char*>(volume->getImageBuffer()),
        volume->getBitsAllocated()};
    zorvSurfaceTools::meninge(mesh, probed, zorvControl::displace_offset, zorvControl::max_dim_physical, out);
}

void QWidgetOpenGL3D::getIntensity(unsigned short dx, unsigned short dy, unsigned short dz, float* position, int* index,
                                   float fx, float fy, float fz)
{
    zorvSurfaceTools::getIntensity(dx, dy, dz, position, index, fx, fy, fz);
}

zorvEntities::HalfEdge* QWidgetOpenGL3D::findMinDistance(zorvHalfMesh* a, zorvHalfMesh* b,
                                                         std::vector<zorvEntities::HalfEdge*> list, long vertex,
                                                         float maxDistance)
{
    // The list is already a copy of the caller's, so moving it on can save a second copy and
    // leaves the caller's untouched.
    return zorvSurfaceTools::findMinDistance(a, b, std::move(list), vertex, maxDistance);
}

zorvEntities::HalfEdge* QWidgetOpenGL3D::findMinDistance(zorvHalfMesh* mesh, std::vector<zorvEntities::HalfEdge*> list,
                                                         long vertex, float maxDistance)
{
    return zorvSurfaceTools::findMinDistance(mesh, std::move(list), vertex, maxDistance);
}

zorvEntities::HalfEdge* QWidgetOpenGL3D::findExtremeR(zorvHalfMesh* a, zorvHalfMesh* b,
                                                      std::vector<zorvEntities::HalfEdge*> la,
                                                      std::vector<zorvEntities::HalfEdge*> lb, int* position,
                                                      float maxDistance)
{
    return zorvSurfaceTools::findExtremeR(a, b, la, lb, position, maxDistance);
}

zorvEntities::HalfEdge* QWidgetOpenGL3D::findExtremeL(zorvHalfMesh* a, zorvHalfMesh* b,
                                                      std::vector<zorvEntities::HalfEdge*> la,
                                                      std::vector<zorvEntities::HalfEdge*> lb, int* position,
                                                      float maxDistance)
{
    return zorvSurfaceTools::findExtremeL(a, b, la, lb, position, maxDistance);
}

int QWidgetOpenGL3D::changeOrientation(zorvEntities::HalfEdge* e)
{
    return zorvSurfaceTools::changeOrientation(e);
}

float QWidgetOpenGL3D::distanceVertice2Vertice(zorvHalfMesh* mesh, long a, long b)
{
    // This overload takes its vertices as long values and goes to zorvSurfaceTools, while the one
    // taking half-edges goes to zorvZipStitcher, so a change to one measure need not reach the
    // other.
    return zorvSurfaceTools::distanceVertice2Vertice(mesh, a, b);
}

void QWidgetOpenGL3D::linkVertices(zorvHalfMesh* mesh, zorvEntities::HalfEdge* e, zorvEntities::HalfEdge* b)
{
    zorvSurfaceTools::linkVertices(mesh, e, b);
}
