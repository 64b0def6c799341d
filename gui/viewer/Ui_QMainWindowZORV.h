/*
 * Holds the main window's actions, menus, layouts and widgets as named pointers, so that the
 * window's own code can reach each of them directly. The members are grouped by the grid row they
 * belong to, and within the tool row by tab page. setupUi is the way in, and the private helpers
 * divide the building by row, page and group box. The helpers share no state but these members, so
 * whatever creates a parent frame or page has to run before whatever fills it.
 */
#ifndef ZORV_UI_QMAINWINDOWZORV_H
#define ZORV_UI_QMAINWINDOWZORV_H

// Forward declarations are enough because the form holds pointers only. Code that calls a member's
// methods must include that widget's header itself. GradientEditor and QCheckedTabWidget are the
// program's own classes, the others are Qt's.
class GradientEditor;
class QAction;
class QCheckBox;
class QCheckedTabWidget;
class QColumnView;
class QComboBox;
class QDoubleSpinBox;
class QFormLayout;
class QFrame;
class QGridLayout;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QMainWindow;
class QMenu;
class QMenuBar;
class QPushButton;
class QRadioButton;
class QSlider;
class QSpinBox;
class QStatusBar;
class QTabWidget;
class QTreeWidget;
class QVBoxLayout;
class QWidget;

// The main window's form: every action, widget and layout of the window with
// its initial properties. setupUi builds the tree inside the window and
// connects the window's on_<object>_<signal> slots by name; retranslateUi sets
// every visible text. Widgets belong to their Qt parents; the form holds
// pointers only.
class Ui_QMainWindowZORV {
public:
    // Slots found by name are matched at run time against the object names, so a slot or object
    // renamed on one side only still compiles but is no longer connected.
    QAction* actionOpen_File;
    // The current study's volume, or the registration tab's reference, as
    // a NIfTI file.
    QAction* actionSave_Volume_as_NIfTI;
    QAction* actionOpen_Files;
    QAction* actionExit;
    QWidget* m_centralWidget;
    QGridLayout* gridLayout_3;

    // Row 3, never shown.
    QFrame* m_frame_create_widgets_not_visibles;
    QHBoxLayout* horizontalLayout_hidden;
    QFrame* m_frameMenuMouseTools;
    QFrame* m_frame_buttons_GE1;
    QHBoxLayout* horizontalLayout_GE1;
    QPushButton* m_saveTFButton;
    QPushButton* m_loadTFButton;
    QFrame* frame;
    QVBoxLayout* verticalLayout_frame;
    // Each transferFunctionChanged of this editor hands over a newly allocated table that its
    // receiver frees, so connect one receiver only: a second would free the same array again.
    GradientEditor* gradienteditor;

    // Row 2: the transfer-function button and the slice player.
    QFrame* m_frame2;
    QHBoxLayout* horizontalLayout_frame2;
    QFrame* m_frame7;
    QHBoxLayout* horizontalLayout_frame7;
    QPushButton* m_pushButton_FT;
    QFrame* m_frame6;
    QGridLayout* gridLayout_player;
    // Six separate buttons, with play and pause apart, so their states have to be kept consistent
    // by the code that drives the player.
    QPushButton* m_pushButtonFirst;
    QPushButton* m_pushButtonBack;
    QPushButton* m_pushButtonPlay;
    QPushButton* m_pushButtonPause;
    QPushButton* m_pushButtonNext;
    QPushButton* m_pushButtonLast;

    // Row 0: file buttons and tool tabs.
    QFrame* m_frame4_2;
    QGridLayout* gridLayout_frame4_2;
    QFrame* m_frame_6;
    QFormLayout* formLayout_files;
    QVBoxLayout* verticalLayout_files1;
    QVBoxLayout* verticalLayout_files2;
    QPushButton* m_pushButtonOpenFile;
    QPushButton* m_pushButtonOpenDirectory;
    QPushButton* m_pushButtonCloseAll;
    QPushButton* m_pushButtonSaveImage;
    QFrame* m_frame9_2;
    QHBoxLayout* horizontalLayout_frame9_2;
    // The tool pages below are plain QWidgets. Code that selects a page by number depends on the
    // order in which the pages were added, while setCurrentWidget with the page pointer does not.
    QTabWidget* m_tabWidgetTools;

