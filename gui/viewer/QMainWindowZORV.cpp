#include "QMainWindowZORV.h"

#include "GradientEditor.h"
#include "LoadProgressDialogUpdater.h"
#include "QCheckedTabWidget.h"
#include "QCheckingOpenGL.h"
#include "QFrameContentWindow.h"
#include "QStandardDialogService.h"
#include "QStatusLabel.h"
#include "QWidgetOpenGL2D.h"
#include "QWidgetOpenGL3D.h"
#include "QWidgetOpenGLRegistration2D.h"
#include "QWidgetOpenGLRegistration3D.h"
#include "QWindowManagerFrame.h"
#include "QXServerGrab.h"
#include "RegistrationProgressDialogUpdater.h"
#include "Ui_QMainWindowZORV.h"
#include "zorvAbstractRender.h"
#include "zorvAcquisition.h"
#include "zorvAcquisitionFactory.h"
#include "zorvContext.h"
#include "zorvControl.h"
#include "zorvCoregistrationFile.h"
#include "zorvFileFormat.h"
#include "zorvGuiViewerLog.h"
#include "zorvLoadProgress.h"
#include "zorvModel.h"
#include "zorvNiftiWriter.h"
#include "zorvRegisteredVolume.h"
#include "zorvRenderRegistration3D.h"
#include "zorvSurfaceList.h"
#include "zorvTFBuffer.h"
#include "zorvViewUpdater.h"

#include <QApplication>
#include <QButtonGroup>
#include <QByteArray>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDesktopWidget>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMenu>
#include <QMetaObject>
#include <QProcess>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <xcb/xcb.h>

#include <algorithm>
#include <cmath>
#include <exception>
#include <fstream>
#include <sstream>

namespace {

const char* const kRegistrationTitle = "Reg";
const char* const kFocusedStyle =
    "QWidget { border: 2px solid QLinearGradient( x1: 0, y1: 0, x2: 0, y2: 1, stop: 0 #ffa02f, stop: 1 #d7801a);}";
const char* const kPlainStyle = "QWidget { border: 0;}";
const int kStudyLimit = 2;
const int kTransferFunctionEntries = 4096;
// How long a line on why the reformatting made nothing stays shown.
const int kReformattingMessageMs = 8000;

void setSliderRange(QSlider* slider, int maximum, int minimum, int pageStep, int value)
{
    slider->setMaximum(maximum);
    slider->setMinimum(minimum);
    slider->setPageStep(pageStep);
    slider->setSliderPosition(value);
    slider->setValue(value);
}

void setSpinRange(QSpinBox* spin, int maximum, int minimum, int value)
{
    spin->setMaximum(maximum);
    spin->setMinimum(minimum);
    spin->setValue(value);
}

// The clip slider position whose fraction (v - 1) / (n - 1) was published:
// inverted exactly, so that showing a tab again never moves a bound.
int clipPositionAt(float fraction, int n)
{
    return std::clamp(static_cast<int>(std::lround(fraction * static_cast<float>(n - 1))) + 1, 1, std::max(n, 1));
}

// The slice of n whose voxel holds texture coordinate c, as the slice
// renderer numbers them: slice k covers [(k - 1) / n, k / n).
int sliceAt(float c, int n)
{
    return std::clamp(static_cast<int>(std::floor(c * static_cast<float>(n))) + 1, 1, std::max(n, 1));
}

void setSliderPositionAndValue(QSlider* slider, int value)
{
    slider->setSliderPosition(value);
    slider->setValue(value);
}

// Shows a window and waits, up to a second, until the server shows it, to
// paint it then: a request that goes on working in this thread would leave
// it an empty frame on the screen until its first report.
void showDrawn(QWidget* window)
{
    window->show();
    QElapsedTimer waited;
    waited.start();
    while (!(window->windowHandle() && window->windowHandle()->isExposed()) && waited.elapsed() < 1000) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 10);
    }
    window->repaint();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// Hides a window that stands over `under` without changing the screen yet:
// the window manager takes the window's frame away meanwhile, and what lay
// under both keeps their last pixels (our windows have no background) until
// the repaint marked here, of all but the views, which draw their own,
// reaches the screen.
void hideLeavingItsPixels(QWidget* window, QWidget* under, const std::array<QWidgetOpenGL*, 4>& views)
{
    const QWindowManagerFrame frame(window);
    const QRect shown = window->frameGeometry();
    QRegion covered(QRect(under->mapFromGlobal(shown.topLeft()), shown.size()));
    for (const QWidgetOpenGL* view : views) {
        if (view && view->isVisible()) {
            covered -= QRect(view->mapTo(under, QPoint(0, 0)), view->size());
        }
    }
    window->hide();
    frame.awaitGone(500);
    under->update(covered);
}

} // namespace

QMainWindowZORV::QMainWindowZORV(QWidget* parent)
    : QMainWindow(parent)
    , m_focusedView(-1)
    , ui(new Ui_QMainWindowZORV)
    , m_statusElapsed(0)
    , m_statusClearSeconds(2)
    , m_dialogs(std::make_unique<QStandardDialogService>())
    , m_restart([this] { restartProgram(); })
    , m_progressRequestDone(false)
    , m_registrationProgress(nullptr)
    , m_openingClipBox(false)
    , m_slicesFromViews(false)
    , m_firstModelWindow(0)
    , change_slice(false)
{
    // Every view is a window of its own on the X server, and so is each of
    // its parents; by default their siblings become windows as well. The
    // tab bar would be one: moved as a tab is added, the server moves its
    // old pixels at once, long before Qt paints it anew. Painted into the
    // main window instead, it changes in one step with the rest.
    QCoreApplication::setAttribute(Qt::AA_DontCreateNativeWidgetSiblings);
    // The loads report their progress to the shared view state, which the
    // progress timer shows.
    zorvLoadProgress::listen(&zorvControl::loadProgress());
    QCheckingOpenGL::checkingCurrentSystemProfile();
    QCheckingOpenGL::settingGLFormat(m_format);
    QCheckingOpenGL::checkingProfile(m_format);

    ui->setupUi(this);
    fitIntoScreen();

    m_context = new zorvContext(m_format, nullptr, nullptr, Qt::WindowFlags());
    m_context->setDisabled(true);

    zorvViewUpdater::getInstance()->setView(this);
    m_model = zorvModel::getInstance();
    m_firstModelWindow = m_model->windowCount();

    m_groupMouseTools3D = new QButtonGroup();
    m_groupMouseTools3D->addButton(ui->m_radioButtonMouseRotation3D, -1);
    m_groupMouseTools3D->addButton(ui->m_radioButtonMouseScale3D, -1);
    m_groupMouseTools3D->addButton(ui->m_radioButtonMouseMove3D, -1);
    m_groupMouseTools2D = new QButtonGroup();
    m_groupMouseTools2D->addButton(ui->m_radioButtonMouseRotation2D, -1);
    m_groupMouseTools2D->addButton(ui->m_radioButtonMouseScale2D, -1);
    m_groupMouseTools2D->addButton(ui->m_radioButtonMouseMove2D, -1);
    m_groupMouseTools2D->addButton(ui->m_radioButtonMouseRotationPlane2D, -1);
    m_groupMouseTools2D->addButton(ui->m_radioButtonMouseMovePlane2D, -1);
    m_groupOrientation = new QButtonGroup();
    m_groupOrientation->addButton(ui->m_radioButtonRadiological, -1);
    m_groupOrientation->addButton(ui->m_radioButtonNeurological, -1);
    connect(m_groupMouseTools2D, SIGNAL(buttonClicked(int)), this, SLOT(idGroupMouseTools2D(int)));

    ui->m_tabWidgetTools->setCurrentIndex(3);
    ui->m_tabWidgetTools->removeTab(0);

    ui->m_pushButtonSavePreferences->setVisible(false);
    ui->m_pushButtonPrint->setVisible(false);
    ui->m_frame->setVisible(false);
    ui->m_frame_create_widgets_not_visibles->setVisible(false);

    connectClipAndSliceControls();
    connect(ui->m_horizontalSliderBlender, SIGNAL(valueChanged(int)), ui->m_spinBoxBlender, SLOT(setValue(int)));
    connect(ui->m_spinBoxBlender, SIGNAL(valueChanged(int)), ui->m_horizontalSliderBlender, SLOT(setValue(int)));
    // The form leaves the spin box at 0 beside the slider at the middle.
    ui->m_spinBoxBlender->setValue(ui->m_horizontalSliderBlender->value());

    m_timerPlayer = new QTimer(this);
    m_timerStatus = new QTimer(this);
    m_timerProgress = new QTimer(this);
    connect(m_timerPlayer, SIGNAL(timeout()), this, SLOT(on_m_pushButtonNext_clicked()));
    connect(m_timerStatus, SIGNAL(timeout()), this, SLOT(cleanStatusBar()));
    connect(m_timerProgress, SIGNAL(timeout()), this, SLOT(progressStatusForced()));

    ui->m_statusBar->adjustSize();
    m_progressBar = new QProgressBar(this);
    m_progressBar->setMinimum(0);
    m_progressBar->setMaximum(100);
    m_progressBar->hide();
    m_labelStatus = new QStatusLabel(this);
    connect(m_labelStatus, &QStatusLabel::clicked, this, &QMainWindowZORV::showWholeStatus);
    ui->m_statusBar->addPermanentWidget(m_labelStatus, 0);
    ui->m_statusBar->addPermanentWidget(m_progressBar, 0);
}

QMainWindowZORV::~QMainWindowZORV()
{
    qDeleteAll(m_clippingData);
    qDeleteAll(m_thresholdData);
    qDeleteAll(m_sliceData);
    delete m_groupMouseTools3D;
    delete m_groupMouseTools2D;
    delete m_groupOrientation;
    delete m_context;
    delete ui;
}

void QMainWindowZORV::setDialogService(std::unique_ptr<QDialogService> service)
{
    m_dialogs = std::move(service);
}

// --- splash state, close and reset ---------------------------------------

std::string QMainWindowZORV::splashStatePath() const
{
    return (QDir::currentPath() + QStringLiteral("/state_splash.txt")).toUtf8().toStdString();
}

int QMainWindowZORV::loadStateSplash()
{
    // A missing, unreadable or empty file reads as 0, so the splash shows.
    int value = 0;
    std::ifstream in(splashStatePath());
    in >> value;
    return value;
}

void QMainWindowZORV::saveStateSplash(int value)
{
    std::ofstream out(splashStatePath(), std::ios::out | std::ios::trunc);
    out << value;
}

void QMainWindowZORV::closeEvent(QCloseEvent* event)
{
    qCDebug(zorvGuiViewerLog, "sair");
    saveStateSplash(0);
    event->accept();
}

void QMainWindowZORV::restartProgram()
{
    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    QProcess::startDetached(QCoreApplication::applicationFilePath(), arguments);
    QCoreApplication::quit();
}

void QMainWindowZORV::setRestart(std::function<void()> restart)
{
    m_restart = std::move(restart);
}

// "Yes" restarts only once the matrix is kept: a save that was cancelled or
// failed leaves the study as it is, so the registration is not lost.
void QMainWindowZORV::on_m_pushButtonCloseAll_clicked()
{
    if (!registrationSucceeded()) {
        m_restart();
        return;
    }
    const QMessageBox::StandardButton answer = m_dialogs->question(
        this, tr("Warning"), tr("Do you want to save the co-registering matrix before resetting the study?"),
        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Cancel);
    if (answer == QMessageBox::Yes) {
        if (saveRegistrationMatrix()) {
            m_restart();
        }
    } else if (answer == QMessageBox::No) {
        m_restart();
    } else {
        qCDebug(zorvGuiViewerLog, "cancel");
    }
}

// --- tabs ------------------------------------------------------------------

int QMainWindowZORV::counterTabs()
{
    return ui->m_tabWidget_reg->count();
}

int QMainWindowZORV::studyTabCount()
{
    int studies = 0;
    for (int i = 0; i < counterTabs(); ++i) {
        if (ui->m_tabWidget_reg->tabText(i) != QLatin1String(kRegistrationTitle)) {
            ++studies;
        }
    }
    return studies;
}

bool QMainWindowZORV::currentTabIsRegistration()
{
    const int index = ui->m_tabWidget_reg->currentIndex();
    return index >= 0 && ui->m_tabWidget_reg->tabText(index) == QLatin1String(kRegistrationTitle);
}

int QMainWindowZORV::currentTabIndexMod()
{
    const int current = ui->m_tabWidget_reg->currentIndex();
    if (current < 0) {
        return -1;
    }
    int registrations = 0;
    int studies = 0;
    for (int i = 0; i <= current; ++i) {
        if (ui->m_tabWidget_reg->tabText(i) == QLatin1String(kRegistrationTitle)) {
            ++registrations;
        } else {
            ++studies;
        }
    }
    return currentTabIsRegistration() ? registrations - 1 : studies - 1;
}

short QMainWindowZORV::currentIdMod()
{
    if (!zorvControl::m_coregister_ok) {
        return -2;
    }
    const int study = currentTabIndexMod();
    if (study < 0 || study >= m_widgets3D.size() || !m_widgets3D[study]->getRendered()) {
        return -2;
    }
    return m_widgets3D[study]->getRendered()->getAcquisition()->id;
}

