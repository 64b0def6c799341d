// Times the curvilinear reformatting on a head as the reference 3D view runs
// it, in a shown 3D view of N x N pixels (or W x H): the release of a stroke
// too small to reach a grid node and of one round a disc of 0.8 of the
// view's shorter side, each building what it can; then the surface build on
// the release of a stroke round a painted disc of 300 pixels, the zip of two
// such discs overlapping by half, and the crop of the zipped surface to
// 30 mm, each step as its mouse release or button runs it (closed with
// glFinish, by the wall clock). Then K frames of the view without and with
// the crop, taking turns, and their medians. Prints
//
//   strokes small_ms <t> (build <t>) large_ms <t> (build <t>) large_faces <n> disc_build_ms <t>
//
// where a build is the outline filled and the surface built alone, on a
// copy of the stroke's mask, and, as its last line,
//
//   reformat build_ms <t> crop_ms <t> zip_ms <t> faces <n> layers <n>
//
// with the faces of the built surface and the layers of the crop.
//
//   zorv-reformat PATH [--size N | --view WxH] [--frames K]

#include <GL/glew.h>

#include "Decimate.h"
#include "GLBenchMain.h"
#include "QWidgetOpenGL3D.h"
#include "zorvAbstractRender.h"
#include "zorvAcquisition.h"
#include "zorvControl.h"
#include "zorvHalfMesh.h"
#include "zorvMainView.h"
#include "zorvModel.h"
#include "zorvSurfaceBuilder.h"
#include "zorvSurfaceList.h"
#include "zorvViewUpdater.h"

#include <QApplication>
#include <QMouseEvent>
#include <QtTest/QTest>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <iostream>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

struct Options {
    std::string path;
    int width = 512;
    int height = 512;
    int frames = 10;
};

bool parseView(const std::string& text, Options* options)
{
    return std::sscanf(text.c_str(), "%dx%d", &options->width, &options->height) == 2;
}

bool parse(int argc, char** argv, Options* options)
{
    if (argc < 2) {
        return false;
    }
    options->path = argv[1];
    for (int i = 2; i + 1 < argc; i += 2) {
        const std::string flag = argv[i];
        if (flag == "--size") {
            options->width = options->height = std::atoi(argv[i + 1]);
        } else if (flag == "--view") {
            if (!parseView(argv[i + 1], options)) {
                return false;
            }
        } else if (flag == "--frames") {
            options->frames = std::atoi(argv[i + 1]);
        } else {
            return false;
        }
    }
    return argc % 2 == 0 && std::min(options->width, options->height) >= 300 && options->frames > 0;
}

class CollectingView : public zorvMainView {
public:
    void createNewTabWidget(std::vector<zorvAbstractRender*> renderers) override { tabs.push_back(renderers); }
    std::vector<std::vector<zorvAbstractRender*>> tabs;
};

