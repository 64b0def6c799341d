#ifndef ZORV_QMAINWINDOWZORV_H
#define ZORV_QMAINWINDOWZORV_H

#include <GL/glew.h>

#include <QGLFormat>
#include <QList>
#include <QMainWindow>

#include "zorvMainView.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

class GradientEditor;
class QButtonGroup;
class QCloseEvent;
class QDialogService;
class QFrameContentWindow;
class QLabel;
class QMenu;
class QProgressBar;
class QTimer;
class QWidgetOpenGL;
class QWidgetOpenGL2D;
class QWidgetOpenGL3D;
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

    // The window answers its modal dialogs through this service; it takes
    // ownership. The program keeps Qt's standard dialogs.
    void setDialogService(std::unique_ptr<QDialogService> service);

public slots:
    void updateWindow3DInCurrentTab();
    void updateWindows2DInCurrentTab();
    void updateWindowsInCurrentTab();
    void loadInitialTransferFunction();

    void on_actionOpen_File_triggered();
    void on_actionOpen_Files_triggered();
    void progressStatusForced();
    void cleanStatusBar();
    void on_m_tabWidget_reg_currentChanged(int index);
    void on_m_pushButton_FT_clicked();
    void updateTransferTexture(unsigned char* table);

    void on_m_pushButtonCloseAll_clicked();

    void lastFocusWidget(int view);
    void updateValuesComponents(int index);
    void updateCursorScreen();
    void updateValueSliderfromCursor2D();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // The current tab's 3D, axial, sagittal and coronal views; null entries
    // when the current tab has no study views.
    std::array<QWidgetOpenGL*, 4> currentTabViews();
    zorvAcquisition* currentVolume();
    bool currentTabIsRegistration();
    int studyTabCount();
    std::string splashStatePath() const;

    bool loadVolume(const QString& path);
    void showBusy(const QString& text);
    void showLoadFailure(const QString& text);
    void startStatusClear();
    void restartProgram();
    // Runs a tool slot connected by name, when the window has it.
    void invokeToolSlot(const char* name);
    void invokeToolSlot(const char* name, int value);

    void createStudyViews(const std::vector<zorvAbstractRender*>& renderers);
    void createStudyPage(int tab, int study, zorvAbstractRender* renderer3D);
    void connectStudyControls(int study);
    void createTransferFunctionPopup(int study);
    void setUpReformattingDepth(const zorvAcquisition* volume);
    void setClippingControls(const zorvAcquisition* volume, const ClippingData& clip);
    void setSliceControls(const zorvAcquisition* volume, const SliceData& slices);
    void readRegisteredState(int index, const zorvAcquisition* volume, ClippingData* clip, SliceData* slices);

public:
    QList<ClippingData*> m_clippingData;
    QList<ThresholdData*> m_thresholdData;
    QList<SliceData*> m_sliceData;
    int m_focusedView;
    QList<QWidgetOpenGL3D*> m_widgets3D;
    QList<QWidgetOpenGL2D*> m_widgetsAxial;
    QList<QWidgetOpenGL2D*> m_widgetsSagittal;
    QList<QWidgetOpenGL2D*> m_widgetsCoronal;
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
    QLabel* m_labelStatus;
    int m_statusElapsed;
    int m_statusClearSeconds;

private:
    std::unique_ptr<QDialogService> m_dialogs;
    // Set once the request that started the progress timer has returned:
    // the timer then shows the loader's last state once more and stops.
    bool m_progressRequestDone;
};

#endif