std::array<QWidgetOpenGL*, 4> QMainWindowZORV::studyViews()
{
    const int study = currentTabIndexMod();
    if (currentTabIsRegistration() || study < 0 || study >= m_widgets3D.size()) {
        return {nullptr, nullptr, nullptr, nullptr};
    }
    return {m_widgets3D[study], m_widgetsAxial[study], m_widgetsSagittal[study], m_widgetsCoronal[study]};
}

std::array<QWidgetOpenGL*, 4> QMainWindowZORV::currentTabViews()
{
    if (!currentTabIsRegistration()) {
        return studyViews();
    }
    const int registration = currentTabIndexMod();
    if (registration < 0 || registration >= m_widgetsRegistration3D.size()) {
        return {nullptr, nullptr, nullptr, nullptr};
    }
    return {m_widgetsRegistration3D[registration], m_widgetsRegistrationAxial[registration],
            m_widgetsRegistrationSagittal[registration], m_widgetsRegistrationCoronal[registration]};
}

QWidgetOpenGLRegistration3D* QMainWindowZORV::currentRegistration3D()
{
    return currentTabIsRegistration() ? static_cast<QWidgetOpenGLRegistration3D*>(currentTabViews()[0]) : nullptr;
}

// On the registration tab, the reference volume.
zorvAcquisition* QMainWindowZORV::currentVolume()
{
    zorvAbstractRender* renderer = nullptr;
    if (QWidgetOpenGLRegistration3D* registration = currentRegistration3D()) {
        renderer = registration->getRendered();
    } else {
        const int study = currentTabIndexMod();
        if (study >= 0 && study < m_widgets3D.size()) {
            renderer = m_widgets3D[study]->getRendered();
        }
    }
    return renderer ? static_cast<zorvAcquisition*>(renderer->getAcquisition()) : nullptr;
}

void QMainWindowZORV::updateWindow3DInCurrentTab()
{
    if (QWidgetOpenGL* view = currentTabViews()[0]) {
        view->updateGL();
    }
}

void QMainWindowZORV::updateWindows2DInCurrentTab()
{
    const std::array<QWidgetOpenGL*, 4> views = currentTabViews();
    for (int i = 1; i < 4; ++i) {
        if (views[i]) {
            views[i]->updateGL();
        }
    }
}

void QMainWindowZORV::updateWindowsInCurrentTab()
{
    updateWindow3DInCurrentTab();
    updateWindows2DInCurrentTab();
}

void QMainWindowZORV::loadInitialTransferFunction()
{
}

// --- open requests and the status bar -------------------------------------

bool QMainWindowZORV::loadVolume(const QString& path, const QString& modality)
{
    return loadWith([&] { m_model->createNewWindow(path.toUtf8().toStdString(), modality.toStdString()); });
}

bool QMainWindowZORV::loadWith(const std::function<void()>& load)
{
    const int tabsBefore = counterTabs();
    m_loadFailureReason.clear();
    try {
        load();
    } catch (const std::exception& error) {
        qCWarning(zorvGuiViewerLog, "%s", error.what());
        m_loadFailureReason = QString::fromUtf8(error.what());
        return false;
    }
    // A volume of no known acquisition type is dropped by the model without
    // a tab; that is a failed load as well.
    return counterTabs() > tabsBefore;
}

// A new request holds the status bar until its own end: the clearing an
// earlier request started would take its text away while it runs (a
// registration processes events).
void QMainWindowZORV::showBusy(const QString& text)
{
    m_timerStatus->stop();
    m_statusElapsed = 0;
    m_progressBar->setValue(0);
    m_progressBar->setMaximum(0);
    m_progressBar->show();
    m_labelStatus->setText(text);
}

void QMainWindowZORV::showLoadFailure(const QString& text)
{
    m_labelStatus->setText(text);
    m_progressBar->show();
    m_progressBar->setMaximum(100);
    m_progressBar->setValue(0);
}

void QMainWindowZORV::finishOpenRequest(bool loaded, const QString& failure)
{
    if (loaded && showLoadWarnings()) {
        // The loader's last progress text would cover them.
        m_timerProgress->stop();
        m_timerStatus->stop();
        return;
    }
    if (loaded || m_loadFailureReason.isEmpty()) {
        if (!loaded) {
            showLoadFailure(failure);
        }
        startStatusClear();
        return;
    }
    m_timerStatus->stop();
    showLoadFailure(failure + QStringLiteral("(") + m_loadFailureReason + QStringLiteral(")"));
}

bool QMainWindowZORV::showLoadWarnings()
{
    const zorvModel::zorvWindow* window = m_model->getWindow(m_model->windowCount() - 1);
    const auto* volume = window ? dynamic_cast<const zorvAcquisition*>(window->acquisition) : nullptr;
    if (!volume || volume->getLoadWarnings().empty()) {
        return false;
    }
    const std::string lines = volume->loadWarningLines();
    std::istringstream each(lines);
    for (std::string line; std::getline(each, line);) {
        qCWarning(zorvGuiViewerLog, "%s", line.c_str());
    }
    m_labelStatus->setText(QString::fromUtf8(lines.c_str()).trimmed().replace(QLatin1Char('\n'), QLatin1Char(' ')));
    m_progressBar->setMaximum(100);
    m_progressBar->setValue(100);
    m_progressBar->show();
    return true;
}

void QMainWindowZORV::startStatusClear()
{
    m_timerStatus->start(1000);
}

// A window past the bottom of the screen hides the transfer-function strip,
// the player and the status bar, where load failures are explained. The
// window manager frames the window only once it is shown: until then there
// is no frame to count.
void QMainWindowZORV::fitIntoScreen()
{
    const QRect available = QApplication::desktop()->availableGeometry(this);
    const QRect frame = frameGeometry();
    const QSize decoration = frame.size() - size();
    const QSize room = available.size() - decoration;
    if (size().width() <= room.width() && size().height() <= room.height() && available.contains(frame)) {
        return;
    }
    resize(size().boundedTo(room));
    // A window's position is its frame's.
    const QSize framed = size() + decoration;
    move(std::clamp(frame.x(), available.left(), std::max(available.left(), available.right() + 1 - framed.width())),
         std::clamp(frame.y(), available.top(), std::max(available.top(), available.bottom() + 1 - framed.height())));
}

// A frame is fitted once: a window the user moves or resizes afterwards
// stays as the user left it.
bool QMainWindowZORV::event(QEvent* event)
{
    const bool handled = QMainWindow::event(event);
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::WindowActivate:
        fitNewFrame();
        break;
    default:
        break;
    }
    return handled;
}

// The window manager frames the window some time after it is shown. Where
// the window keeps its place in the frame, Qt sends no event for it, and the
// frame would be fitted only at the next move, resize or activation: at the
// end of a registration, say, when the progress dialog goes, moving the
// whole window under the user's eyes. Qt reads the new frame once this
// event is handled.
bool QMainWindowZORV::nativeEvent(const QByteArray& eventType, void* message, long* result)
{
    if (eventType == "xcb_generic_event_t") {
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) == XCB_REPARENT_NOTIFY &&
            reinterpret_cast<const xcb_reparent_notify_event_t*>(event)->window == winId()) {
            QMetaObject::invokeMethod(this, &QMainWindowZORV::fitNewFrame, Qt::QueuedConnection);
        }
    }
    return QMainWindow::nativeEvent(eventType, message, result);
}

void QMainWindowZORV::fitNewFrame()
{
    const QRect inner = geometry();
    const QRect outer = frameGeometry();
    const QMargins frame(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                         outer.bottom() - inner.bottom());
    if (frame != m_fittedFrame) {
        m_fittedFrame = frame;
        fitIntoScreen();
    }
}

bool QMainWindowZORV::refuseThirdStudy()
{
    if (m_widgets3D.size() < kStudyLimit) {
        return false;
    }
    m_dialogs->information(this, tr("Information"),
                           tr("This version only supports simultaneous studies of two modalities.\n Before "
                              "loading other modalities, you should save your current data \n  and remove the "
                              "loaded volumes by clicking on \n  the button <Reset>."));
    return true;
}

void QMainWindowZORV::on_actionOpen_File_triggered()
{
    if (refuseThirdStudy()) {
        return;
    }
    if (counterTabs() == 0) {
        m_dialogs->information(
            this, tr("Information"),
            tr("If registering of two volumes is required in the study,\n  please load the reference volume first; "
               "then the floating volume.\n After the registration the space of the reference volume is adopted. "
               "\nIf you intend to perform curvilinear reformatting in your study, \n we recommend to load "
               "anatomic volume as the reference volume."));
    }
    showBusy(tr("loading File "));
    openFile(m_dialogs->getOpenFileName(this, tr("Open File"), QDir::currentPath()));
}

void QMainWindowZORV::openFile(const QString& path)
{
    m_loadFailureReason.clear();
    bool loaded = false;
    // A NIfTI file names no modality: the user says which it is shown as.
    const bool nifti = !path.isEmpty() && zorvFileFormat::of(path.toUtf8().toStdString()).kind == zorvFileFormat::NIFTI;
    const QString modality = nifti ? m_dialogs->chooseModality(this, path) : QString();
    if (!path.isEmpty() && !(nifti && modality.isNull())) {
        m_labelStatus->setText(tr("Loading file: ") + path);
        m_progressBar->setMaximum(100);
        m_progressBar->show();
        loaded = loadVolume(path, modality);
        if (loaded) {
            m_progressBar->setValue(100);
        }
    }
    finishOpenRequest(loaded, tr("The file was not loaded "));
}

void QMainWindowZORV::on_actionOpen_Files_triggered()
{
    if (refuseThirdStudy()) {
        return;
    }
    showBusy(tr("loading Directory "));
    openDirectory(m_dialogs->getExistingDirectory(this, tr("Open Directory"), QDir::currentPath()));
}

void QMainWindowZORV::openDirectory(const QString& directory)
{
    m_loadFailureReason.clear();
    const bool loaded = !directory.isEmpty() && loadDirectory(directory);
    finishOpenRequest(loaded, tr("The directory was not loaded "));
}

bool QMainWindowZORV::loadDirectory(const QString& directory)
{
    m_progressRequestDone = false;
    m_timerProgress->start(100);
    // A long load shows a dialog from which it can be cancelled.
    QProgressDialog dialog(tr("Loading the directory..."), tr("Cancel"), 0, 100, this,
                           Qt::WindowTitleHint | Qt::WindowSystemMenuHint);
    dialog.setWindowTitle(QStringLiteral("ZORV"));
    dialog.setWindowModality(Qt::WindowModal);
    LoadProgressDialogUpdater listener(&dialog, zorvControl::loadProgress());
    zorvLoadProgress::listen(&listener);
    const bool loaded = loadChosenSeries(directory);
    zorvLoadProgress::listen(&zorvControl::loadProgress());
    m_progressRequestDone = true;
    if (loaded) {
        m_labelStatus->setText(tr("loading Directory: ") + directory);
    } else {
        // The loader's last progress text would read as success.
        m_timerProgress->stop();
    }
    return loaded;
}

// The folder's headers are read once: the chooser shows what that reading
// found, and each series chosen loads from it.
bool QMainWindowZORV::loadChosenSeries(const QString& directory)
{
    std::shared_ptr<const zorvSeriesListing> listing;
    try {
        listing = zorvAcquisitionFactory::listSeries(directory.toUtf8().toStdString());
    } catch (const std::exception& error) {
        qCWarning(zorvGuiViewerLog, "%s", error.what());
        m_loadFailureReason = QString::fromUtf8(error.what());
        return false;
    }
    std::vector<std::size_t> chosen{listing->chosen()};
    if (listing->series().size() > 1) {
        chosen = m_dialogs->chooseSeries(this, *listing);
    }
    bool loaded = false;
    QStringList failures;
    for (std::size_t index : chosen) {
        if (loaded && refuseThirdStudy()) {
            break;
        }
        if (loaded) {
            showLoadWarnings();
        }
        if (loadWith([&] { m_model->createNewWindow(listing, index); })) {
            loaded = true;
        } else if (!m_loadFailureReason.isEmpty()) {
            failures << m_loadFailureReason;
        }
    }
    // Where some of the chosen series loaded, the others' reasons would be
    // lost with the status bar's text.
    if (loaded && !failures.isEmpty()) {
        m_dialogs->information(this, tr("Information"),
                               tr("Some of the chosen series were not loaded:\n") + failures.join(QLatin1Char('\n')));
    }
    return loaded;
}

// The advice on the loading order goes with the Open File dialog: whoever
// names the paths has chosen the order already.
void QMainWindowZORV::openPaths(const QStringList& paths)
{
    QStringList kept;
    for (const QString& path : paths) {
        if (refuseThirdStudy()) {
            break;
        }
        const int tabsBefore = counterTabs();
        if (QFileInfo(path).isDir()) {
            showBusy(tr("loading Directory "));
            openDirectory(path);
        } else {
            showBusy(tr("loading File "));
            openFile(path);
        }
        // A failure or warnings stop the clearing of the bar.
        if (!m_timerStatus->isActive() || counterTabs() == tabsBefore) {
            kept << m_labelStatus->text();
        }
    }
    // A later path's text would take an earlier failure away.
    const QString whole = kept.join(QLatin1Char(' '));
    if (!kept.isEmpty() && m_labelStatus->text() != whole) {
        m_timerStatus->stop();
        m_timerProgress->stop();
        m_labelStatus->setText(whole);
    }
}

