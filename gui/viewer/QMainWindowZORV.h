#ifndef ZORV_QMAINWINDOWZORV_H
#define ZORV_QMAINWINDOWZORV_H

#include <GL/glew.h>

#include <QGLFormat>
#include <QList>
#include <QMainWindow>
#include <QMargins>

#include "zorvMainView.h"

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class GradientEditor;
class QAbstractButton;
class QButtonGroup;
class QCloseEvent;
class QDialogService;
class QFrameContentWindow;
class QMenu;
class QProgressBar;
class QSlider;
class QSpinBox;
class QStatusLabel;
class QTimer;
class QWidgetOpenGL;
class QWidgetOpenGL2D;
class QWidgetOpenGLSlice;
class QWidgetOpenGL3D;
class QWidgetOpenGLRegistration2D;
class QWidgetOpenGLRegistration3D;
class RegistrationListener;
class Ui_QMainWindowZORV;
class zorvAbstractRender;
class zorvAcquisition;
class zorvContext;
class zorvModel;

// The application's main window: one set of tool controls serving every tab,
// the study tabs (one per loaded volume, four linked views each) and the
// per-tab records that keep the tool values of the tabs not shown.
class QMainWindowZORV : public QMainWindow, public zorvMainView {
    Q_OBJECT

public:
    struct ClippingData {
        int XLeft;
        int XRight;
        int YBottom;
        int YTop;
        int ZBack;
        int ZFront;
    };
    struct ThresholdData {
        int value;
        bool enabled;
    };
    struct SliceData {
        int axial;
        int coronal;
        int sagittal;
        bool synchronize;
    };

    explicit QMainWindowZORV(QWidget* parent = nullptr);
    ~QMainWindowZORV() override;

    int loadStateSplash();
    void saveStateSplash(int value);

    int counterTabs();
    int currentTabIndexMod();
    short currentIdMod();
    void enableComponents(int n);

    // Builds a study tab on a window of renderers made by the model.
    void createNewTabWidget(std::vector<zorvAbstractRender*> renderers) override;
    void InitialValuesComponents();

    // Tab queries: the registration tab is the one titled "Reg".
    bool stateCurrentRegTab();
    int counterRegister();
    int counterNotRegister();
    bool stateCurrentRefMod();
    bool stateCurrentFloatMod();
    // -2 before a co-registration; otherwise the study position of the first
    // study that shows the volume with this id, or the number of tabs.
    int idTabByIdMod(short id);

    // The window answers its modal dialogs through this service; it takes
    // ownership. The program keeps Qt's standard dialogs.
    void setDialogService(std::unique_ptr<QDialogService> service);
    // The reset restarts the program through this; a test records it
    // instead.
    void setRestart(std::function<void()> restart);

public slots:
    void updateWindow3DInCurrentTab();
    void updateWindows2DInCurrentTab();
    void updateWindowsInCurrentTab();
    void loadInitialTransferFunction();

    void on_actionOpen_File_triggered();
    void on_actionOpen_Files_triggered();
    // Opens each path in turn as if chosen in the Open dialogs: a folder as
    // Open Directory does, anything else as Open File does. What a path
    // leaves in the status bar that stays there (its failure with the
    // reason, or its load warnings) is kept: the bar ends with all of them.
    void openPaths(const QStringList& paths);
    // The current tab's volume (the reference on the registration tab) as
    // .nii.gz, or .nii by the name chosen; a write that fails is shown in a
    // box and in the status bar.
    void on_actionSave_Volume_as_NIfTI_triggered();
    void progressStatusForced();
    void cleanStatusBar();
    // The status text whole, in a box of its own: the bar may show only its
    // beginning.
    void showWholeStatus(const QString& text);
    void on_m_tabWidget_reg_currentChanged(int index);
    void on_m_pushButton_FT_clicked();
    void updateTransferTexture(unsigned char* table);

    void on_m_pushButtonCloseAll_clicked();

    // The co-registration matrix file: the forward matrix and both noise
    // thresholds. Loading one registers the two checked studies with it in
    // place of the engine.
    void on_m_pushButtonSaveRegister_clicked();
    void on_m_pushButtonLoadRegister_clicked();

