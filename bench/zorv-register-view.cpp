// Registers two DICOM paths through the real main window, as a user does:
// opens both in a window of the size the viewer gives itself, checks both
// tabs, presses "Register" and waits for the "Reg" tab: the request, then
// the first frames of the tab's four views (the pending paints, each view
// closed with glFinish). Just before, the same process registers the pair
// the way zorv-register does (the engine alone, on plain copies of the
// voxels), so that what the viewer adds is measured against the engine at
// the same moment of a busy machine. Then it times frames of the blended 3D view and of
// the reference tab's 3D view at N x N pixels (each frame closed with
// glFinish, wall clock), both with the noise threshold at an eighth of the
// reference's range.
// Before each of those, it times the view at the size the window gives it,
// still and as it draws while the pointer drags (see below).
// With --loaded the co-registration is taken as loaded from a file (the
// identity), so the request runs the background removal and builds the tab
// but skips the engine. Prints, last,
//
//   register-view ms <request> tab_ms <press to the drawn tab> engine_ms <engine alone> reg3d_ms <median>
//       study3d_ms <median> fwd <16 numbers, row by row>
//
// (engine_ms is 0 with --loaded), and after it
//
//   drag window_width <W> window_height <H> pace_ms <ms> reg3d_width <w> reg3d_height <h>
//       reg3d_still_ms <median> reg3d_drag_ms <median> reg3d_scale <s> reg3d_coarsest_ms <median>
//       reg3d_cursor_width ... reg3d_cursor_coarsest_ms <median> reg3d_slices_ms <median>
//       study3d_width ... study3d_slices_ms <median>
//
// the frames of a drag ray-cast at the scale the view picks to fit the time
// between two moves of a slow pointer (pace_ms), and at the coarsest scale;
// the same with the cursor on (`_cursor`), and the tab's three slice views
// drawn once each with the cursor on.
//
//   zorv-register-view REFERENCE FLOATING [--loaded] [--size N] [--frames K]
//
// The engine's report goes to the working directory.

#include <GL/glew.h>

#include "QCheckedTabWidget.h"
#include "QDialogService.h"
#include "QMainWindowZORV.h"
#include "QWidgetOpenGL2D.h"
#include "QWidgetOpenGL3D.h"
#include "QWidgetOpenGLRegistration2D.h"
#include "QWidgetOpenGLRegistration3D.h"
#include "RegistrationListener.h"
#include "Ui_QMainWindowZORV.h"
#include "zorvAbstractRender.h"
#include "zorvAcquisition.h"
#include "zorvBackgroundClearing.h"
#include "zorvControl.h"
#include "zorvRayCastFrame.h"
#include "zorvRegistration.h"
#include "zorvSeriesListing.h"
#include "zorvVolumeMemory.h"

#include <QApplication>
#include <QCheckBox>
#include <QtTest/QTest>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <initializer_list>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace {

// Answers the open requests with the two paths, a folder's series with the
// loader's choice; every other dialog is cancelled, and an information box
// is printed.
class PathDialogs : public QDialogService {
public:
    QString getOpenFileName(QWidget*, const QString&, const QString&) override { return QString(); }
    QString getSaveFileName(QWidget*, const QString&, const QString&, const QString&) override { return QString(); }
    QString getExistingDirectory(QWidget*, const QString&, const QString&) override
    {
        if (paths.empty()) {
            return QString();
        }
        const QString next = paths.front();
        paths.pop_front();
        return next;
    }
    void information(QWidget*, const QString& title, const QString& text) override
    {
        std::cerr << title.toStdString() << ": " << text.toStdString() << std::endl;
    }
    std::vector<std::size_t> chooseSeries(QWidget*, const zorvSeriesListing& listing) override
    {
        return {listing.chosen()};
    }
    QString chooseModality(QWidget*, const QString&) override { return QStringLiteral(""); }
    QMessageBox::StandardButton question(QWidget*, const QString&, const QString&, QMessageBox::StandardButtons,
                                         QMessageBox::StandardButton) override
    {
        return QMessageBox::Cancel;
    }

    std::deque<QString> paths;
};

double milliseconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

class SilentListener : public RegistrationListener {
public:
    void onProgressUpdate() override {}
};