void QMainWindowZORV::progressStatusForced()
{
    // During a registration the bar follows the run; what the loader left
    // belongs to the last load.
    const bool registering = m_registrationProgress != nullptr;
    m_labelStatus->setText(registering ? tr("Registering") : QString::fromUtf8(zorvControl::m_progressLabel.c_str()));
    m_progressBar->setMaximum(100);
    m_progressBar->show();
    const int percent = registering ? std::clamp(static_cast<int>(m_registrationProgress->progress), 0, 100)
                                    : static_cast<int>(zorvControl::m_progressFactor * 100);
    m_progressBar->setValue(percent);
    // The loader's fraction reaches 1 only for a directory holding a single
    // series; once the request is over nothing moves it any more.
    if (percent == 100 || m_progressRequestDone) {
        m_timerProgress->stop();
    }
}

void QMainWindowZORV::cleanStatusBar()
{
    m_statusElapsed += m_timerStatus->interval();
    if (m_statusElapsed == m_statusClearSeconds * 1000) {
        m_timerStatus->stop();
        m_labelStatus->setText(QString());
        m_progressBar->hide();
        m_progressBar->setValue(0);
        m_progressBar->setMaximum(0);
        m_statusElapsed = 0;
    }
}

void QMainWindowZORV::showWholeStatus(const QString& text)
{
    m_dialogs->information(this, tr("Information"), text);
}

// --- tool controls ----------------------------------------------------------

void QMainWindowZORV::enableComponents(int n)
{
    const bool enable = n != 0;
    // Packed by hand, in the form's order.
    // clang-format off
    QWidget* const controls[] = {
        ui->m_pushButtonBack, ui->m_pushButtonFirst, ui->m_pushButtonLast, ui->m_pushButtonNext,
        ui->m_pushButtonPause, ui->m_pushButtonPlay, ui->m_pushButtonPrint, ui->m_pushButtonSavePreferences,
        ui->m_pushButtonSaveImage, ui->m_radioButtonMouseRotation2D, ui->m_radioButtonMouseScale2D,
        ui->m_radioButtonMouseMove2D, ui->m_pushButtonResetMouseTools2D, ui->m_radioButtonMouseRotation3D,
        ui->m_radioButtonMouseScale3D, ui->m_radioButtonMouseMove3D, ui->m_pushButtonResetMouseTools3D,
        ui->m_sliderClipXLeft, ui->m_sliderClipXRight, ui->m_sliderClipYBottom, ui->m_sliderClipYTop,
        ui->m_sliderClipZBack, ui->m_sliderClipZFront, ui->m_spinBoxXLeftClipping, ui->m_spinBoxXRightClipping,
        ui->m_spinBoxYBottomClipping, ui->m_spinBoxYTopClipping, ui->m_spinBoxZBackClipping,
        ui->m_spinBoxZFrontClipping, ui->m_sliderAxialSlice, ui->m_sliderCoronalSlice, ui->m_sliderSagitalSlice,
        ui->m_pushButtonResetSlices, ui->m_spinBoxAxialSlice, ui->m_spinBoxCoronalSlice, ui->m_spinBoxSagitalSlice,
        ui->m_checkBoxSynchronizeWithClipping, ui->m_radioButtonRadiological, ui->m_radioButtonNeurological,
        ui->m_checkBoxEnableThreshold, ui->m_checkBoxCursor, ui->m_radioButtonMouseRotationPlane2D,
        ui->m_radioButtonMouseMovePlane2D,
    };
    // clang-format on
    for (QWidget* control : controls) {
        control->setEnabled(enable);
    }
    ui->m_radioButtonMouseRotation3D->setChecked(true);
    ui->m_pushButtonRegister->setEnabled(true);
    ui->m_pushButtonLoadRegister->setEnabled(true);
    ui->m_pushButtonSaveRegister->setEnabled(true);
    ui->actionSave_Volume_as_NIfTI->setEnabled(enable);
}

void QMainWindowZORV::on_m_tabWidget_reg_currentChanged(int index)
{
    // The tab's controls are set one after the other, each repainting its
    // view: every view of the new tab draws one frame as they are all set,
    // the slice views first, which draw fastest.
    const std::array<QWidgetOpenGL*, 4> views = currentTabViews();
    QWidgetOpenGL::RepaintHold hold({views[1], views[2], views[3]});
    const bool registration = index >= 0 && ui->m_tabWidget_reg->tabText(index) == QLatin1String(kRegistrationTitle);
    ui->m_checkBoxEnableThreshold->setEnabled(!registration);
    ui->m_horizontalSliderBlender->setEnabled(registration);
    ui->m_spinBoxBlender->setEnabled(registration);

    const bool surfaces = !zorvControl::meshes.empty();
    if (ui->m_tabWidget_reg->currentIndex() == 0) {
        ui->m_buttomPaint->setEnabled(true);
        if (!surfaces) {
            ui->m_buttomZip->setEnabled(false);
            ui->m_sliderDepthCR->setEnabled(false);
        } else {
            if (zorvControl::m_status_paint) {
                ui->m_buttomZip->setEnabled(true);
            }
            ui->m_sliderDepthCR->setEnabled(true);
            ui->m_buttomReset->setEnabled(true);
        }
    } else {
        ui->m_buttomPaint->setEnabled(false);
        ui->m_buttomCrop->setEnabled(false);
        ui->m_buttomZip->setEnabled(false);
        ui->m_sliderDepthCR->setEnabled(surfaces);
        ui->m_buttomReset->setEnabled(surfaces);
    }

    updateValuesComponents(index);
    updateWindowsInCurrentTab();

    if (index != zorvControl::m_tabCurrent) {
        zorvControl::last_focus_cursor3D = -1;
    }
    zorvControl::m_tabCurrent = index;
}

void QMainWindowZORV::on_m_pushButton_FT_clicked()
{
    const int current = ui->m_tabWidget_reg->currentIndex();
    if (current < 0 || currentTabIsRegistration() || current >= static_cast<int>(m_menusTransferFunction.size())) {
        return;
    }
    QPushButton* button = ui->m_pushButton_FT;
    const int width = button->width();
    const QPoint global = button->mapToGlobal(button->pos());
    const int centre = global.x() + width / 2;
    QMenu* popup = m_menusTransferFunction[current];
    // Kept inside the screen, or the curves' first control points would lie
    // past its edge.
    const QRect screen = QApplication::desktop()->availableGeometry(button);
    QRect geometry(centre - 250, global.y() - 220, 500, 220);
    geometry.moveLeft(std::max(screen.left(), std::min(geometry.left(), screen.right() + 1 - geometry.width())));
    geometry.moveTop(std::max(screen.top(), std::min(geometry.top(), screen.bottom() + 1 - geometry.height())));
    popup->setGeometry(geometry);
    popup->show();
}

void QMainWindowZORV::updateTransferTexture(unsigned char* table)
{
    const int tab = ui->m_tabWidget_reg->currentIndex();
    if (tab < 0 || tab >= static_cast<int>(m_frames.size())) {
        // No study to take it: the table is ours to release.
        delete[] table;
        return;
    }
    zorvTFBuffer* buffer = new zorvTFBuffer(table, kTransferFunctionEntries, zorvTFBuffer::ZORV_TF_FORMAT_RGBA);
    m_model->updateTransferFunctionData(static_cast<short>(m_firstModelWindow + tab), buffer);
    // An edit dragged in the editor: the 3D view follows as it follows a
    // drag in the views.
    if (QGuiApplication::mouseButtons() != Qt::NoButton && currentTabViews()[0]) {
        updateViewsAfterPointer();
        return;
    }
    m_frames[tab]->updateWindow();
}

// --- focus, cursor and the controls' values per tab --------------------------

void QMainWindowZORV::lastFocusWidget(int view)
{
    m_focusedView = view;
    zorvControl::m_lastFocus = view;
    if (view != 0) {
        zorvControl::last_focus_cursor3D = view;
    }
    if (view < 0 || view > 3) {
        return;
    }
    const std::array<QWidgetOpenGL*, 4> views = currentTabViews();
    for (int i = 0; i < 4; ++i) {
        if (views[i] && views[i]->parentWidget()) {
            views[i]->parentWidget()->setStyleSheet(QString::fromLatin1(i == view ? kFocusedStyle : kPlainStyle));
        }
    }
}

void QMainWindowZORV::updateCursorScreen()
{
    updateViewsAfterPointer();
}

// The slice views draw as the pointer event ends, together; the 3D view,
// many times slower to draw, after it, at the next round of events: the
// slice views follow the pointer at their own pace rather than wait for it,
// and each of its frames shows the latest state, the moves that came while
// it drew merged into the next.
void QMainWindowZORV::updateViewsAfterPointer()
{
    const std::array<QWidgetOpenGL*, 4> views = currentTabViews();
    if (views[0]) {
        views[0]->updateAfterInput();
    }
    for (int i = 1; i < 4; ++i) {
        if (views[i]) {
            views[i]->updateGL();
        }
    }
}

// The slices the views drew, once a pointer event's frames are drawn.
void QMainWindowZORV::updateValueSliderfromCursor2D()
{
    QWidgetOpenGL::afterRepaints([this] {
        const bool following = m_slicesFromViews;
        m_slicesFromViews = true;
        ui->m_sliderAxialSlice->setValue(zorvControl::m_slice[0]);
        ui->m_sliderSagitalSlice->setValue(zorvControl::m_slice[1]);
        ui->m_sliderCoronalSlice->setValue(zorvControl::m_slice[2]);
        m_slicesFromViews = following;
    });
}

void QMainWindowZORV::setUpReformattingDepth(const zorvAcquisition* volume)
{
    const double meanSpacing =
        (volume->getPixelSpacing(0) + volume->getPixelSpacing(1) + volume->getPixelSpacing(2)) / 3.0;
    zorvControl::displace_offset = static_cast<float>(meanSpacing) * 0.5f;
    const double a = volume->getDimensions(2) * volume->getPixelSpacing(2) / 3.0;
    const float cap = 250.0f * zorvControl::displace_offset;
    zorvControl::max_depth_CR = a > cap ? cap : static_cast<float>(a);
    float limit = 0.0f;
    if (zorvControl::max_depth_CR > 55.0f) {
        zorvControl::max_depth_CR = 55.0f;
        limit = 55.0f;
    } else {
        limit = std::trunc(zorvControl::max_depth_CR);
    }
    ui->m_sliderDepthCR->setValue(0);
    ui->m_sliderDepthCR->setMinimum(0);
    ui->m_sliderDepthCR->setMaximum(static_cast<int>(limit / zorvControl::displace_offset));
}

void QMainWindowZORV::InitialValuesComponents()
{
    const zorvAcquisition* volume = currentVolume();
    if (!volume) {
        return;
    }
    const int dx = volume->getDimensions(0);
    const int dy = volume->getDimensions(1);
    const int dz = volume->getDimensions(2);
    const int umax = volume->getUmax();

    setSliderRange(ui->m_sliderClipXLeft, dx, 1, dx / 10, 1);
    setSliderRange(ui->m_sliderClipXRight, dx, 1, dx / 10, dx);
    setSliderRange(ui->m_sliderClipYBottom, dy, 1, dy / 10, 1);
    setSliderRange(ui->m_sliderClipYTop, dy, 1, dy / 10, dy);
    setSliderRange(ui->m_sliderClipZBack, dz, 1, dz / 10, 1);
    setSliderRange(ui->m_sliderClipZFront, dz, 1, dz / 10, dz);
    setSpinRange(ui->m_spinBoxXLeftClipping, dx, 1, 1);
    setSpinRange(ui->m_spinBoxXRightClipping, dx, 1, dx);
    setSpinRange(ui->m_spinBoxYBottomClipping, dy, 1, 1);
    setSpinRange(ui->m_spinBoxYTopClipping, dy, 1, dy);
    setSpinRange(ui->m_spinBoxZBackClipping, dz, 1, 1);
    setSpinRange(ui->m_spinBoxZFrontClipping, dz, 1, dz);

    setSliderRange(ui->m_sliderAxialSlice, dz, 1, ui->m_sliderAxialSlice->pageStep(), dz / 2);
    setSpinRange(ui->m_spinBoxAxialSlice, dz, 1, dz / 2);
    setSliderRange(ui->m_sliderCoronalSlice, dy, 1, ui->m_sliderCoronalSlice->pageStep(), dy / 2);
    setSpinRange(ui->m_spinBoxCoronalSlice, dy, 1, dy / 2);
    setSliderRange(ui->m_sliderSagitalSlice, dx, 1, ui->m_sliderSagitalSlice->pageStep(), dx / 2);
    setSpinRange(ui->m_spinBoxSagitalSlice, dx, 1, dx / 2);

    ui->m_horizontalSliderThreshold->setMinimum(0);
    ui->m_horizontalSliderThreshold->setMaximum(umax);
    ui->m_horizontalSliderThreshold->setSliderPosition(0);
    ui->m_horizontalSliderThreshold->setValue(0);
    ui->m_spinBoxThreshold->setMinimum(0);
    ui->m_spinBoxThreshold->setMaximum(umax);
    ui->m_spinBoxThreshold->setValue(0);

    ui->m_checkBoxEnableThreshold->setChecked(false);
    ui->m_checkBoxSynchronizeWithClipping->setChecked(false);

    if (currentTabIndexMod() == 0) {
        setUpReformattingDepth(volume);
    }
}