    // Registration: the two checked study tabs, reference first, registered
    // into a new tab "Reg" whose 3D view computes the co-registration.
    void on_m_pushButtonRegister_clicked();
    void registerWindow(int ref_window_index, int float_window_index);
    void on_m_horizontalSliderBlender_valueChanged(int value);
    void updateCursorScreenReg();

    void lastFocusWidget(int view);
    void updateValuesComponents(int index);
    void updateCursorScreen();
    void updateValueSliderfromCursor2D();

    // Clipping: six sliders with their spin boxes, one pair per bound (the
    // controls are connected to their steps by connectClipAndSliceControls).
    void processClippingSliderXLeft();
    void processClippingSliderXRight();
    void processClippingSliderYTop();
    void processClippingSliderYBottom();
    void processClippingSliderZBack();
    void processClippingSliderZFront();
    // Six fractions of the volume's extent: x lower, x upper, y lower,
    // y upper, z front, z back.
    void updateClipping3D(float xLeft, float xRight, float yBottom, float yTop, float zFront, float zBack);
    void resetClipping();
    void on_m_checkBoxSynchronizeWithClipping_clicked();

    // Slices and the slice player, which steps the focused slice view.
    void on_m_pushButtonResetSlices_clicked();
    void resetSlices();
    void on_m_pushButtonPlay_clicked();
    void on_m_pushButtonPause_clicked();
    void on_m_pushButtonNext_clicked();
    void on_m_pushButtonBack_clicked();
    void on_m_pushButtonFirst_clicked();
    void on_m_pushButtonLast_clicked();

    // Mouse tools, the reslicing plane, the cursor, the noise threshold and
    // the display orientation.
    void idGroupMouseTools2D(int id);
    void on_m_radioButtonMouseRotationPlane2D_clicked();
    void on_m_radioButtonMouseMovePlane2D_clicked();
    void on_m_pushButtonResetMouseTools3D_clicked();
    void on_m_pushButtonResetMouseTools2D_clicked();
    void on_m_checkBoxCursor_clicked();
    void on_m_horizontalSliderThreshold_valueChanged(int value);
    void on_m_spinBoxThreshold_valueChanged(int value);
    void on_m_checkBoxEnableThreshold_stateChanged(int state);
    void on_m_radioButtonRadiological_clicked();
    void on_m_radioButtonNeurological_clicked();

    // Curvilinear reformatting on the first study's 3D view.
    void on_m_buttomPaint_clicked();
    void on_m_buttomCrop_clicked();
    void on_m_buttomZip_clicked();
    void on_m_buttomReset_clicked();
    void on_m_sliderDepthCR_valueChanged(int value);
    void on_m_spinBoxDepthCR_valueChanged(double value);
    void releaseMousefromWidget();
    // A line from the reference 3D view on why a stroke or a zip made
    // nothing.
    void showReformattingMessage(const QString& message);

    // Saving the focused view of the current tab as an image.
    void on_m_pushButtonSaveImage_clicked();
    void setSaveImageToFileIntoWidget(QString fileName);

public:
    void reset2DMouseTools();
    void enable2DMouseTools(bool enable);
    void enableMPR(bool enable);
    void enableCR(bool enable);
    // The reformatting buttons after a release on the first study's 3D view.
    void paintStateCR();

protected:
    void closeEvent(QCloseEvent* event) override;
    // Refits the window whenever the window manager frames it anew.
    bool event(QEvent* event) override;
    bool nativeEvent(const QByteArray& eventType, void* message, long* result) override;

private:
    // The current tab's 3D, axial, sagittal and coronal views; null entries
    // when the current tab has no study views.
    std::array<QWidgetOpenGL*, 4> currentTabViews();
    zorvAcquisition* currentVolume();
    bool currentTabIsRegistration();
    int studyTabCount();
    std::string splashStatePath() const;

