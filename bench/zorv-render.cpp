// Opens a DICOM file or directory through the view model, as the viewer
// does, and renders each of the four views of its window at N x N pixels in a
// shown GL window: K timed frames per view, each closed with glFinish and
// timed by the wall clock. Writes 3d.png, axial.png, sagittal.png and
// coronal.png into DIR when --out is given and prints, as its last line,
//
//   render 3d_ms <median> axial_ms <median> sagittal_ms <median> coronal_ms <median>
//
// The views draw with the default settings of a new tab and with a built-in
// transfer function for MR heads (the viewer's editor would load its preset
// instead).
//
//   zorv-render PATH [--size N] [--frames K] [--out DIR]

#include <GL/glew.h>

#include "GLBenchMain.h"
#include "zorvAbstractRender.h"
#include "zorvGLStateGuard.h"
#include "zorvMainView.h"
#include "zorvModel.h"
#include "zorvTFBuffer.h"
#include "zorvViewUpdater.h"

#include <QDir>
#include <QGLWidget>
#include <QImage>
#include <QtTest/QTest>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

namespace {

struct Options {
    std::string path;
    int size = 512;
    int frames = 20;
    QString out;
};

bool parse(int argc, char** argv, Options* options)
{
    if (argc < 2) {
        return false;
    }
    options->path = argv[1];
    for (int i = 2; i + 1 < argc; i += 2) {
        const std::string flag = argv[i];
        if (flag == "--size") {
            options->size = std::atoi(argv[i + 1]);
        } else if (flag == "--frames") {
            options->frames = std::atoi(argv[i + 1]);
        } else if (flag == "--out") {
            options->out = QString::fromLocal8Bit(argv[i + 1]);
        } else {
            return false;
        }
    }
    return argc % 2 == 0 && options->size > 0 && options->frames > 0;
}

// Keeps the renderer lists the model hands on, in place of the main window.
class CollectingView : public zorvMainView {
public:
    void createNewTabWidget(std::vector<zorvAbstractRender*> renderers) override { tabs.push_back(renderers); }
    std::vector<std::vector<zorvAbstractRender*>> tabs;
};

// 4096 RGBA entries: air and noise transparent, soft tissue faint and warm,
// brighter tissue increasingly opaque and pale. The colours are weighted by
// their opacity, as the compositing expects.
zorvTFBuffer* headTransferFunction()
{
    constexpr int entries = 4096;
    auto* bytes = new unsigned char[entries * 4];
    for (int i = 0; i < entries; ++i) {
        const double v = i / (entries - 1.0);
        const double ramp = std::clamp((v - 0.35) / 0.65, 0.0, 1.0);
        const double alpha = 0.25 * ramp * ramp;
        const double colour[3] = {1.0, 0.55 + 0.45 * ramp, 0.35 + 0.65 * ramp};
        for (int c = 0; c < 3; ++c) {
            bytes[i * 4 + c] = static_cast<unsigned char>(std::lround(255.0 * colour[c] * alpha));
        }
        bytes[i * 4 + 3] = static_cast<unsigned char>(std::lround(255.0 * alpha));
    }
    return new zorvTFBuffer(bytes, entries, zorvTFBuffer::ZORV_TF_FORMAT_RGBA);
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

double renderTimed(zorvAbstractRender& renderer)
{
    glFinish();
    const auto start = std::chrono::steady_clock::now();
    renderer.render();
    glFinish();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// The window's back buffer as an image, top row first.
QImage grab(int size)
{
    QImage image(size, size, QImage::Format_RGBA8888);
    zorvGLStateGuard state;
    state.bindFramebuffer(0);
    state.pixelStore(GL_PACK_ALIGNMENT, 4);
    state.readBuffer(GL_BACK);
    glReadPixels(0, 0, size, size, GL_RGBA, GL_UNSIGNED_BYTE, image.bits());
    return image.mirrored(false, true);
}

// Times every view of the window and saves its image where asked; returns
// the summary line.
std::string renderViews(const std::vector<zorvAbstractRender*>& renderers, const Options& options)
{
    // The window lists 3D, sagittal, coronal, axial.
    const struct {
        const char* name;
        int index;
    } views[4] = {{"3d", 0}, {"axial", 3}, {"sagittal", 1}, {"coronal", 2}};
    if (!options.out.isEmpty()) {
        QDir().mkpath(options.out);
    }
    std::string summary = "render";
    // Every view draws into the window, whatever its resize left bound.
    zorvGLStateGuard state;
    for (const auto& v : views) {
        zorvAbstractRender& renderer = *renderers[static_cast<std::size_t>(v.index)];
        renderer.initialize();
        renderer.resize(options.size, options.size);
        state.bindFramebuffer(0);
        renderTimed(renderer); // uploads the textures
        std::vector<double> times;
        for (int frame = 0; frame < options.frames; ++frame) {
            times.push_back(renderTimed(renderer));
        }
        const double ms = median(times);
        std::printf("%s: median %.2f ms, min %.2f ms, max %.2f ms over %d frames at %dx%d\n", v.name, ms,
                    *std::min_element(times.begin(), times.end()), *std::max_element(times.begin(), times.end()),
                    options.frames, options.size, options.size);
        if (!options.out.isEmpty()) {
            grab(options.size).save(QDir(options.out).filePath(QString(v.name) + ".png"));
        }
        char figure[64];
        std::snprintf(figure, sizeof figure, " %s_ms %.2f", v.name, ms);
        summary += figure;
    }
    return summary;
}

int run(const Options& options)
{
    CollectingView view;
    zorvViewUpdater::getInstance()->setView(&view);
    zorvModel* model = zorvModel::getInstance();
    model->createNewWindow(options.path);
    if (view.tabs.empty()) {
        std::cerr << "zorv-render: " << options.path << " holds no MR, PET or CT volume" << std::endl;
        return 1;
    }
    model->updateTransferFunctionData(static_cast<short>(model->windowCount() - 1), headTransferFunction());

    QGLFormat format;
    format.setVersion(3, 3);
    format.setProfile(QGLFormat::CoreProfile);
    format.setDepth(true);
    format.setAlpha(true);
    QGLWidget widget(format);
    widget.resize(options.size, options.size);
    widget.show();
    if (!QTest::qWaitForWindowExposed(&widget, 10000)) {
        std::cerr << "zorv-render: the GL window was never shown" << std::endl;
        return 1;
    }
    widget.makeCurrent();
    glewExperimental = GL_TRUE;
    if (glewInit() != GLEW_OK) {
        std::cerr << "zorv-render: GLEW could not be initialised" << std::endl;
        return 1;
    }
    glGetError();

    const std::string summary = renderViews(view.tabs.back(), options);
    std::printf("%s\n", summary.c_str());
    std::fflush(stdout);
    widget.doneCurrent();
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    return glBenchMain(argc, argv, "zorv-render PATH [--size N] [--frames K] [--out DIR]", parse, run);
}