void QMainWindowZORV::readRegisteredState(int index, const zorvAcquisition* volume, ClippingData* clip,
                                          SliceData* slices)
{
    const int dx = volume->getDimensions(0);
    const int dy = volume->getDimensions(1);
    const int dz = volume->getDimensions(2);
    const bool floating = zorvControl::isCoregisteredFloatingVolume(currentIdMod());

    QWidget* const linked[] = {
        ui->m_sliderAxialSlice,     ui->m_sliderCoronalSlice,    ui->m_sliderSagitalSlice,
        ui->m_sliderClipXLeft,      ui->m_sliderClipXRight,      ui->m_sliderClipYBottom,
        ui->m_sliderClipYTop,       ui->m_sliderClipZBack,       ui->m_sliderClipZFront,
        ui->m_spinBoxXLeftClipping, ui->m_spinBoxXRightClipping, ui->m_spinBoxYBottomClipping,
        ui->m_spinBoxYTopClipping,  ui->m_spinBoxZBackClipping,  ui->m_spinBoxZFrontClipping,
    };
    for (QWidget* control : linked) {
        control->setEnabled(!floating);
    }
    slices->synchronize = ui->m_checkBoxSynchronizeWithClipping->isChecked();

    vmath::Vector3<float> minimum = zorvControl::m_clipping_min;
    vmath::Vector3<float> maximum = zorvControl::m_clipping_max;
    if (!floating) {
        slices->axial = zorvControl::m_reg_z_axis_slice;
        slices->coronal = zorvControl::m_reg_y_axis_slice;
        slices->sagittal = zorvControl::m_reg_x_axis_slice;
    } else {
        const vmath::Vector4<float> point(zorvControl::m_reg_x_axis_slice_tex, zorvControl::m_reg_y_axis_slice_tex,
                                          zorvControl::m_reg_z_axis_slice_tex, 1.0f);
        const vmath::Vector4<float> mapped = zorvControl::m_new_registrationMatrix2D * point;
        vmath::Vector3<float> tex(mapped.x, mapped.y, mapped.z);
        if (mapped.w != 0.0f && mapped.w != 1.0f) {
            tex = tex * (1.0f / mapped.w);
        }
        zorvControl::m_slice_tex_float = tex;
        slices->axial = sliceAt(tex.z, dz);
        slices->coronal = sliceAt(tex.y, dy);
        slices->sagittal = sliceAt(tex.x, dx);
        minimum = zorvControl::m_clipping_min_float;
        maximum = zorvControl::m_clipping_max_float;
    }
    clip->XLeft = clipPositionAt(minimum.x, dx);
    clip->XRight = clipPositionAt(maximum.x, dx);
    clip->YBottom = clipPositionAt(minimum.y, dy);
    clip->YTop = clipPositionAt(maximum.y, dy);
    clip->ZBack = clipPositionAt(maximum.z, dz);
    clip->ZFront = clipPositionAt(minimum.z, dz);
    *m_clippingData[index] = *clip;
    *m_sliceData[index] = *slices;
}

void QMainWindowZORV::setClippingControls(const zorvAcquisition* volume, const ClippingData& clip)
{
    const int dx = volume->getDimensions(0);
    const int dy = volume->getDimensions(1);
    const int dz = volume->getDimensions(2);
    struct Control {
        ClipBound bound;
        int dimension;
        int position;
    };
    const Control controls[] = {
        {XLeft, dx, clip.XLeft}, {XRight, dx, clip.XRight}, {YBottom, dy, clip.YBottom},
        {YTop, dy, clip.YTop},   {ZBack, dz, clip.ZBack},   {ZFront, dz, clip.ZFront},
    };
    for (const Control& c : controls) {
        QSlider* slider = clipControl(c.bound).slider;
        slider->setMaximum(c.dimension);
        slider->setMinimum(1);
        slider->setPageStep(c.dimension / 10);
    }
    for (const Control& c : controls) {
        QSpinBox* spin = clipControl(c.bound).spin;
        spin->setMaximum(c.dimension);
        spin->setMinimum(1);
    }
    for (const Control& c : controls) {
        const ClipControl control = clipControl(c.bound);
        setSliderPositionAndValue(control.slider, c.position);
        control.spin->setValue(c.position);
    }
    // Called even when no value changed, so the tab's 3D view gets its box.
    for (const Control& c : controls) {
        clipSliderStep(c.bound, c.position);
    }
}

void QMainWindowZORV::setSliceControls(const zorvAcquisition* volume, const SliceData& slices)
{
    struct Control {
        SliceAxis axis;
        int dimension;
        int position;
    };
    const Control controls[] = {
        {Axial, volume->getDimensions(2), slices.axial},
        {Coronal, volume->getDimensions(1), slices.coronal},
        {Sagittal, volume->getDimensions(0), slices.sagittal},
    };
    for (const Control& c : controls) {
        const SliceControl control = sliceControl(c.axis);
        control.slider->setMaximum(c.dimension);
        control.slider->setMinimum(1);
        control.spin->setMaximum(c.dimension);
        control.spin->setMinimum(1);
    }
    for (const Control& c : controls) {
        setSliderPositionAndValue(sliceControl(c.axis).slider, c.position);
    }
    for (const Control& c : controls) {
        sliceStep(c.axis, c.position);
    }
}

void QMainWindowZORV::updateValuesComponents(int index)
{
    if (index < 0 || index >= m_clippingData.size()) {
        return;
    }
    const bool registration = ui->m_tabWidget_reg->tabText(index) == QLatin1String(kRegistrationTitle);
    const zorvAcquisition* volume = currentVolume();
    if (!volume) {
        return;
    }
    if (registration) {
        m_thresholdData[index]->value = 0;
        m_thresholdData[index]->enabled = false;
    }
    ClippingData clip = *m_clippingData[index];
    SliceData slices = *m_sliceData[index];
    const ThresholdData threshold = *m_thresholdData[index];

    if (zorvControl::m_coregister_ok) {
        readRegisteredState(index, volume, &clip, &slices);
    }
    if (zorvControl::m_stateClipPlane) {
        qCDebug(zorvGuiViewerLog, "zorvControl::m_stateClipPlane: 1");
        slices.synchronize = false;
        m_sliceData[index]->synchronize = false;
        ui->m_checkBoxSynchronizeWithClipping->setEnabled(false);
    }
    ui->m_checkBoxSynchronizeWithClipping->setChecked(slices.synchronize);

    setClippingControls(volume, clip);
    zorvControl::m_synchronize2D3DClip = slices.synchronize;
    if (zorvControl::m_stateClipPlane) {
        resetClipping();
    }
    setSliceControls(volume, slices);

    ui->m_horizontalSliderThreshold->setMinimum(0);
    ui->m_horizontalSliderThreshold->setMaximum(volume->getUmax());
    ui->m_checkBoxEnableThreshold->setChecked(threshold.enabled);
    ui->m_horizontalSliderThreshold->setValue(threshold.value);
    ui->m_spinBoxThreshold->setMinimum(0);
    ui->m_spinBoxThreshold->setMaximum(volume->getUmax());
    ui->m_spinBoxThreshold->setValue(threshold.value);
    on_m_checkBoxEnableThreshold_stateChanged(threshold.enabled ? 1 : 0);
}

// --- the study tab ----------------------------------------------------------

void QMainWindowZORV::createStudyViews(const std::vector<zorvAbstractRender*>& renderers)
{
    m_widgets3D.append(new QWidgetOpenGL3D(renderers[0], m_format, this, m_context, Qt::WindowFlags()));
    m_widgetsAxial.append(new QWidgetOpenGL2D(renderers[3], m_format, this, m_context, Qt::WindowFlags()));
    m_widgetsSagittal.append(new QWidgetOpenGL2D(renderers[1], m_format, this, m_context, Qt::WindowFlags()));
    m_widgetsCoronal.append(new QWidgetOpenGL2D(renderers[2], m_format, this, m_context, Qt::WindowFlags()));
    m_clippingData.append(new ClippingData{});
    m_thresholdData.append(new ThresholdData{});
    m_sliceData.append(new SliceData{});
}

void QMainWindowZORV::createStudyPage(int tab, int study, zorvAbstractRender* renderer3D)
{
    QWidget* page = new QWidget();
    m_tabPages.append(page);
    QGridLayout* pageLayout = new QGridLayout(page);

    QFrameContentWindow* frame = new QFrameContentWindow(page);
    m_frames.push_back(frame);
    frame->addWidgetOpenGL(m_widgets3D[study]);
    frame->addWidgetOpenGL(m_widgetsAxial[study]);
    frame->addWidgetOpenGL(m_widgetsSagittal[study]);
    frame->addWidgetOpenGL(m_widgetsCoronal[study]);
    pageLayout->addWidget(frame);

    const QString title = QString::fromUtf8(renderer3D->getAcquisition()->modality.c_str());
    ui->m_tabWidget_reg->addTab(page, title);
    ui->m_tabWidget_reg->addCheckBoxIntoTab(page, true);
    ui->m_tabWidget_reg->setCurrentIndex(tab);
}

void QMainWindowZORV::connectStudyControls(int study)
{
    QWidgetOpenGL3D* view3D = m_widgets3D[study];
    QWidgetOpenGL2D* const slices[] = {m_widgetsAxial[study], m_widgetsSagittal[study], m_widgetsCoronal[study]};

    connect(m_groupMouseTools3D, SIGNAL(buttonClicked(int)), view3D, SLOT(setIdButtomMenuMouseTools(int)));
    for (QWidgetOpenGL2D* view : slices) {
        connect(m_groupOrientation, SIGNAL(buttonClicked(int)), view, SLOT(setVoxelOrder(int)));
    }
    for (QWidgetOpenGL2D* view : slices) {
        connect(ui->m_checkBoxCursor, SIGNAL(toggled(bool)), view, SLOT(setMouseState(bool)));
    }
}

void QMainWindowZORV::createTransferFunctionPopup(int study)
{
    QMenu* popup = new QMenu(this);
    m_menusTransferFunction.push_back(popup);

    QVBoxLayout* layout = new QVBoxLayout();
    GradientEditor* editor = new GradientEditor(popup);
    m_gradientEditors.push_back(editor);
    editor->setObjectName(QStringLiteral("gradiente_") + QString::number(study));
    layout->addWidget(editor);
    editor->setMinimumWidth(380);

    QFrame* buttons = new QFrame(popup);
    buttons->adjustSize();
    QHBoxLayout* row = new QHBoxLayout(buttons);
    row->setSpacing(6);
    row->setContentsMargins(0, 0, 0, 0);
    QPushButton* save = new QPushButton(tr("Save TF"), buttons);
    QPushButton* load = new QPushButton(tr("Load TF"), buttons);
    row->addWidget(save);
    row->addWidget(load);
    layout->addWidget(buttons);
    popup->setLayout(layout);

    connect(editor, SIGNAL(transferFunctionChanged(unsigned char*)), this, SLOT(updateTransferTexture(unsigned char*)));

    QFileDialog* openDialog = new QFileDialog(this, tr("Abrir Arquivo TransferFunction"), QString(),
                                              QStringLiteral("Transferfunctions *.tff"));
    openDialog->setFileMode(QFileDialog::ExistingFile);
    openDialog->setAcceptMode(QFileDialog::AcceptOpen);
    QFileDialog* saveDialog = new QFileDialog(this, tr("Salvar Arquivo TransferFunction"), QString(),
                                              QStringLiteral("Transferfunctions *.tff"));
    saveDialog->setFileMode(QFileDialog::AnyFile);
    saveDialog->setAcceptMode(QFileDialog::AcceptSave);

    connect(load, SIGNAL(clicked()), openDialog, SLOT(show()));
    connect(openDialog, SIGNAL(fileSelected(QString)), editor, SLOT(loadFromFile(QString)));
    connect(save, SIGNAL(clicked()), saveDialog, SLOT(show()));
    connect(saveDialog, SIGNAL(fileSelected(QString)), editor, SLOT(saveToFile(QString)));

    editor->loadFromFile(QStringLiteral(":/dicom_rmi"));
}