    // Shows why no third study can be opened; false while one can.
    bool refuseThirdStudy();
    bool loadVolume(const QString& path, const QString& modality = QString());
    // What the Open dialogs do with the path chosen, an empty one being a
    // cancelled dialog.
    void openFile(const QString& path);
    void openDirectory(const QString& directory);
    // Runs a load into a new study tab; false, with the loader's reason
    // kept, where no tab came of it.
    bool loadWith(const std::function<void()>& load);
    // The series chosen of a folder of several, each into a study of its
    // own, as far as the window takes studies; under the progress dialog.
    bool loadDirectory(const QString& directory);
    bool loadChosenSeries(const QString& directory);
    void showBusy(const QString& text);
    void showLoadFailure(const QString& text);
    // Ends an open request: a failure with the loader's reason, or the
    // warnings of a volume that loaded with them, stay in the status bar
    // until the next load; anything else goes after two ticks.
    void finishOpenRequest(bool loaded, const QString& failure);
    // The loader's warnings on the volume loaded last, printed to standard
    // error and shown in the status bar; false when it has none.
    bool showLoadWarnings();
    void startStatusClear();
    // The form's size and place, but never more than the screen can show
    // with the window's frame, title bar included.
    void fitIntoScreen();
    void fitNewFrame();
    void restartProgram();
    // False when nothing was written: no registration, a cancelled dialog or
    // a file that cannot be written, each reported.
    bool saveRegistrationMatrix();
    // After the matrix, the floating volume resampled on the reference's
    // grid, if the user wants it.
    void offerRegisteredVolume();
    const zorvAcquisition* studyVolumeWithId(short id);
    // A name to write a NIfTI file to, .nii.gz added where it ends in
    // neither .nii nor .nii.gz; empty when cancelled.
    QString niftiFileName(const QString& caption);
    // False, reported in a box and in the status bar, where the file could
    // not be written.
    bool writeNifti(const zorvAcquisition& volume, const QString& fileName);
    void applyLoadedThreshold(int study, int threshold);

    // The current study's four views, whatever the current tab; null entries
    // on the registration tab or with no tab.
    std::array<QWidgetOpenGL*, 4> studyViews();
    // The current tab's views after a pointer event in one of its slice
    // views.
    void updateViewsAfterPointer();
    QWidgetOpenGLRegistration3D* currentRegistration3D();
    void createRegistrationViews(const std::vector<zorvAbstractRender*>& renderers);
    // The new tab's index.
    int createRegistrationPage();
    void setTabInBar(int tab, bool shown);
    void connectRegistrationControls();
    // Why the engine refused the pair; empty when it did not.
    QString registrationFailure();
    void reportRegistrationFailure(const QString& failure);
    void dropRegistrationTab(int previousTab);
    void keepCursorWithItsCheckBox(const std::array<QWidgetOpenGLSlice*, 3>& newSlices);
    // A registration tab whose co-registration was computed or loaded.
    bool registrationSucceeded();

    void createStudyViews(const std::vector<zorvAbstractRender*>& renderers);
    void createStudyPage(int tab, int study, zorvAbstractRender* renderer3D);
    void connectStudyControls(int study);
    void createTransferFunctionPopup(int study);
    void setUpReformattingDepth(const zorvAcquisition* volume);
    void setClippingControls(const zorvAcquisition* volume, const ClippingData& clip);
    void setSliceControls(const zorvAcquisition* volume, const SliceData& slices);
    void readRegisteredState(int index, const zorvAcquisition* volume, ClippingData* clip, SliceData* slices);

    // The current study's views; null on the registration tab or with no
    // tab. The slice views come axial, sagittal, coronal.
    QWidgetOpenGL3D* currentStudy3D();
    // The current tab's slice views, axial, sagittal, coronal: the
    // registration tab's or the current study's.
    std::array<QWidgetOpenGLSlice*, 3> currentTabSlices();
    int currentTab() const;