    QWidget* m_tabLayout;
    QFormLayout* formLayout_layout;
    QPushButton* m_pushButtonLayout1;
    QPushButton* m_pushButtonLayout2;
    QPushButton* m_pushButtonLayout3;
    QPushButton* m_pushButtonLayout4;

    QWidget* m_tab3DTools;
    QFormLayout* formLayout_3D;
    QHBoxLayout* horizontalLayout_3D;
    QGridLayout* gridLayout_mouse3D;
    // Qt makes radio buttons under one parent widget exclude each other by default. Layouts do not
    // count as parents, so splitting buttons over several layouts keeps them in one set.
    QRadioButton* m_radioButtonMouseRotation3D;
    QRadioButton* m_radioButtonMouseMove3D;
    QRadioButton* m_radioButtonMouseScale3D;
    QPushButton* m_pushButtonResetMouseTools3D;
    QFrame* line_5;
    QGroupBox* groupBox;
    QHBoxLayout* horizontalLayout_clipping;
    QGridLayout* gridLayout_clipX;
    QGridLayout* gridLayout_clipY;
    QGridLayout* gridLayout_clipZ;
    QLabel* m_labelRightXClipping;
    // Each of the six clipping sides has a label, a spin box and a slider, two sides to an axis.
    // QSpinBox and QSlider both hold whole numbers, so a value passes between them without
    // rounding.
    QSpinBox* m_spinBoxXLeftClipping;
    QSlider* m_sliderClipXLeft;
    QLabel* m_labelLeftXClipping;
    QSpinBox* m_spinBoxXRightClipping;
    QSlider* m_sliderClipXRight;
    QLabel* m_labelBottomYClipping;
    QSpinBox* m_spinBoxYBottomClipping;
    QSlider* m_sliderClipYBottom;
    QLabel* m_labelTopYClipping;
    QSpinBox* m_spinBoxYTopClipping;
    QSlider* m_sliderClipYTop;
    QLabel* m_labelBackzClipping;
    QSpinBox* m_spinBoxZBackClipping;
    QSlider* m_sliderClipZBack;
    QLabel* m_labelFrontZClipping;
    QSpinBox* m_spinBoxZFrontClipping;
    QSlider* m_sliderClipZFront;
    QFrame* line_3;
    QGroupBox* m_groupBox_CR;
    QGridLayout* gridLayout_CR;
    QHBoxLayout* horizontalLayout_depth;
    QLabel* m_labelDepthCR;
    // This box holds fractions while m_sliderDepthCR holds whole numbers, so a depth passed from
    // one to the other has to be scaled or rounded.
    QDoubleSpinBox* m_spinBoxDepthCR;
    QLabel* label_2;
    QPushButton* m_buttomPaint;
    QPushButton* m_buttomZip;
    QSlider* m_sliderDepthCR;
    QPushButton* m_buttomCrop;
    QPushButton* m_buttomReset;

    QWidget* m_tab2DTools;
    QFormLayout* formLayout_2D;
    QHBoxLayout* horizontalLayout_2D;
    QVBoxLayout* verticalLayout_mouse2D_1;
    QVBoxLayout* verticalLayout_mouse2D_2;
    QRadioButton* m_radioButtonMouseRotation2D;
    QRadioButton* m_radioButtonMouseScale2D;
    QRadioButton* m_radioButtonMouseMove2D;
    QPushButton* m_pushButtonResetMouseTools2D;
    QFrame* line_6;
    QGroupBox* m_groupBoxSliceLocation;
    QHBoxLayout* horizontalLayout_slices;
    QGridLayout* gridLayout_slicesLeft;
    QGridLayout* gridLayout_slicesRight;
    QLabel* m_labelAxialSlice;
    // The axial, sagital and coronal slices each have a spin box and a slider. Code that sets one
    // from the other's valueChanged ends after one round, since Qt emits that signal only when the
    // value really changes.
    QSpinBox* m_spinBoxAxialSlice;
    QSlider* m_sliderAxialSlice;
    QLabel* m_labelSagitalSlice;
    QSpinBox* m_spinBoxSagitalSlice;
    QSlider* m_sliderSagitalSlice;
    QHBoxLayout* horizontalLayout_coronal;
    QLabel* m_labelCoronalSlice;
    QSpinBox* m_spinBoxCoronalSlice;
    QSlider* m_sliderCoronalSlice;
    QLabel* label_6;
    QPushButton* m_pushButtonResetSlices;
    QCheckBox* m_checkBoxSynchronizeWithClipping;
    QCheckBox* m_checkBoxCursor;
    QFrame* line_8;
    QGroupBox* groupBox_2;
    QVBoxLayout* verticalLayout_MPR;
    // Buttons placed under a group box have that box as parent and so form an exclusive set apart
    // from the page's other radio buttons, unless a QButtonGroup joins them.
    QRadioButton* m_radioButtonMouseRotationPlane2D;
    QRadioButton* m_radioButtonMouseMovePlane2D;