void QMainWindowZORV::createNewTabWidget(std::vector<zorvAbstractRender*> renderers)
{
    const int tab = counterTabs();
    const int study = studyTabCount();
    std::array<QWidgetOpenGLSlice*, 3> newSlices = {nullptr, nullptr, nullptr};
    if (renderers.size() == 4 && renderers[0] && renderers[0]->getType() == 1) {
        createStudyViews(renderers);
        createStudyPage(tab, study, renderers[0]);
        InitialValuesComponents();
        connectStudyControls(study);
        createTransferFunctionPopup(study);

        QWidgetOpenGL3D* view3D = m_widgets3D[study];
        connect(ui->m_comboBoxFBOSize, SIGNAL(activated(int)), view3D, SLOT(setFBOSize(int)));
        connect(ui->m_comboBoxSteps, SIGNAL(currentIndexChanged(int)), view3D, SLOT(setSteps(int)));
        QSlider* const clipSliders[] = {ui->m_sliderClipXLeft, ui->m_sliderClipXRight, ui->m_sliderClipYBottom,
                                        ui->m_sliderClipYTop,  ui->m_sliderClipZBack,  ui->m_sliderClipZFront};
        for (QSlider* slider : clipSliders) {
            connect(slider, SIGNAL(sliderPressed()), view3D, SLOT(setFixedLowSteps()));
            connect(slider, SIGNAL(sliderReleased()), view3D, SLOT(unsetFixedLowSteps()));
        }

        if (study == 0) {
            connect(view3D, SIGNAL(releaseMouseOnWidget()), this, SLOT(releaseMousefromWidget()));
            connect(view3D, SIGNAL(reformattingMessage(QString)), this, SLOT(showReformattingMessage(QString)));
        }
        QWidgetOpenGL2D* const slices[] = {m_widgetsAxial[study], m_widgetsSagittal[study], m_widgetsCoronal[study]};
        connect(view3D, SIGNAL(lastFocus(int)), this, SLOT(lastFocusWidget(int)));
        for (QWidgetOpenGL2D* view : slices) {
            connect(view, SIGNAL(lastFocus(int)), this, SLOT(lastFocusWidget(int)));
        }
        for (QWidgetOpenGL2D* view : slices) {
            connect(view, SIGNAL(updateCursor()), this, SLOT(updateCursorScreen()));
        }
        for (QWidgetOpenGL2D* view : slices) {
            connect(view, SIGNAL(updateCursor()), this, SLOT(updateValueSliderfromCursor2D()));
        }
        newSlices = {slices[0], slices[1], slices[2]};
    }
    enableComponents(studyTabCount());
    keepCursorWithItsCheckBox(newSlices);
}

// --- registration ------------------------------------------------------------------

bool QMainWindowZORV::stateCurrentRegTab()
{
    return currentTabIsRegistration();
}

int QMainWindowZORV::counterRegister()
{
    return counterTabs() - studyTabCount();
}

int QMainWindowZORV::counterNotRegister()
{
    return studyTabCount();
}

bool QMainWindowZORV::stateCurrentRefMod()
{
    const zorvAcquisition* volume = currentVolume();
    return volume && volume->id == zorvControl::m_ref_volume_id;
}

bool QMainWindowZORV::stateCurrentFloatMod()
{
    const zorvAcquisition* volume = currentVolume();
    return volume && volume->id == zorvControl::m_float_volume_id;
}

int QMainWindowZORV::idTabByIdMod(short id)
{
    if (!zorvControl::m_coregister_ok) {
        return -2;
    }
    for (int study = 0; study < m_widgets3D.size(); ++study) {
        zorvAbstractRender* renderer = m_widgets3D[study]->getRendered();
        if (renderer && renderer->getAcquisition()->id == id) {
            return study;
        }
    }
    return counterTabs();
}

void QMainWindowZORV::registerWindow(int ref_window_index, int float_window_index)
{
    m_model->createRegistrationWindow(m_firstModelWindow + ref_window_index, m_firstModelWindow + float_window_index);
}

void QMainWindowZORV::createRegistrationViews(const std::vector<zorvAbstractRender*>& renderers)
{
    // The model's list runs 3D, sagittal, coronal, axial.
    m_widgetsRegistration3D.append(
        new QWidgetOpenGLRegistration3D(renderers[0], m_format, this, m_context, Qt::WindowFlags()));
    m_widgetsRegistrationAxial.append(
        new QWidgetOpenGLRegistration2D(renderers[3], m_format, this, m_context, Qt::WindowFlags()));
    m_widgetsRegistrationSagittal.append(
        new QWidgetOpenGLRegistration2D(renderers[1], m_format, this, m_context, Qt::WindowFlags()));
    m_widgetsRegistrationCoronal.append(
        new QWidgetOpenGLRegistration2D(renderers[2], m_format, this, m_context, Qt::WindowFlags()));
    m_clippingData.append(new ClippingData{});
    m_thresholdData.append(new ThresholdData{});
    m_sliceData.append(new SliceData{});
}

// The tab is added hidden: the tab bar shows it as it becomes current, once
// the registration has run.
int QMainWindowZORV::createRegistrationPage()
{
    QWidget* page = new QWidget();
    m_tabPages.append(page);
    QGridLayout* pageLayout = new QGridLayout(page);
    QFrameContentWindow* frame = new QFrameContentWindow(page);
    m_frames.push_back(frame);

    QWidgetOpenGLRegistration3D* view3D = m_widgetsRegistration3D.back();
    QWidgetOpenGLRegistration2D* const slices[] = {
        m_widgetsRegistrationAxial.back(), m_widgetsRegistrationSagittal.back(), m_widgetsRegistrationCoronal.back()};
    for (QWidgetOpenGLRegistration2D* slice : slices) {
        view3D->addWidget2D(slice);
    }
    frame->addWidgetOpenGL(view3D);
    for (QWidgetOpenGLRegistration2D* slice : slices) {
        frame->addWidgetOpenGL(slice);
    }
    pageLayout->addWidget(frame);

    // The bar shows the new tab until it is hidden, and the tab widget moves
    // the pages for it meanwhile: the server carries out both moves or
    // neither before anyone looks.
    const QXServerGrab grab;
    const int tab = ui->m_tabWidget_reg->addTab(page, QString::fromLatin1(kRegistrationTitle));
    setTabInBar(tab, false);
    return tab;
}

// The tab widget lays itself out again at once: as it shows or hides a tab
// it places the pages for a tab bar of another height, and would place them
// right only a round of events later, moving every view by two pixels and
// back meanwhile. The server carries out both moves, or neither, before
// anyone looks.
void QMainWindowZORV::setTabInBar(int tab, bool shown)
{
    const QXServerGrab grab;
    ui->m_tabWidget_reg->setTabVisible(tab, shown);
    QEvent layOut(QEvent::LayoutRequest);
    QCoreApplication::sendEvent(ui->m_tabWidget_reg, &layOut);
}

void QMainWindowZORV::connectRegistrationControls()
{
    QWidgetOpenGLRegistration3D* view3D = m_widgetsRegistration3D.back();
    QWidgetOpenGLRegistration2D* const slices[] = {
        m_widgetsRegistrationAxial.back(), m_widgetsRegistrationSagittal.back(), m_widgetsRegistrationCoronal.back()};
    connect(m_groupMouseTools3D, SIGNAL(buttonClicked(int)), view3D, SLOT(setIdButtomMenuMouseTools(int)));
    connect(ui->m_horizontalSliderBlender, SIGNAL(valueChanged(int)), view3D, SLOT(setBlendingFactor(int)));
    for (QWidgetOpenGLRegistration2D* slice : slices) {
        connect(ui->m_horizontalSliderBlender, SIGNAL(valueChanged(int)), slice, SLOT(setBlendingFactor(int)));
    }
    connect(view3D, SIGNAL(lastFocus(int)), this, SLOT(lastFocusWidget(int)));
    for (QWidgetOpenGLRegistration2D* slice : slices) {
        connect(slice, SIGNAL(lastFocus(int)), this, SLOT(lastFocusWidget(int)));
    }
    for (QWidgetOpenGLRegistration2D* slice : slices) {
        connect(m_groupOrientation, SIGNAL(buttonClicked(int)), slice, SLOT(setVoxelOrder(int)));
    }
    for (QWidgetOpenGLRegistration2D* slice : slices) {
        connect(ui->m_checkBoxCursor, SIGNAL(toggled(bool)), slice, SLOT(setMouseState(bool)));
    }
    for (QWidgetOpenGLRegistration2D* slice : slices) {
        connect(slice, SIGNAL(updateCursor()), this, SLOT(updateCursorScreenReg()));
        connect(slice, SIGNAL(updateCursor()), this, SLOT(updateValueSliderfromCursor2D()));
    }
    // The resolution and sampling choices serve the blended view as well.
    connect(ui->m_comboBoxFBOSize, SIGNAL(activated(int)), view3D, SLOT(setFBOSize(int)));
    connect(ui->m_comboBoxSteps, SIGNAL(currentIndexChanged(int)), view3D, SLOT(setSteps(int)));
}

QString QMainWindowZORV::registrationFailure()
{
    const auto* renderer = static_cast<zorvRenderRegistration3D*>(m_widgetsRegistration3D.back()->getRendered());
    return renderer ? QString::fromStdString(renderer->registrationError()) : QString();
}

// The run's progress is over: the bar says why the pair stays unregistered,
// until the next request as a failed load does, or nothing.
void QMainWindowZORV::reportRegistrationFailure(const QString& failure)
{
    m_progressBar->hide();
    if (failure.isEmpty()) {
        m_labelStatus->clear();
        return;
    }
    const QString refusal = tr("The volumes could not be registered: %1.\nThe studies stay unregistered.").arg(failure);
    m_labelStatus->setText(QString(refusal).replace(QLatin1Char('\n'), QLatin1Char(' ')));
    m_dialogs->information(this, tr("Alert"), refusal);
}

void QMainWindowZORV::on_m_pushButtonRegister_clicked()
{
    if (!m_widgetsRegistration3D.isEmpty()) {
        m_dialogs->information(this, tr("Alert"), tr("You can not do more than one register."));
        return;
    }
    if (ui->m_tabWidget_reg->countTabsWithCheck() != 2) {
        m_dialogs->information(this, tr("Alert"), tr("You have to check on 2 tabs to start the Registry."));
        return;
    }
    showBusy(tr("Registering"));
    const int previousTab = currentTab();
    const QList<int> checked = ui->m_tabWidget_reg->listIDTabsWithCheck();
    // The Reg tab shows the pair in the reference's space, from where the
    // reference study stands: its slices, and so the cursor through them.
    const SliceData referenceSlices = *m_sliceData[checked[0]];

    QProgressDialog dialog(tr("Calculating alignment..."), tr("Cancel"), 0, 100, this,
                           Qt::WindowTitleHint | Qt::WindowSystemMenuHint);
    dialog.setWindowTitle(QStringLiteral("ZORV"));
    dialog.setWindowModality(Qt::WindowModal);
    dialog.setMinimumDuration(0);
    // Full, it stays until the Reg tab shows, rather than leave the study tab
    // bare while the tab's views draw their first frames.
    dialog.setAutoReset(false);
    RegistrationProgressDialogUpdater listener(&dialog);
    // Shown, drawn, from the press on, whatever the run's length: the
    // background removal and the engine's first evaluations come before its
    // first report.
    showDrawn(&dialog);

    zorvModel::zorvWindow* window = m_model->createAcqRegistrationWindow(m_firstModelWindow + checked[0],
                                                                         m_firstModelWindow + checked[1], &listener);
    if (!window) {
        zorvControl::forgetCoregistration();
        startStatusClear();
        return;
    }
    const std::vector<zorvAbstractRender*> renderers = window->renderers;

    m_progressRequestDone = false;
    m_registrationProgress = &listener;
    m_timerProgress->start(100);
    qCInfo(zorvGuiViewerLog, "registro");

    createRegistrationViews(renderers);
    // The new views start with the cursor off, which would take it off the
    // study tab's views while they draw under the dialog.
    keepCursorWithItsCheckBox({});
    const int tab = createRegistrationPage();

    // The engine runs here, before the tab shows, the study tab still shown
    // under the dialog, in the 3D view's first GL initialisation: its window
    // is made at the size of the study's 3D view, whose place it takes.
    const std::array<QWidgetOpenGL*, 4> regTab = {m_widgetsRegistration3D.back(), m_widgetsRegistrationAxial.back(),
                                                  m_widgetsRegistrationSagittal.back(),
                                                  m_widgetsRegistrationCoronal.back()};
    if (QWidgetOpenGL* study3D = studyViews()[0]) {
        regTab[0]->createWindowAt(study3D->size());
    }
    m_widgetsRegistration3D.back()->initializeUnshown();
    // The run's last state, once; the listener goes with this request.
    m_progressRequestDone = true;
    progressStatusForced();
    m_registrationProgress = nullptr;
    if (!zorvControl::m_coregister_ok) {
        // A progress dialog still up, or due to show itself, would stand
        // over the refusal and, being modal, block its Ok.
        dialog.reset();
        const QString failure = registrationFailure();
        dropRegistrationTab(previousTab);
        keepCursorWithItsCheckBox({});
        reportRegistrationFailure(failure);
        return;
    }
    // The tab shows and its controls are set one after the other below: its
    // views draw once as they are all set; the dialog goes, leaving its
    // picture, and the views' frames, the 3D view's with the others, and the
    // rest of the tab take its place in one step.
    QWidgetOpenGL::RepaintHold hold(
        {m_widgetsRegistrationAxial.back(), m_widgetsRegistrationSagittal.back(), m_widgetsRegistrationCoronal.back()});
    hold.beforeShowing([this, &dialog, regTab] {
        hideLeavingItsPixels(&dialog, this, regTab);
        dialog.reset();
    });
    // The tab bar takes its new tab before the page shows, so that the views
    // show at their final sizes at once.
    setTabInBar(tab, true);
    ui->m_tabWidget_reg->setCurrentIndex(tab);
    InitialValuesComponents();
    connectRegistrationControls();
    change_slice = true;
    // Before the new views take up the cursor, which they then find in
    // their slices and leave where it is.
    setSliceControls(currentVolume(), referenceSlices);
    keepCursorWithItsCheckBox(
        {m_widgetsRegistrationAxial.back(), m_widgetsRegistrationSagittal.back(), m_widgetsRegistrationCoronal.back()});
    // Every view of the tab, whether a control asked it or not.
    updateWindowsInCurrentTab();
    startStatusClear();
}