    enum ClipBound { XLeft, XRight, YBottom, YTop, ZBack, ZFront };
    struct ClipControl {
        QSlider* slider;
        QSpinBox* spin;
        int ClippingData::*field;
        void (QMainWindowZORV::*processClippingSlider)();
    };
    ClipControl clipControl(ClipBound bound) const;
    bool slicesFollowClipping() const;
    void clipSliderStep(ClipBound bound, int value);
    void synchronizeSliceWithClip(ClipBound bound, int value);
    void keepClipPairInOrder(ClipBound moved, ClipBound partner, bool crossed);
    void sendClipBox();

    enum SliceAxis { Axial, Coronal, Sagittal };
    struct SliceControl {
        QSlider* slider;
        QSpinBox* spin;
        int SliceData::*field;
        int view;
    };
    SliceControl sliceControl(SliceAxis axis) const;
    // Each clip slider and each slice slider to its step, each spin box to
    // its slider, and a press on a slice slider to the focus of its view.
    void connectClipAndSliceControls();
    void sliceStep(SliceAxis axis, int value);
    void synchronizeClipWithSlice(SliceAxis axis, int value);
    QSlider* focusedSliceSlider() const;

    enum PlaneState { PlaneOff, PlaneRotate, PlaneMove };
    static PlaneState planeState();
    static void setPlaneState(PlaneState state);
    void enterPlaneMode();
    void leavePlaneMode(QAbstractButton* button);
    void selectPlaneTool(PlaneState tool, QAbstractButton* button);
    void uncheckExclusive(QAbstractButton* button);
    void orientationChosen();

public:
    QList<ClippingData*> m_clippingData;
    QList<ThresholdData*> m_thresholdData;
    QList<SliceData*> m_sliceData;
    int m_focusedView;
    QList<QWidgetOpenGL3D*> m_widgets3D;
    QList<QWidgetOpenGL2D*> m_widgetsAxial;
    QList<QWidgetOpenGL2D*> m_widgetsSagittal;
    QList<QWidgetOpenGL2D*> m_widgetsCoronal;
    QList<QWidgetOpenGLRegistration3D*> m_widgetsRegistration3D;
    QList<QWidgetOpenGLRegistration2D*> m_widgetsRegistrationAxial;
    QList<QWidgetOpenGLRegistration2D*> m_widgetsRegistrationSagittal;
    QList<QWidgetOpenGLRegistration2D*> m_widgetsRegistrationCoronal;
    Ui_QMainWindowZORV* ui;
    QGLFormat m_format;
    QButtonGroup* m_groupMouseTools3D;
    QButtonGroup* m_groupMouseTools2D;
    QButtonGroup* m_groupOrientation;
    zorvContext* m_context;
    zorvModel* m_model;
    std::vector<QMenu*> m_menusTransferFunction;
    std::vector<QFrameContentWindow*> m_frames;
    std::vector<GradientEditor*> m_gradientEditors;
    QList<QWidget*> m_tabPages;
    QTimer* m_timerPlayer;
    QTimer* m_timerProgress;
    QTimer* m_timerStatus;
    QProgressBar* m_progressBar;
    QStatusLabel* m_labelStatus;
    int m_statusElapsed;
    int m_statusClearSeconds;

private:
    std::unique_ptr<QDialogService> m_dialogs;
    std::function<void()> m_restart;
    // Set once the request that started the progress timer has returned:
    // the timer then shows the loader's last state once more and stops.
    bool m_progressRequestDone;
    // The running registration's listener, whose progress the progress
    // timer shows in place of the loader's; null outside a registration.
    const RegistrationListener* m_registrationProgress;
    // Set while resetClipping opens the box.
    bool m_openingClipBox;
    // Set while the slice controls take up the slices the views drew: the
    // views show them already.
    bool m_slicesFromViews;
    // Why the last load failed, as the loader said; empty after a success.
    QString m_loadFailureReason;
    // The model outlives this window and keeps the windows made for an
    // earlier one: this window's tabs start at the first made after it.
    int m_firstModelWindow;
    // Set by the register request once the co-registration exists: until
    // then the slice sliders drive no view of a co-registered study. The
    // window's own, so that a window made after another starts without it.
    bool change_slice;
    // The frame the window was last fitted with: none before it is shown.
    QMargins m_fittedFrame;
};

#endif