double timed(QWidgetOpenGL3D& view, const std::function<void()>& step)
{
    view.makeCurrent();
    glFinish();
    const auto start = std::chrono::steady_clock::now();
    step();
    view.makeCurrent();
    glFinish();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void mouse(QWidget& widget, QEvent::Type type, const QPointF& at, Qt::MouseButtons held)
{
    QMouseEvent event(type, at, widget.mapToGlobal(at.toPoint()), Qt::LeftButton, held, Qt::NoModifier);
    QApplication::sendEvent(&widget, &event);
}

struct Stroke {
    double release; // the release, as the view handles it
    double build;   // filling the outline and building the surface alone
};

// What the view's surface builder gets on the release: its depth map, the
// matrix and viewport it was drawn with, and the volume's extent.
double buildAlone(QWidgetOpenGL3D& view)
{
    std::vector<unsigned char> mask = view.paintMask();
    const auto* volume = static_cast<const zorvAcquisition*>(view.getRendered()->getAcquisition());
    zorvSurfaceBuilder::DepthView depth{zorvControl::depthMap3D, view.width(), view.height(), zorvControl::mvpMesh, {}};
    std::copy(std::begin(zorvControl::viewportMesh), std::end(zorvControl::viewportMesh), depth.viewport.begin());
    zorvSurfaceBuilder::VolumeExtent extent{};
    for (unsigned short axis = 0; axis < 3; ++axis) {
        extent.spacing[axis] = volume->getPixelSpacing(axis);
        extent.dimensions[axis] = volume->getDimensions(axis);
    }
    Decimate decimate;
    zorvSurfaceBuilder builder(decimate);
    const auto start = std::chrono::steady_clock::now();
    zorvSurfaceBuilder::fillSeletedRegion(mask.data(), view.width(), view.height());
    const std::unique_ptr<zorvHalfMesh> surface =
        builder.buildMesh({mask.data(), view.width(), view.height()}, depth, extent);
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// A stroke of 180 moves round a disc after a painting frame; the time of
// its release, and of the build alone on a copy of its mask.
Stroke paintDisc(QWidgetOpenGL3D& view, const QPointF& centre, double radius = 150.0)
{
    zorvControl::m_status_paint = true;
    view.updateGL();
    const QPointF start = centre + QPointF(radius, 0.0);
    mouse(view, QEvent::MouseButtonPress, start, Qt::LeftButton);
    const int steps = 180;
    for (int i = 1; i <= steps; ++i) {
        const double a = 2.0 * M_PI * i / steps;
        mouse(view, QEvent::MouseMove, centre + QPointF(radius * std::cos(a), radius * std::sin(a)), Qt::LeftButton);
    }
    const double build = buildAlone(view);
    return {timed(view, [&] { mouse(view, QEvent::MouseButtonRelease, start, Qt::NoButton); }), build};
}

double median(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// Frames without and with the crop taking turns, so that both meet the same
// load; the medians of each.
std::pair<double, double> frameTimes(QWidgetOpenGL3D& view, int frames)
{
    std::vector<double> plain;
    std::vector<double> cropped;
    for (int i = 0; i < frames; ++i) {
        for (bool crop : {false, true}) {
            zorvControl::m_status_crop = crop;
            (crop ? cropped : plain).push_back(timed(view, [&] { view.updateGL(); }));
        }
    }
    return {median(plain), median(cropped)};
}

long faceCount(const zorvHalfMesh* mesh)
{
    std::vector<long> faces;
    mesh->getAllFaces(&faces);
    return static_cast<long>(faces.size());
}

int run(const Options& options)
{
    CollectingView tabs;
    zorvViewUpdater::getInstance()->setView(&tabs);
    zorvModel::getInstance()->createNewWindow(options.path);
    if (tabs.tabs.empty()) {
        std::cerr << "zorv-reformat: " << options.path << " holds no MR, PET or CT volume" << std::endl;
        return 1;
    }
    QGLFormat format;
    format.setVersion(3, 3);
    format.setProfile(QGLFormat::CoreProfile);
    format.setDepth(true);
    format.setAlpha(true);
    QWidgetOpenGL3D view(tabs.tabs.back()[0], format, nullptr, nullptr, Qt::WindowFlags());
    view.resize(options.width, options.height);
    view.show();
    if (!QTest::qWaitForWindowExposed(&view, 10000)) {
        std::cerr << "zorv-reformat: the GL window was never shown" << std::endl;
        return 1;
    }
    QApplication::processEvents();
    const auto* volume = static_cast<const zorvAcquisition*>(view.getRendered()->getAcquisition());
    // The head, not the noise around it, as the viewer shows it with the
    // threshold on; crop steps of half the mean spacing down to 30 mm.
    view.setThreshold(volume->getUmax() / 8);
    view.setEnabledThreshold(1);
    zorvControl::displace_offset = static_cast<float>(
        (volume->getPixelSpacing(0) + volume->getPixelSpacing(1) + volume->getPixelSpacing(2)) / 3.0 * 0.5);
    zorvControl::max_depth_CR = 30.0f;

    const QPointF centre(options.width / 2.0, options.height / 2.0);
    const int shorter = std::min(options.width, options.height);
    // Between four grid nodes of the centred square the depth map is drawn
    // in (nodes every step pixels from its bottom left pixel, rows counted
    // from the bottom).
    const int step = zorvSurfaceBuilder::gridStep(shorter);
    const QPointF betweenNodes(step * std::floor(centre.x() / step) + step / 2.0,
                               options.height - (step * std::floor(centre.y() / step) + step / 2.0));
    const Stroke small = paintDisc(view, betweenNodes, step / 4.0);
    const std::size_t afterSmall = zorvControl::meshes.size();
    const Stroke large = paintDisc(view, centre, 0.4 * shorter);
    const long largeFaces = zorvControl::meshes.size() > afterSmall ? faceCount(zorvControl::meshes.back()) : 0;
    zorvSurfaceList::destroyAll(&zorvControl::meshes);
    if (afterSmall != 0 || largeFaces == 0) {
        std::cerr << "zorv-reformat: the small stroke built a surface or the large one none" << std::endl;
        return 1;
    }
    const Stroke disc = paintDisc(view, centre - QPointF(75.0, 0.0));
    if (zorvControl::meshes.size() != 1) {
        std::cerr << "zorv-reformat: the painted disc gave no surface" << std::endl;
        return 1;
    }
    const long faces = faceCount(zorvControl::meshes[0]);
    paintDisc(view, centre + QPointF(75.0, 0.0));
    view.updateGL();
    const double zip = timed(view, [&] { view.on_m_Zip(); });
    const std::size_t left = zorvControl::meshes.size();
    const double crop = timed(view, [&] { view.on_m_Crop(); });
    zorvControl::slider_crop = zorvControl::size_mesh_displaced - 1;
    const auto [uncropped, cropped] = frameTimes(view, options.frames);

    std::printf("surfaces after the zip: %zu, faces of the first: %ld\n", left,
                zorvControl::meshes.empty() ? 0L : faceCount(zorvControl::meshes[0]));
    std::printf("frames at %dx%d: uncropped_ms %.2f cropped_ms %.2f ratio %.2f\n", options.width, options.height,
                uncropped, cropped, cropped / uncropped);
    std::printf("strokes small_ms %.2f (build %.2f) large_ms %.2f (build %.2f) large_faces %ld disc_build_ms %.2f\n",
                small.release, small.build, large.release, large.build, largeFaces, disc.build);
    std::printf("reformat build_ms %.2f crop_ms %.2f zip_ms %.2f faces %ld layers %d\n", disc.release, crop, zip, faces,
                zorvControl::size_mesh_displaced);
    std::fflush(stdout);
    zorvSurfaceList::destroyAll(&zorvControl::meshes);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    return glBenchMain(argc, argv, "zorv-reformat PATH [--size N] [--frames K]", parse, run);
}