// A refused co-registration takes its tab along: nothing may show a blend of
// volumes that were not registered, save it, or keep Register and Load from
// starting afresh.
void QMainWindowZORV::dropRegistrationTab(int previousTab)
{
    ui->m_tabWidget_reg->setCurrentIndex(previousTab);
    QWidget* page = m_tabPages.takeLast();
    ui->m_tabWidget_reg->removeTab(ui->m_tabWidget_reg->indexOf(page));
    m_frames.pop_back();
    m_widgetsRegistration3D.removeLast();
    m_widgetsRegistrationAxial.removeLast();
    m_widgetsRegistrationSagittal.removeLast();
    m_widgetsRegistrationCoronal.removeLast();
    delete m_clippingData.takeLast();
    delete m_thresholdData.takeLast();
    delete m_sliceData.takeLast();
    // The frame and the four views go with their page.
    delete page;
    zorvControl::forgetCoregistration();
}

// Every slice view starts with the cursor off, which turns off the cursor
// all views share; the check box says what it is, for the new views too,
// and with the cursor on the slice tools stay off.
void QMainWindowZORV::keepCursorWithItsCheckBox(const std::array<QWidgetOpenGLSlice*, 3>& newSlices)
{
    const bool cursor = ui->m_checkBoxCursor->isChecked();
    if (cursor) {
        for (QWidgetOpenGLSlice* slice : newSlices) {
            if (slice) {
                slice->setMouseState(true);
            }
        }
        enable2DMouseTools(false);
    }
    zorvControl::m_state_cursor = cursor;
}

bool QMainWindowZORV::registrationSucceeded()
{
    return counterRegister() > 0 && zorvControl::m_coregister_ok;
}

void QMainWindowZORV::on_m_horizontalSliderBlender_valueChanged(int value)
{
    if (QWidgetOpenGLRegistration3D* registration = currentRegistration3D()) {
        registration->setBlendingFactor(value);
    }
}

void QMainWindowZORV::updateCursorScreenReg()
{
    updateViewsAfterPointer();
}

// --- the co-registration matrix file ------------------------------------------------

void QMainWindowZORV::on_m_pushButtonSaveRegister_clicked()
{
    if (saveRegistrationMatrix()) {
        offerRegisteredVolume();
    }
}

const zorvAcquisition* QMainWindowZORV::studyVolumeWithId(short id)
{
    for (QWidgetOpenGL3D* view : m_widgets3D) {
        zorvAbstractRender* renderer = view->getRendered();
        const auto* volume = renderer ? static_cast<const zorvAcquisition*>(renderer->getAcquisition()) : nullptr;
        if (volume && volume->id == id) {
            return volume;
        }
    }
    return nullptr;
}