    QWidget* m_tabViewerTools;
    QFormLayout* formLayout_viewer;
    QHBoxLayout* horizontalLayout_viewer;
    QVBoxLayout* verticalLayout_orientation;
    QRadioButton* m_radioButtonRadiological;
    QRadioButton* m_radioButtonNeurological;
    QFrame* line;
    QGridLayout* gridLayout_threshold;
    QCheckBox* m_checkBoxEnableThreshold;
    QSpinBox* m_spinBoxThreshold;
    QSlider* m_horizontalSliderThreshold;
    QFrame* line_2;
    QGridLayout* gridLayout_rendering;
    QLabel* label;
    QComboBox* m_comboBoxFBOSize;
    QLabel* label_17;
    QComboBox* m_comboBoxSteps;
    QFrame* line_7;

    QWidget* m_tabRegister;
    QFormLayout* formLayout_register;
    QHBoxLayout* horizontalLayout_register;
    QGridLayout* gridLayout_register;
    QPushButton* m_pushButtonRegister;
    QPushButton* m_pushButtonLoadRegister;
    QPushButton* m_pushButtonSaveRegister;
    QFrame* line_4;
    QLabel* m_labelBlender;
    QSpinBox* m_spinBoxBlender;
    QLabel* m_labelBlender_2;
    QSlider* m_horizontalSliderBlender;

    QVBoxLayout* verticalLayout_tools_buttons;
    QPushButton* m_pushButtonSavePreferences;
    QPushButton* m_pushButtonPrint;

    // Row 1: the study tabs.
    QFrame* m_frame3;
    QHBoxLayout* horizontalLayout_frame3;
    QFrame* m_frame;
    QVBoxLayout* verticalLayout_thumbnails;
    QTreeWidget* m_tree_widget;
    QColumnView* columnView;
    QPushButton* pushButton;
    QFrame* m_frame8;
    QGridLayout* gridLayout_frame8;
    // Declared with its own type rather than QTabWidget, so code here can call what
    // QCheckedTabWidget adds without a cast.
    QCheckedTabWidget* m_tabWidget_reg;

    QMenuBar* m_menuBar;
    QMenu* menuArquivo;
    QStatusBar* m_statusBar;

    // Must run before any member is used: the class has no constructor and no initialisers, so the
    // pointers of a plainly declared form are indeterminate until they are assigned here.
    void setupUi(QMainWindow* window);
    // Works on existing widgets, so it is valid only after setupUi has created them.
    void retranslateUi(QMainWindow* window);

private:
    // These helpers take no parent argument and find their parents through the members, which
    // makes the order of the calls matter: a page has to exist before its group boxes are built.
    void setupHiddenRow();
    void setupBottomRow();
    void setupToolRow();
    void setupFileButtons();
    void setupToolTabs();
    void setupLayoutPage();
    void setup3DToolsPage();
    void setupClippingGroup();
    void setupReformattingGroup();
    void setup2DToolsPage();
    void setupSliceGroup();
    void setupViewerToolsPage();
    void setupRegisterPage();
    void setupStudyRow();
    // Hides nothing of Qt's, as the form is not a QWidget, but Qt's static function of the same
    // name has to be called here as QWidget::setTabOrder. Both widgets of a pair must exist by
    // then.
    void setTabOrder(QMainWindow* window);
    void retranslateTips();
};

#endif