// The engine alone on the two studies' voxels, as zorv-register times it.
double engineAlone(QMainWindowZORV& window)
{
    std::unique_ptr<unsigned char[]> copies[2];
    ImgFormat records[2];
    for (int study = 0; study < 2; ++study) {
        auto* volume = static_cast<zorvAcquisition*>(window.m_widgets3D[study]->getRendered()->getAcquisition());
        records[study] = zorvBackgroundClearing::describe(*volume, copies[study]);
    }
    double forward[4][4];
    double inverse[4][4];
    SilentListener listener;
    const auto start = std::chrono::steady_clock::now();
    zorvRegistration().registering(&records[0], &records[1], forward, inverse, &listener);
    const double elapsed = milliseconds(start);
    // The engine released both copies.
    for (std::unique_ptr<unsigned char[]>& copy : copies) {
        copy.release();
    }
    return elapsed;
}

// The median of `frames` frames of the view at its size, after one more.
double medianFrame(QGLWidget* view, int frames)
{
    view->updateGL();
    std::vector<double> times;
    for (int i = 0; i < frames; ++i) {
        const auto start = std::chrono::steady_clock::now();
        view->updateGL();
        view->makeCurrent();
        glFinish();
        times.push_back(milliseconds(start));
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

double medianFrame(QGLWidget* view, int size, int frames)
{
    view->setFixedSize(size, size);
    QApplication::processEvents();
    return medianFrame(view, frames);
}

// A 3D view at the size the window gives it: its still frame, and the frame
// it draws while the pointer drags at the pace of a slow pointer, at the
// scale the view picks for it.
struct DragFrames {
    int width;
    int height;
    double still;
    double drag;
    float scale;
    // At the coarsest scale a drag draws at: what does not shrink with the
    // pixels cast.
    double coarsest;
};

// The view's first frame of a drag is fitted to the still frame's time
// alone, the next ones to that and the first's.
DragFrames dragFrames(QWidgetOpenGLRayCast* view, int frames)
{
    QApplication::processEvents();
    auto* frame = dynamic_cast<zorvRayCastFrame*>(view->getRendered());
    const double pace = QWidgetOpenGL::kSlowMoveInterval;
    const double still = medianFrame(view, frames);
    frame->setReducedScale(QWidgetOpenGLRayCast::dragScale(QWidgetOpenGL::fractionFitting(pace, still, 0.0, 0.0)));
    const double fraction = static_cast<double>(frame->drawnWidth()) * frame->drawnHeight() /
                            (static_cast<double>(frame->scaledWidth()) * frame->scaledHeight());
    const double first = medianFrame(view, frames);
    const float scale = QWidgetOpenGLRayCast::dragScale(QWidgetOpenGL::fractionFitting(pace, still, first, fraction));
    frame->setReducedScale(scale);
    const double drag = medianFrame(view, frames);
    frame->setReducedScale(QWidgetOpenGLRayCast::dragScale(0.0));
    const double coarsest = medianFrame(view, frames);
    frame->setReducedScale(1.0f);
    return {view->width(), view->height(), still, drag, scale, coarsest};
}

void printDragFrames(const char* name, const DragFrames& frames)
{
    std::printf(" %s_width %d %s_height %d %s_still_ms %.2f %s_drag_ms %.2f %s_scale %.3f %s_coarsest_ms %.2f", name,
                frames.width, name, frames.height, name, frames.still, name, frames.drag, name, frames.scale, name,
                frames.coarsest);
}

// The three slice views of a tab drawn once each, as a move of the cursor
// draws them: the median of `frames` such rounds, after one more.
double medianSliceFrames(const std::array<QGLWidget*, 3>& views, int frames)
{
    const auto drawAll = [&views] {
        for (QGLWidget* view : views) {
            view->updateGL();
            view->makeCurrent();
            glFinish();
        }
    };
    drawAll();
    std::vector<double> times;
    for (int i = 0; i < frames; ++i) {
        const auto start = std::chrono::steady_clock::now();
        drawAll();
        times.push_back(milliseconds(start));
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// A tab's 3D view while a drag rotates it (the cursor off) and while one
// moves the cursor (the cursor on, drawn in every view), and its slice
// views' frames with the cursor on.
struct TabDragFrames {
    DragFrames rotating;
    DragFrames cursor;
    double slices;
};

TabDragFrames tabDragFrames(QCheckBox* cursor, QWidgetOpenGLRayCast* view, const std::array<QGLWidget*, 3>& slices,
                            int frames)
{
    TabDragFrames measured{};
    measured.rotating = dragFrames(view, frames);
    cursor->click();
    QApplication::processEvents();
    measured.cursor = dragFrames(view, frames);
    measured.slices = medianSliceFrames(slices, frames);
    cursor->click();
    QApplication::processEvents();
    return measured;
}

void printTabDragFrames(const std::string& name, const TabDragFrames& frames)
{
    printDragFrames(name.c_str(), frames.rotating);
    printDragFrames((name + "_cursor").c_str(), frames.cursor);
    std::printf(" %s_slices_ms %.2f", name.c_str(), frames.slices);
}

} // namespace

int main(int argc, char** argv)
{
    // The volumes' memory as the viewer holds it.
    zorvVolumeMemory::keepFreedVolumes();
    QApplication application(argc, argv);
    if (argc < 3) {
        std::cerr << "usage: zorv-register-view REFERENCE FLOATING [--loaded] [--size N] [--frames K]" << std::endl;
        return 2;
    }
    bool loaded = false;
    int size = 512;
    int frames = 20;
    for (int i = 3; i < argc; ++i) {
        const std::string flag = argv[i];
        if (flag == "--loaded") {
            loaded = true;
        } else if (flag == "--size" && i + 1 < argc) {
            size = std::atoi(argv[++i]);
        } else if (flag == "--frames" && i + 1 < argc) {
            frames = std::atoi(argv[++i]);
        }
    }

    QMainWindowZORV window(nullptr);
    auto dialogs = std::make_unique<PathDialogs>();
    dialogs->paths = {QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2])};
    window.setDialogService(std::move(dialogs));
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) {
        std::cerr << "zorv-register-view: the window was not shown" << std::endl;
        return 1;
    }
    QCheckedTabWidget* tabs = window.ui->m_tabWidget_reg;
    for (int study = 0; study < 2; ++study) {
        window.on_actionOpen_Files_triggered();
        QApplication::processEvents();
    }
    if (tabs->count() != 2) {
        std::cerr << "zorv-register-view: the two volumes did not open" << std::endl;
        return 1;
    }
    for (int tab = 0; tab < 2; ++tab) {
        tabs->setCurrentIndex(tab);
        tabs->currentTabChecked(true);
    }
    QApplication::processEvents();
    const double engine = loaded ? 0.0 : engineAlone(window);
    if (loaded) {
        zorvControl::m_state_load_reg_parameters = true;
        zorvControl::m_registration_matrix = vmath::Matrix4<float>();
    }

    const auto start = std::chrono::steady_clock::now();
    window.on_m_pushButtonRegister_clicked();
    const double request = milliseconds(start);
    if (!zorvControl::m_coregister_ok || window.m_widgetsRegistration3D.isEmpty()) {
        std::cerr << "zorv-register-view: no co-registration" << std::endl;
        return 1;
    }
    QApplication::processEvents();
    for (QGLWidget* view : std::initializer_list<QGLWidget*>{
             window.m_widgetsRegistration3D[0], window.m_widgetsRegistrationAxial[0],
             window.m_widgetsRegistrationSagittal[0], window.m_widgetsRegistrationCoronal[0]}) {
        view->makeCurrent();
        glFinish();
    }
    const double tab = milliseconds(start);

    // Both 3D views hide what lies below an eighth of the reference's range
    // (the air): the rays then run through the box to the head.
    QWidgetOpenGL3D* study = window.m_widgets3D[0];
    const auto* volume = static_cast<const zorvAcquisition*>(study->getRendered()->getAcquisition());
    study->setThreshold(volume->getUmax() / 8);
    study->setEnabledThreshold(1);
    QCheckBox* cursor = window.ui->m_checkBoxCursor;
    const TabDragFrames registrationDrag =
        tabDragFrames(cursor, window.m_widgetsRegistration3D[0],
                      {window.m_widgetsRegistrationAxial[0], window.m_widgetsRegistrationSagittal[0],
                       window.m_widgetsRegistrationCoronal[0]},
                      frames);
    const double registration3D = medianFrame(window.m_widgetsRegistration3D[0], size, frames);
    tabs->setCurrentIndex(0);
    QApplication::processEvents();
    const TabDragFrames studyDrag = tabDragFrames(
        cursor, study, {window.m_widgetsAxial[0], window.m_widgetsSagittal[0], window.m_widgetsCoronal[0]}, frames);
    const double study3D = medianFrame(study, size, frames);

    std::cout.flush();
    std::printf("register-view ms %.0f tab_ms %.0f engine_ms %.0f reg3d_ms %.2f study3d_ms %.2f fwd", request, tab,
                engine, registration3D, study3D);
    for (int k = 0; k < 16; ++k) {
        std::printf(" %.9g", zorvControl::m_registration_matrix.data[k]);
    }
    std::printf("\n");
    std::printf("drag window_width %d window_height %d pace_ms %.1f", window.width(), window.height(),
                QWidgetOpenGL::kSlowMoveInterval);
    printTabDragFrames("reg3d", registrationDrag);
    printTabDragFrames("study3d", studyDrag);
    std::printf("\n");
    return 0;
}