// The matrix file is read by this viewer alone; the floating volume on the
// reference's grid opens aligned with the reference in any NIfTI viewer.
void QMainWindowZORV::offerRegisteredVolume()
{
    const zorvAcquisition* reference = studyVolumeWithId(zorvControl::m_ref_volume_id);
    const zorvAcquisition* floating = studyVolumeWithId(zorvControl::m_float_volume_id);
    if (!reference || !floating) {
        return;
    }
    const QMessageBox::StandardButton answer =
        m_dialogs->question(this, tr("Registered volume"),
                            tr("Do you also want to save the floating volume resampled on the reference's grid "
                               "as NIfTI?"),
                            QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (answer != QMessageBox::Yes) {
        return;
    }
    const QString fileName = niftiFileName(tr("Save Registered Volume as NIfTI"));
    if (fileName.isEmpty()) {
        return;
    }
    double inverse[4][4];
    for (int k = 0; k < 16; ++k) {
        inverse[k / 4][k % 4] = zorvControl::m_registration_matrix_inv.data[k];
    }
    std::unique_ptr<zorvAcquisition> registered;
    try {
        registered = zorvRegisteredVolume::resample(*reference, *floating, inverse);
    } catch (const std::exception& error) {
        m_dialogs->information(this, tr("Alert"),
                               tr("The volume was not saved (%1)").arg(QString::fromUtf8(error.what())));
        return;
    }
    writeNifti(*registered, fileName);
}

bool QMainWindowZORV::saveRegistrationMatrix()
{
    // Without a co-registration zorvControl holds the identity: a file of it
    // would later "register" the studies.
    if (!registrationSucceeded()) {
        m_dialogs->information(this, tr("Alert"), tr("You need to have a registry done."));
        return false;
    }
    const QString fileName = m_dialogs->getSaveFileName(this, QString(), QString(), QStringLiteral("(*.txt)"));
    if (fileName.isEmpty()) {
        m_dialogs->information(this, tr("Alert"), tr("The file was not loaded."));
        return false;
    }
    zorvCoregistrationFile::Contents contents{};
    std::copy(&zorvControl::m_registration_matrix.data[0], &zorvControl::m_registration_matrix.data[0] + 16,
              contents.matrix.begin());
    contents.thresholdReference = zorvControl::threshold_noise_ref;
    contents.thresholdFloating = zorvControl::threshold_noise_float;
    if (!zorvCoregistrationFile::save(fileName.toUtf8().toStdString(), contents)) {
        m_dialogs->information(this, tr("Alert"), tr("The file could not be written."));
        return false;
    }
    return true;
}

namespace {

QString refusal(zorvCoregistrationFile::Status status)
{
    using Status = zorvCoregistrationFile::Status;
    switch (status) {
    case Status::NotOpen:
        return QObject::tr("The file is not open.");
    case Status::Empty:
        return QObject::tr("The file is empty.");
    case Status::Unusable:
        return QObject::tr("The matrix of the file can not be adopted: its last row must be 0 0 0 1, and it must "
                           "have an inverse.");
    case Status::ThresholdOutOfRange:
        return QObject::tr("A threshold of the file lies outside the values of its volume.");
    case Status::Malformed:
    case Status::Ok:
        break;
    }
    return QObject::tr("The file does not hold a co-registering matrix and two thresholds.");
}

int equalisationEntries(zorvAbstractRender* renderer)
{
    const auto* volume = renderer ? static_cast<const zorvAcquisition*>(renderer->getAcquisition()) : nullptr;
    return volume ? volume->equalizationMapSize : 0;
}

} // namespace

void QMainWindowZORV::on_m_pushButtonLoadRegister_clicked()
{
    if (ui->m_tabWidget_reg->countTabsWithCheck() != 2) {
        m_dialogs->information(this, tr("Alert"), tr("You have to check on 2 tabs to load the Registry."));
        return;
    }
    if (counterRegister() != 0) {
        m_dialogs->information(this, tr("Alert"), tr("You can not do more than one register."));
        return;
    }
    const QString fileName = m_dialogs->getOpenFileName(this, tr("Open File"), QDir::currentPath());
    if (fileName.isEmpty()) {
        m_dialogs->information(this, tr("Alert"), tr("The file was not loaded."));
        return;
    }
    // The thresholds must index the equalisation tables of the volumes they
    // are applied to, the first and the second checked study.
    const QList<int> checked = ui->m_tabWidget_reg->listIDTabsWithCheck();
    const auto studyRenderer = [this](int tab) -> zorvAbstractRender* {
        return tab >= 0 && tab < m_widgets3D.size() ? m_widgets3D[tab]->getRendered() : nullptr;
    };
    const zorvCoregistrationFile::Limits limits{equalisationEntries(studyRenderer(checked.value(0, -1))),
                                                equalisationEntries(studyRenderer(checked.value(1, -1)))};
    zorvCoregistrationFile::Contents contents{};
    const zorvCoregistrationFile::Status status =
        zorvCoregistrationFile::load(fileName.toUtf8().toStdString(), limits, &contents);
    if (status != zorvCoregistrationFile::Status::Ok) {
        m_dialogs->information(this, tr("Alert"), refusal(status));
        return;
    }
    std::copy(contents.matrix.begin(), contents.matrix.end(), &zorvControl::m_registration_matrix.data[0]);
    zorvControl::threshold_noise_ref = contents.thresholdReference;
    zorvControl::threshold_noise_float = contents.thresholdFloating;
    zorvControl::m_state_load_reg_parameters = true;

    on_m_pushButtonRegister_clicked();

    applyLoadedThreshold(idTabByIdMod(zorvControl::m_ref_volume_id), contents.thresholdReference);
    applyLoadedThreshold(idTabByIdMod(zorvControl::m_float_volume_id), contents.thresholdFloating);
}

// Without a co-registration the study is -2, and a volume that no study shows
// gives the tab count: neither names a study.
void QMainWindowZORV::applyLoadedThreshold(int study, int threshold)
{
    if (study < 0 || study >= m_widgets3D.size() || study >= m_thresholdData.size()) {
        return;
    }
    m_thresholdData[study]->enabled = true;
    m_thresholdData[study]->value = threshold;
    m_widgets3D[study]->setEnabledThreshold(1);
    m_widgets3D[study]->setThreshold(threshold);
}

// --- the current tab's views --------------------------------------------------

int QMainWindowZORV::currentTab() const
{
    return ui->m_tabWidget_reg->currentIndex();
}

QWidgetOpenGL3D* QMainWindowZORV::currentStudy3D()
{
    return static_cast<QWidgetOpenGL3D*>(studyViews()[0]);
}

std::array<QWidgetOpenGLSlice*, 3> QMainWindowZORV::currentTabSlices()
{
    const std::array<QWidgetOpenGL*, 4> views = currentTabViews();
    return {static_cast<QWidgetOpenGLSlice*>(views[1]), static_cast<QWidgetOpenGLSlice*>(views[2]),
            static_cast<QWidgetOpenGLSlice*>(views[3])};
}

// --- clipping -------------------------------------------------------------------

QMainWindowZORV::ClipControl QMainWindowZORV::clipControl(ClipBound bound) const
{
    switch (bound) {
    case XLeft:
        return {ui->m_sliderClipXLeft, ui->m_spinBoxXLeftClipping, &ClippingData::XLeft,
                &QMainWindowZORV::processClippingSliderXLeft};
    case XRight:
        return {ui->m_sliderClipXRight, ui->m_spinBoxXRightClipping, &ClippingData::XRight,
                &QMainWindowZORV::processClippingSliderXRight};
    case YBottom:
        return {ui->m_sliderClipYBottom, ui->m_spinBoxYBottomClipping, &ClippingData::YBottom,
                &QMainWindowZORV::processClippingSliderYBottom};
    case YTop:
        return {ui->m_sliderClipYTop, ui->m_spinBoxYTopClipping, &ClippingData::YTop,
                &QMainWindowZORV::processClippingSliderYTop};
    case ZBack:
        return {ui->m_sliderClipZBack, ui->m_spinBoxZBackClipping, &ClippingData::ZBack,
                &QMainWindowZORV::processClippingSliderZBack};
    case ZFront:
        break;
    }
    return {ui->m_sliderClipZFront, ui->m_spinBoxZFrontClipping, &ClippingData::ZFront,
            &QMainWindowZORV::processClippingSliderZFront};
}

// With "Sync with Clip 3D" on, the slice of the bound's axis follows the
// bound that the display orientation puts on the slice's side. The slice
// step maps back the same way, so the exchange ends after one round.
void QMainWindowZORV::synchronizeSliceWithClip(ClipBound bound, int value)
{
    const bool radiological = zorvControl::m_VoxelOrder == 0;
    QSlider* slice = nullptr;
    bool mirrored = false;
    switch (bound) {
    case XLeft:
        slice = radiological ? nullptr : ui->m_sliderSagitalSlice;
        mirrored = true;
        break;
    case XRight:
        slice = radiological ? ui->m_sliderSagitalSlice : nullptr;
        break;
    case YBottom:
        slice = radiological ? ui->m_sliderCoronalSlice : nullptr;
        mirrored = true;
        break;
    case YTop:
        slice = radiological ? nullptr : ui->m_sliderCoronalSlice;
        mirrored = true;
        break;
    case ZBack:
        slice = radiological ? ui->m_sliderAxialSlice : nullptr;
        break;
    case ZFront:
        slice = radiological ? nullptr : ui->m_sliderAxialSlice;
        break;
    }
    if (slice) {
        slice->setValue(mirrored ? slice->maximum() - value : value);
    }
}

bool QMainWindowZORV::slicesFollowClipping() const
{
    return ui->m_checkBoxSynchronizeWithClipping->isChecked() && !m_openingClipBox;
}

void QMainWindowZORV::clipSliderStep(ClipBound bound, int value)
{
    if (slicesFollowClipping()) {
        synchronizeSliceWithClip(bound, value);
    }
    const ClipControl control = clipControl(bound);
    const int tab = currentTab();
    if (tab >= 0 && tab < m_clippingData.size()) {
        m_clippingData[tab]->*control.field = value;
    }
    (this->*control.processClippingSlider)();
    control.spin->setValue(value);
}

// The moved bound pushes its partner along when the pair would cross; the
// partner's own slider step runs in full before the box is sent.
void QMainWindowZORV::keepClipPairInOrder(ClipBound moved, ClipBound partner, bool crossed)
{
    if (crossed) {
        clipControl(partner).slider->setValue(clipControl(moved).slider->value());
    }
    sendClipBox();
}

void QMainWindowZORV::processClippingSliderXLeft()
{
    keepClipPairInOrder(XLeft, XRight, ui->m_sliderClipXLeft->value() > ui->m_sliderClipXRight->value());
}

void QMainWindowZORV::processClippingSliderXRight()
{
    keepClipPairInOrder(XRight, XLeft, ui->m_sliderClipXLeft->value() > ui->m_sliderClipXRight->value());
}

void QMainWindowZORV::processClippingSliderYBottom()
{
    keepClipPairInOrder(YBottom, YTop, ui->m_sliderClipYTop->value() < ui->m_sliderClipYBottom->value());
}

void QMainWindowZORV::processClippingSliderYTop()
{
    keepClipPairInOrder(YTop, YBottom, ui->m_sliderClipYTop->value() < ui->m_sliderClipYBottom->value());
}

void QMainWindowZORV::processClippingSliderZBack()
{
    keepClipPairInOrder(ZBack, ZFront, ui->m_sliderClipZBack->value() > ui->m_sliderClipZFront->value());
}

void QMainWindowZORV::processClippingSliderZFront()
{
    keepClipPairInOrder(ZFront, ZBack, ui->m_sliderClipZBack->value() > ui->m_sliderClipZFront->value());
}

namespace {

// A slider position 1..maximum as a fraction of the extent. An axis one
// voxel thick has a single position for both bounds; it keeps its whole
// extent, or the box would have no depth and the 3D view would show nothing.
float clipFraction(const QSlider* slider, bool upperBound)
{
    if (slider->maximum() <= 1) {
        return upperBound ? 1.0f : 0.0f;
    }
    return static_cast<float>(slider->value() - 1) / static_cast<float>(slider->maximum() - 1);
}

} // namespace

// The 3D renderers take the z pair nearest first, so the front bound's
// fraction goes fifth.
void QMainWindowZORV::sendClipBox()
{
    updateClipping3D(clipFraction(ui->m_sliderClipXLeft, false), clipFraction(ui->m_sliderClipXRight, true),
                     clipFraction(ui->m_sliderClipYBottom, false), clipFraction(ui->m_sliderClipYTop, true),
                     clipFraction(ui->m_sliderClipZFront, true), clipFraction(ui->m_sliderClipZBack, false));
}

void QMainWindowZORV::updateClipping3D(float xLeft, float xRight, float yBottom, float yTop, float zFront, float zBack)
{
    if (QWidgetOpenGLRegistration3D* registration = currentRegistration3D()) {
        registration->setClippingValues(xLeft, xRight, yBottom, yTop, zFront, zBack);
    } else if (QWidgetOpenGL3D* view = currentStudy3D()) {
        view->setClippingValues(xLeft, xRight, yBottom, yTop, zFront, zBack);
    }
}

// Each spin box clamps to its range and moves its slider, whose step sends
// the box. Opening the box leaves the slices where they are: with "Sync with
// Clip 3D" on, the bounds would otherwise drag the slices to the first and
// last ones.
void QMainWindowZORV::resetClipping()
{
    const bool opening = m_openingClipBox;
    m_openingClipBox = true;
    ui->m_spinBoxXLeftClipping->setValue(0);
    ui->m_spinBoxXRightClipping->setValue(ui->m_spinBoxXRightClipping->maximum());
    ui->m_spinBoxYBottomClipping->setValue(0);
    ui->m_spinBoxYTopClipping->setValue(ui->m_spinBoxYTopClipping->maximum());
    ui->m_spinBoxZBackClipping->setValue(0);
    ui->m_spinBoxZFrontClipping->setValue(ui->m_spinBoxZFrontClipping->maximum());
    m_openingClipBox = opening;
}

void QMainWindowZORV::on_m_checkBoxSynchronizeWithClipping_clicked()
{
    const bool sync = ui->m_checkBoxSynchronizeWithClipping->isChecked();
    zorvControl::m_synchronize2D3DClip = sync;
    const int tab = currentTab();
    if (tab >= 0 && tab < m_sliceData.size()) {
        m_sliceData[tab]->synchronize = sync;
    }
    qCDebug(zorvGuiViewerLog, "status sync: %d", sync ? 1 : 0);
    resetSlices();
    resetClipping();
}

// --- slices and the slice player ------------------------------------------------

QMainWindowZORV::SliceControl QMainWindowZORV::sliceControl(SliceAxis axis) const
{
    switch (axis) {
    case Axial:
        return {ui->m_sliderAxialSlice, ui->m_spinBoxAxialSlice, &SliceData::axial, 1};
    case Coronal:
        return {ui->m_sliderCoronalSlice, ui->m_spinBoxCoronalSlice, &SliceData::coronal, 3};
    case Sagittal:
        break;
    }
    return {ui->m_sliderSagitalSlice, ui->m_spinBoxSagitalSlice, &SliceData::sagittal, 2};
}

// A spin box moves its slider, whose step sets the spin box back, which
// changes nothing; pressing a slice slider focuses its view as a press in
// the view does.
void QMainWindowZORV::connectClipAndSliceControls()
{
    for (const ClipBound bound : {XLeft, XRight, YBottom, YTop, ZBack, ZFront}) {
        const ClipControl control = clipControl(bound);
        connect(control.slider, &QSlider::valueChanged, this,
                [this, bound](int value) { clipSliderStep(bound, value); });
        connect(control.spin, QOverload<int>::of(&QSpinBox::valueChanged), control.slider, &QSlider::setValue);
    }
    for (const SliceAxis axis : {Axial, Coronal, Sagittal}) {
        const SliceControl control = sliceControl(axis);
        connect(control.slider, &QSlider::valueChanged, this, [this, axis](int value) { sliceStep(axis, value); });
        connect(control.slider, &QSlider::sliderPressed, this, [this, view = control.view] { lastFocusWidget(view); });
        connect(control.spin, QOverload<int>::of(&QSpinBox::valueChanged), control.slider, &QSlider::setValue);
    }
}

// The inverse of the clip slider's synchronisation.
void QMainWindowZORV::synchronizeClipWithSlice(SliceAxis axis, int value)
{
    const bool radiological = zorvControl::m_VoxelOrder == 0;
    switch (axis) {
    case Axial:
        (radiological ? ui->m_sliderClipZBack : ui->m_sliderClipZFront)->setValue(value);
        break;
    case Coronal: {
        QSlider* clip = radiological ? ui->m_sliderClipYBottom : ui->m_sliderClipYTop;
        clip->setValue(clip->maximum() - value);
        break;
    }
    case Sagittal:
        if (radiological) {
            ui->m_sliderClipXRight->setValue(value);
        } else {
            ui->m_sliderClipXLeft->setValue(ui->m_sliderClipXLeft->maximum() - value);
        }
        break;
    }
}

void QMainWindowZORV::sliceStep(SliceAxis axis, int value)
{
    if (ui->m_checkBoxSynchronizeWithClipping->isChecked()) {
        synchronizeClipWithSlice(axis, value);
    }
    if (zorvControl::m_coregister_ok && !change_slice) {
        return;
    }
    const SliceControl control = sliceControl(axis);
    const zorvAcquisition* volume = currentVolume();
    // The floating study's views follow the reference study's slices; the
    // registration tab's views show the reference volume's.
    const bool floating =
        !currentTabIsRegistration() && volume && zorvControl::isCoregisteredFloatingVolume(volume->id);
    if (!floating && !m_slicesFromViews) {
        if (QWidgetOpenGLSlice* view = currentTabSlices()[static_cast<size_t>(control.view - 1)]) {
            // In reslicing-plane mode the plane point decides the slice: the
            // control takes up the one the view shows.
            if (zorvControl::m_stateClipPlane) {
                const int shown = view->planeSlice();
                if (shown != value && shown >= control.slider->minimum() && shown <= control.slider->maximum()) {
                    control.slider->setValue(shown);
                    return;
                }
            }
            view->setSlices(value);
            // The slice moved the shared cursor, which the other views draw.
            if (zorvControl::m_state_cursor) {
                updateWindowsInCurrentTab();
            }
        }
    }
    const int tab = currentTab();
    if (tab >= 0 && tab < m_sliceData.size()) {
        m_sliceData[tab]->*control.field = value;
    }
    control.spin->setValue(value);
}

void QMainWindowZORV::on_m_pushButtonResetSlices_clicked()
{
    resetSlices();
}

void QMainWindowZORV::resetSlices()
{
    for (QSlider* slider : {ui->m_sliderAxialSlice, ui->m_sliderCoronalSlice, ui->m_sliderSagitalSlice}) {
        setSliderPositionAndValue(slider, slider->maximum() / 2);
    }
}

QSlider* QMainWindowZORV::focusedSliceSlider() const
{
    switch (m_focusedView) {
    case 1:
        return ui->m_sliderAxialSlice;
    case 2:
        return ui->m_sliderSagitalSlice;
    case 3:
        return ui->m_sliderCoronalSlice;
    default:
        return nullptr;
    }
}

void QMainWindowZORV::on_m_pushButtonPlay_clicked()
{
    m_timerPlayer->start(100);
}

void QMainWindowZORV::on_m_pushButtonPause_clicked()
{
    m_timerPlayer->stop();
}

// Next and Back wrap at either end, so the movie runs round and round.
void QMainWindowZORV::on_m_pushButtonNext_clicked()
{
    if (QSlider* slider = focusedSliceSlider()) {
        slider->setValue(slider->value() == slider->maximum() ? slider->minimum() : slider->value() + 1);
    }
}

void QMainWindowZORV::on_m_pushButtonBack_clicked()
{
    if (QSlider* slider = focusedSliceSlider()) {
        slider->setValue(slider->value() == slider->minimum() ? slider->maximum() : slider->value() - 1);
    }
}

void QMainWindowZORV::on_m_pushButtonFirst_clicked()
{
    if (QSlider* slider = focusedSliceSlider()) {
        slider->setValue(slider->minimum());
    }
}

void QMainWindowZORV::on_m_pushButtonLast_clicked()
{
    if (QSlider* slider = focusedSliceSlider()) {
        slider->setValue(slider->maximum());
    }
}

// --- mouse tools, reslicing plane, cursor, threshold, orientation ---------------

QMainWindowZORV::PlaneState QMainWindowZORV::planeState()
{
    if (!zorvControl::m_stateClipPlane) {
        return PlaneOff;
    }
    return zorvControl::m_stateMPRrotation ? PlaneRotate : PlaneMove;
}

void QMainWindowZORV::setPlaneState(PlaneState state)
{
    zorvControl::m_stateClipPlane = state != PlaneOff;
    zorvControl::m_stateMPRrotation = state == PlaneRotate;
    zorvControl::m_stateMPRtranslation = state == PlaneMove;
}

// The cursor and the clipping synchronisation make no sense on a resliced
// volume. Unchecking the synchronisation emits no clicked(), so the tab
// keeps its own flag.
void QMainWindowZORV::enterPlaneMode()
{
    zorvControl::m_state_cursor = false;
    ui->m_checkBoxCursor->setEnabled(false);
    ui->m_checkBoxCursor->setChecked(false);
    zorvControl::m_synchronize2D3DClip = false;
    ui->m_checkBoxSynchronizeWithClipping->setEnabled(false);
    ui->m_checkBoxSynchronizeWithClipping->setChecked(false);
    enable2DMouseTools(true);
}

void QMainWindowZORV::uncheckExclusive(QAbstractButton* button)
{
    m_groupMouseTools2D->setExclusive(false);
    button->setChecked(false);
    m_groupMouseTools2D->setExclusive(true);
}

// A second click on the active plane tool turns the plane mode off.
void QMainWindowZORV::leavePlaneMode(QAbstractButton* button)
{
    uncheckExclusive(button);
    ui->m_checkBoxCursor->setEnabled(true);
    ui->m_checkBoxSynchronizeWithClipping->setEnabled(true);
    setPlaneState(PlaneOff);
    enableCR(true);
}

// The first click on a plane tool turns the plane mode on, a second one
// turns it off, and a click on the other plane tool switches to it.
void QMainWindowZORV::selectPlaneTool(PlaneState tool, QAbstractButton* button)
{
    const PlaneState current = planeState();
    if (current == PlaneOff) {
        enterPlaneMode();
        setPlaneState(tool);
        enableCR(false);
    } else if (current == tool) {
        leavePlaneMode(button);
    } else {
        reset2DMouseTools();
        setPlaneState(tool);
    }
}

void QMainWindowZORV::idGroupMouseTools2D(int id)
{
    for (QWidgetOpenGLSlice* view : currentTabSlices()) {
        if (view) {
            view->setIdButtomMenuMouseTools(id);
        }
    }
    if (id == QWidgetOpenGL2D::kToolRotate || id == QWidgetOpenGL2D::kToolZoom || id == QWidgetOpenGL2D::kToolMove) {
        ui->m_checkBoxCursor->setEnabled(true);
        ui->m_checkBoxSynchronizeWithClipping->setEnabled(true);
        setPlaneState(PlaneOff);
        enableCR(true);
    } else {
        if (ui->m_radioButtonMouseRotationPlane2D->isChecked()) {
            selectPlaneTool(PlaneRotate, ui->m_radioButtonMouseRotationPlane2D);
        }
        if (ui->m_radioButtonMouseMovePlane2D->isChecked()) {
            selectPlaneTool(PlaneMove, ui->m_radioButtonMouseMovePlane2D);
        }
    }
    // While the plane mode is on the 3D view shows the whole volume cut by
    // the plane, and the slice views the slices through its point.
    if (planeState() != PlaneOff) {
        resetClipping();
        for (const SliceAxis axis : {Axial, Coronal, Sagittal}) {
            sliceStep(axis, sliceControl(axis).slider->value());
        }
    }
    updateWindowsInCurrentTab();
}

void QMainWindowZORV::on_m_radioButtonMouseRotationPlane2D_clicked()
{
}

void QMainWindowZORV::on_m_radioButtonMouseMovePlane2D_clicked()
{
}

void QMainWindowZORV::on_m_pushButtonResetMouseTools3D_clicked()
{
    if (QWidgetOpenGLRegistration3D* registration = currentRegistration3D()) {
        registration->resetTransformationMouseTools();
    } else if (QWidgetOpenGL3D* view = currentStudy3D()) {
        view->resetTransformationMouseTools();
    }
}

void QMainWindowZORV::reset2DMouseTools()
{
    for (QWidgetOpenGLSlice* view : currentTabSlices()) {
        if (view) {
            view->resetTransformationMouseTools();
        }
    }
}

void QMainWindowZORV::on_m_pushButtonResetMouseTools2D_clicked()
{
    reset2DMouseTools();
    if (QAbstractButton* checked = m_groupMouseTools2D->checkedButton()) {
        uncheckExclusive(checked);
        // No tool for the slice views: the group reports id -1 as for a click.
        QMetaObject::invokeMethod(m_groupMouseTools2D, "buttonClicked", Qt::DirectConnection, Q_ARG(int, -1));
    }
}

void QMainWindowZORV::enable2DMouseTools(bool enable)
{
    ui->m_radioButtonMouseMove2D->setEnabled(enable);
    ui->m_radioButtonMouseRotation2D->setEnabled(enable);
    ui->m_radioButtonMouseScale2D->setEnabled(enable);
    ui->m_pushButtonResetMouseTools2D->setEnabled(enable);
}

void QMainWindowZORV::enableMPR(bool enable)
{
    ui->m_radioButtonMouseMovePlane2D->setEnabled(enable);
    ui->m_radioButtonMouseRotationPlane2D->setEnabled(enable);
}

void QMainWindowZORV::enableCR(bool enable)
{
    ui->m_buttomCrop->setEnabled(enable);
    ui->m_buttomZip->setEnabled(enable);
    ui->m_buttomPaint->setEnabled(enable);
    ui->m_buttomReset->setEnabled(enable);
    ui->m_spinBoxDepthCR->setEnabled(enable);
    ui->m_sliderDepthCR->setEnabled(enable);
}

// --- curvilinear reformatting ------------------------------------------------

void QMainWindowZORV::on_m_buttomPaint_clicked()
{
    enableMPR(false);
    ui->m_buttomPaint->setEnabled(true);
    zorvControl::m_status_paint = true;
    // The press and the first moves of the stroke may wait in the queue
    // behind a slow frame: they must not be merged before the view sees
    // the press.
    if (!m_widgets3D.isEmpty()) {
        m_widgets3D[0]->keepEveryMove(true);
    }
}

void QMainWindowZORV::on_m_buttomCrop_clicked()
{
    zorvControl::m_status_crop = false;
    ui->m_buttomCrop->setEnabled(false);
    ui->m_buttomZip->setEnabled(false);
    ui->m_buttomPaint->setEnabled(false);
    ui->m_buttomReset->setEnabled(true);
    ui->m_spinBoxDepthCR->setEnabled(true);
    if (!m_widgets3D.isEmpty()) {
        m_widgets3D[0]->on_m_Crop();
    }
    // A depth of a whole number of steps fills one layer fewer than the
    // slider's range counts: its top may name only a filled layer.
    QSlider* depth = ui->m_sliderDepthCR;
    depth->setMaximum(std::max(0, std::min(depth->maximum(), zorvControl::size_mesh_displaced - 1)));
    depth->setEnabled(true);
}

// A zip that joins nothing keeps both surfaces and leaves Zip as it was,
// so the user may paint again and retry; the view says why in the status
// bar.
void QMainWindowZORV::on_m_buttomZip_clicked()
{
    const std::size_t surfaces = zorvControl::meshes.size();
    zorvControl::m_status_zip = true;
    if (!m_widgets3D.isEmpty()) {
        m_widgets3D[0]->on_m_Zip();
    }
    if (zorvControl::m_status_zip) {
        ui->m_buttomCrop->setEnabled(true);
    }
    const bool refused = surfaces >= 2 && zorvControl::meshes.size() == surfaces;
    if (!refused) {
        ui->m_buttomZip->setEnabled(false);
    }
    zorvControl::m_status_zip = false;
}

void QMainWindowZORV::showReformattingMessage(const QString& message)
{
    ui->m_statusBar->showMessage(message, kReformattingMessageMs);
}

void QMainWindowZORV::on_m_buttomReset_clicked()
{
    enableMPR(true);
    ui->m_buttomCrop->setEnabled(false);
    ui->m_buttomPaint->setEnabled(ui->m_tabWidget_reg->currentIndex() == 0);
    ui->m_buttomZip->setEnabled(false);
    ui->m_sliderDepthCR->setEnabled(false);
    ui->m_sliderDepthCR->setValue(0);
    ui->m_spinBoxDepthCR->setEnabled(false);
    zorvControl::m_status_crop = false;
    zorvControl::m_status_paint = false;
    zorvControl::m_status_zip = false;
    if (!m_widgets3D.isEmpty()) {
        m_widgets3D[0]->keepEveryMove(false);
    }
    for (int layer = 0; layer < zorvControl::size_mesh_displaced; ++layer) {
        zorvControl::mesh_displaced[layer].clear();
        zorvControl::mesh_boundary[layer].clear();
    }
    // The list owns its surfaces: they go with it, once.
    zorvSurfaceList::destroyAll(&zorvControl::meshes);
    zorvControl::m_mesh = nullptr;
    const int study = currentTabIndexMod();
    if (study >= 0 && study < m_widgets3D.size()) {
        m_widgets3D[study]->updateGL();
    }
    ui->m_buttomReset->setEnabled(!zorvControl::meshes.empty());
}

// One repaint per step: the spin box is set quietly and asks for it once.
void QMainWindowZORV::on_m_sliderDepthCR_valueChanged(int value)
{
    zorvControl::slider_crop = value;
    const float depth = static_cast<float>(value) * zorvControl::displace_offset - 5.0f;
    {
        const QSignalBlocker quiet(ui->m_spinBoxDepthCR);
        ui->m_spinBoxDepthCR->setValue(static_cast<double>(depth));
    }
    on_m_spinBoxDepthCR_valueChanged(static_cast<double>(depth));
}

// The repaint is scheduled, not drawn at once: steps that come faster than
// frames (a held arrow key) share the next frame, so the view never lags
// more than a frame behind the slider.
void QMainWindowZORV::on_m_spinBoxDepthCR_valueChanged(double)
{
    if (QWidgetOpenGL* view = currentTabViews()[0]) {
        view->updateLater();
    }
}

void QMainWindowZORV::releaseMousefromWidget()
{
    paintStateCR();
}

void QMainWindowZORV::paintStateCR()
{
    const std::size_t surfaces = zorvControl::meshes.size();
    if (surfaces == 0) {
        ui->m_buttomZip->setEnabled(false);
        ui->m_buttomCrop->setEnabled(false);
        ui->m_buttomReset->setEnabled(false);
        return;
    }
    if (surfaces >= 2) {
        ui->m_buttomZip->setEnabled(true);
    }
    ui->m_buttomCrop->setEnabled(!zorvControl::m_status_crop);
    ui->m_buttomReset->setEnabled(true);
}

// While the cursor follows the mouse, the slice tools stay off.
// The slice views have placed the cursor on their slices as it was turned
// on; every view of the tab shows it now.
void QMainWindowZORV::on_m_checkBoxCursor_clicked()
{
    const bool cursor = ui->m_checkBoxCursor->isChecked();
    zorvControl::m_state_cursor = cursor;
    enable2DMouseTools(!cursor);
    on_m_pushButtonResetMouseTools2D_clicked();
    updateWindowsInCurrentTab();
}

void QMainWindowZORV::on_m_horizontalSliderThreshold_valueChanged(int value)
{
    const int tab = currentTab();
    if (tab >= 0 && tab < m_thresholdData.size()) {
        m_thresholdData[tab]->value = value;
    }
    QWidgetOpenGL3D* view = currentStudy3D();
    if (!view) {
        return;
    }
    view->setThreshold(value);
    ui->m_spinBoxThreshold->setValue(value);
    // The co-registration file keeps the thresholds of both volumes.
    const short id = view->getRendered() ? view->getRendered()->getAcquisition()->id : -2;
    if (zorvControl::isCoregisteredReferenceVolume(id)) {
        zorvControl::threshold_noise_ref = value;
    } else if (zorvControl::isCoregisteredFloatingVolume(id)) {
        zorvControl::threshold_noise_float = value;
    }
}

void QMainWindowZORV::on_m_spinBoxThreshold_valueChanged(int value)
{
    if (!currentTabIsRegistration()) {
        ui->m_horizontalSliderThreshold->setValue(value);
    }
}

void QMainWindowZORV::on_m_checkBoxEnableThreshold_stateChanged(int state)
{
    const bool enabled = state != 0;
    const int tab = currentTab();
    if (tab >= 0 && tab < m_thresholdData.size()) {
        m_thresholdData[tab]->enabled = enabled;
    }
    if (QWidgetOpenGL3D* view = currentStudy3D()) {
        view->setEnabledThreshold(enabled ? 1 : 0);
    }
    ui->m_horizontalSliderThreshold->setEnabled(enabled);
    ui->m_spinBoxThreshold->setEnabled(enabled);
    if (!enabled) {
        ui->m_horizontalSliderThreshold->setValue(0);
    }
}

// The slice views switch order through the orientation group, which reports
// after this button's own click.
void QMainWindowZORV::orientationChosen()
{
    resetClipping();
    updateWindowsInCurrentTab();
}

void QMainWindowZORV::on_m_radioButtonRadiological_clicked()
{
    orientationChosen();
}

void QMainWindowZORV::on_m_radioButtonNeurological_clicked()
{
    orientationChosen();
}

// --- saving a volume ------------------------------------------------------------

void QMainWindowZORV::on_actionSave_Volume_as_NIfTI_triggered()
{
    const zorvAcquisition* volume = currentVolume();
    if (!volume) {
        m_dialogs->information(this, tr("Alert"), tr("Open a study to save its volume."));
        return;
    }
    const QString fileName = niftiFileName(tr("Save Volume as NIfTI"));
    if (!fileName.isEmpty()) {
        writeNifti(*volume, fileName);
    }
}

QString QMainWindowZORV::niftiFileName(const QString& caption)
{
    QString fileName = m_dialogs->getSaveFileName(this, caption, QString(), tr("NIfTI Files (*.nii.gz *.nii)"));
    if (!fileName.isEmpty() && !fileName.endsWith(QLatin1String(".nii")) &&
        !fileName.endsWith(QLatin1String(".nii.gz"))) {
        fileName += QStringLiteral(".nii.gz");
    }
    return fileName;
}

bool QMainWindowZORV::writeNifti(const zorvAcquisition& volume, const QString& fileName)
{
    m_timerStatus->stop();
    try {
        zorvNiftiWriter::write(volume, fileName.toUtf8().toStdString(), volume.getSeriesDescription());
    } catch (const std::exception& error) {
        const QString failure = tr("The volume was not saved (%1)").arg(QString::fromUtf8(error.what()));
        qCWarning(zorvGuiViewerLog, "%s", error.what());
        showLoadFailure(failure);
        m_dialogs->information(this, tr("Alert"), failure);
        return false;
    }
    m_labelStatus->setText(tr("Volume saved as %1").arg(fileName));
    startStatusClear();
    return true;
}

// --- saving the focused view ------------------------------------------------------

void QMainWindowZORV::on_m_pushButtonSaveImage_clicked()
{
    setSaveImageToFileIntoWidget(
        m_dialogs->getSaveFileName(this, tr("Save image"), QString(), tr("Image Files (*.png *.jpg *.bmp)")));
}

void QMainWindowZORV::setSaveImageToFileIntoWidget(QString fileName)
{
    if (m_focusedView == -1) {
        m_dialogs->information(this, tr("Alert message"), tr("Select a window to save the image."));
        return;
    }
    if (m_focusedView < 0 || m_focusedView > 3) {
        return;
    }
    const std::array<QWidgetOpenGL*, 4> views = currentTabViews();
    QWidgetOpenGL* view = views[static_cast<size_t>(m_focusedView)];
    if (currentTabIsRegistration()) {
        if (m_focusedView == 0) {
            if (auto* view3D = static_cast<QWidgetOpenGLRegistration3D*>(view)) {
                view3D->saveImageToFile(fileName);
            }
        } else if (auto* slice = static_cast<QWidgetOpenGLRegistration2D*>(view)) {
            slice->saveImageToFile(fileName);
        }
        return;
    }
    if (m_focusedView == 0) {
        if (auto* view3D = static_cast<QWidgetOpenGL3D*>(view)) {
            view3D->saveImageToFile(fileName);
        }
    } else if (auto* slice = static_cast<QWidgetOpenGL2D*>(view)) {
        slice->saveImageToFile(fileName);
    }
}
