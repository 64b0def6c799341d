/*
 * Builds the main window's widget tree in code, gives every translatable text its wording and sets
 * the starting state. setupUi() is the entry point: it creates the central grid, lets one function
 * per grid row fill it, adds the menu and status bars, and then sets tab order, texts, title
 * margins, connections and initial indexes. The setup functions share their results through
 * members of Ui_QMainWindowZORV, so a parent frame must exist before the function that fills it,
 * and the whole tree before retranslateUi() and setTabOrder() use it. The helpers in the unnamed
 * namespace give widgets of one kind the same name handling, size and disabled start.
 */
#include "Ui_QMainWindowZORV.h"

#include "GradientEditor.h"
#include "QCheckedTabWidget.h"
#include "QToolSlider.h"

#include <QAction>
#include <QCheckBox>
#include <QColumnView>
#include <QComboBox>
#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMetaObject>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOption>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <initializer_list>

namespace {

// The translation context that every text is looked up in. It has to match the context in the
// translation files; with another value the lookups fail and the source texts are shown.
const char* const kContext = "QMainWindowZORV";
// Alpha 0 makes the background fully transparent, so a button with this sheet shows what is
// painted behind it.
const char* const kTransparent = "background-color: rgba(255, 255, 255, 0);";
// Bare declarations with a closing semicolon, because compactButton() appends its padding directly
// to this string.
const char* const kLucidaSheet = "font: 10pt \".Lucida Grande UI\";";

// Returns the source text itself when no translation is installed, so the window is readable
// without one. The English text is the lookup key: changing a word of it also detaches the
// translations made for the old wording.
QString tr(const char* text)
{
    return QCoreApplication::translate(kContext, text);
}

// Tooltips and the labels' texts are rich text in the form's usual wrapper.
QString richText(const QString& body)
{
    return QStringLiteral("<html><head/><body><p>") + body + QStringLiteral("</p></body></html>");
}

// Translates first and wraps afterwards, so the translation key is the plain sentence without
// markup. The text goes into the markup unescaped: a "<" or "&" in it, or in its translation, is
// read as HTML.
QString tip(const char* text)
{
    return richText(tr(text));
}

// Like tip(), with the size fixed in the markup: "Right" becomes a paragraph holding a span of
// 10pt around the word. The label therefore keeps 10pt even inside a group whose own font is set
// to 8 points.
QString spanText(const char* text)
{
    return richText(QStringLiteral("<span style=\" font-size:10pt;\">") + tr(text) + QStringLiteral("</span>"));
}

// Reads a whole resource as UTF-8. A path that cannot be opened gives a null string rather than an
// error; passed to setStyleSheet() it means no sheet, so a missing resource shows itself only in
// the window's look.
QString resourceText(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return QString();
    }
    return QString::fromUtf8(file.readAll());
}

// Starts from the application's default font and sets the size alone. A widget given this font
// goes on inheriting the attributes that were not set, such as family and weight, from its parent.
QFont pointFont(int points)
{
    QFont font;
    font.setPointSize(points);
    return font;
}

// Sets bold, italic and weight although they have ordinary values: an attribute set explicitly is
// no longer inherited from the parent widget's font. 50 is the normal weight on Qt 5's scale.
// Where the family is not installed, Qt's font matching picks a substitute.
QFont lucidaFont()
{
    QFont font;
    font.setFamily(QStringLiteral(".Lucida Grande UI"));
    font.setPointSize(10);
    font.setBold(false);
    font.setItalic(false);
    font.setWeight(50);
    return font;
}

// Returns the object with its own type, so a widget can be created, named and stored in a member
// in one expression. The names are more than labels: connectSlotsByName() finds the senders by
// them, and a style sheet selector such as QFrame#m_frame9_2 matches on them.
template <typename T>
T* named(T* object, const char* name)
{
    object->setObjectName(QString::fromLatin1(name));
    return object;
}

QFrame* makeFrame(QWidget* parent, const char* name, QFrame::Shape shape, QFrame::Shadow shadow)
{
    QFrame* frame = named(new QFrame(parent), name);
    frame->setFrameShape(shape);
    frame->setFrameShadow(shadow);
    return frame;
}

// The separator between two groups of a tool page: a QFrame whose shape is a line, so it takes its
// height from the row it stands in.
QFrame* makeVerticalLine(QWidget* parent, const char* name)
{
    return makeFrame(parent, name, QFrame::VLine, QFrame::Sunken);
}

// The tool row is 100 pixels high, which leaves a page 62 pixels: a group's
// title, two rows of controls of 19 pixels and the margins between fill it,
// so the groups keep their margins and spacings small and their controls at
// a legible height.
constexpr int kControlHeight = 19;
// Wide enough that one pixel of a slice or clip slider moves about one slice
// of a 200-slice volume where the screen has room; on a 1280-pixel screen
// the sliders give up a third of that, so that every page fits.
constexpr int kSliceSliderWidth = 150;
// At this width a pixel of a 200-slice volume's slider stands for about two slices instead of one.
constexpr int kNarrowSliceSliderWidth = 100;
// Room for a three-digit slice number beside the arrows.
constexpr int kSpinWidth = 50;
// What a group's frame keeps of its top edge on each side of its title.
constexpr int kTitleClearance = 10;
// Has no selector, so it can follow other declarations in one string; see compactButton().
const char* const kCompactButton = "padding: 0px 6px;";

// The margins run left, top, right, bottom. The top one is 0 here because clearTitle() replaces it
// once the title's height is known; a group that is compacted but never passed to clearTitle()
// would have its controls start under its title.
void compactGroup(QLayout* layout)
{
    layout->setContentsMargins(4, 0, 4, 1);
    layout->setSpacing(2);
}

// Lowers the gap between rows and leaves the one between columns. On a grid that also goes through
// compactGroup() it has to come second, since setSpacing() there sets both gaps.
void compactRows(QGridLayout* grid)
{
    grid->setVerticalSpacing(1);
}

// Equal minimum and maximum fix the height, whatever the font or style would ask for. Two such
// rows with a gap of 1 take 19 + 1 + 19 = 39 pixels; of a page's 62, less the form's margins of 1
// above and below, that leaves 21 for the title, the frame and the group's bottom margin.
void compactControl(QWidget* control)
{
    control->setMinimumHeight(kControlHeight);
    control->setMaximumHeight(kControlHeight);
}

// Replaces the widget's sheet, so declarations it should keep have to come in through styleSheet,
// each ended by a semicolon. With kLucidaSheet the result is the font declaration followed by
// "padding: 0px 6px;". The narrow padding is what lets the text fit into the fixed height. It
// takes any QWidget, and the radio buttons of the reformation group use it too.
void compactButton(QWidget* button, const QString& styleSheet = QString())
{
    button->setStyleSheet(styleSheet + QString::fromLatin1(kCompactButton));
    compactControl(button);
}

// The style sheet draws a group's frame half a line below the top of its
// title, so the title reaches into the frame: the group's controls start
// below it, and the frame is wide enough to show its top edge beside it.
// Known only once the style sheet applies, with the title set.
void clearTitle(QGroupBox* group)
{
    // A widget that was not shown yet has not been styled. This applies the style sheet now;
    // otherwise the title would be measured with the metrics of the unstyled widget.
    group->ensurePolished();
    // Filled in by hand because QGroupBox::initStyleOption() is protected. The text, its alignment
    // and the sub-controls decide where the style puts the title, so they have to describe the
    // group as it will be painted.
    QStyleOptionGroupBox option;
    option.initFrom(group);
    option.text = group->title();
    option.textAlignment = group->alignment();
    option.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
    const QRect title = group->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, group);
    QLayout* layout = group->layout();
    QMargins margins = layout->contentsMargins();
    // The title's rectangle is in the group's coordinates, while a layout margin counts from the
    // top of contentsRect(), hence the subtraction. QRect::bottom() is the last row inside the
    // rectangle, hence the + 1. A title ending on row 14 with contents starting at 2 gives 14 + 1
    // - 2 = 13. When the contents already start below the title, the difference is negative and
    // the margin becomes 0.
    margins.setTop(std::max(0, title.bottom() + 1 - group->contentsRect().top()));
    layout->setContentsMargins(margins);
    // Takes the larger of what the controls need and what the title needs. A title 120 pixels wide
    // asks for 120 + 2 * 10 = 140, so a group whose controls need 90 is widened to 140, and one
    // that needs 300 stays at 300.
    group->setMinimumWidth(std::max(group->minimumSizeHint().width(), title.width() + 2 * kTitleClearance));
}

// The width and height are those of the icon; the button's own size still comes from its layout
// and style. No text is set here, so a button that should have one gets it in retranslateUi().
QPushButton* makeIconButton(QWidget* parent, const char* name, const char* icon, int width, int height)
{
    QPushButton* button = named(new QPushButton(parent), name);
    button->setIcon(QIcon(QString::fromLatin1(icon)));
    button->setIconSize(QSize(width, height));
    return button;
}

// A null icon makes a plain text button. The button starts disabled and stays so until other code
// enables it. Radio buttons exclude each other among those with the same parent, so the parent
// passed here also decides which buttons form one choice.
QRadioButton* makeRadio(QWidget* parent, const char* name, const char* icon)
{
    QRadioButton* button = named(new QRadioButton(parent), name);
    if (icon) {
        button->setIcon(QIcon(QString::fromLatin1(icon)));
    }
    button->setEnabled(false);
    return button;
}

// Sets the range before the value, because setValue() cuts its argument to the current range: a
// clip slider's -100 would become 0 under Qt's default range of 0 to 99. A minimumWidth of 0 sets
// no minimum, and the layout then uses the slider's own size hint. The orientation has to be given
// since a QSlider built from a parent alone is vertical.
QSlider* setUpSlider(QSlider* slider, int minimum, int maximum, int value, int pageStep, int minimumWidth)
{
    slider->setEnabled(false);
    slider->setMinimumSize(QSize(minimumWidth, 0));
    slider->setMinimum(minimum);
    slider->setMaximum(maximum);
    slider->setPageStep(pageStep);
    slider->setValue(value);
    slider->setOrientation(Qt::Horizontal);
    return slider;
}

QSlider* makeSlider(QWidget* parent, const char* name, int minimum, int maximum, int value, int pageStep,
                    int minimumWidth)
{
    return setUpSlider(named(new QSlider(parent), name), minimum, maximum, value, pageStep, minimumWidth);
}

// A slice or clip slider: as wide as it prefers to be where the page has
// room, narrower where the screen is.
QSlider* makeSliceSlider(QWidget* parent, const char* name, int minimum, int maximum, int value)
{
    // Two widths are at work: the preferred one is handed to QToolSlider, the lower limit is set
    // as the widget's minimum. The page's layout can settle between 100 and 150 pixels. The page
    // step is 10 for each slider made here.
    return setUpSlider(named(new QToolSlider(kSliceSliderWidth, parent), name), minimum, maximum, value, 10,
                       kNarrowSliceSliderWidth);
}

// Keeps QSpinBox's default range of 0 to 99. A caller that needs other limits sets them
// afterwards, and before any value outside the default range, which would be cut otherwise.
QSpinBox* makeSpin(QWidget* parent, const char* name)
{
    QSpinBox* spin = named(new QSpinBox(parent), name);
    spin->setEnabled(false);
    spin->setMinimumWidth(kSpinWidth);
    compactControl(spin);
    return spin;
}

// The label is created empty; retranslateUi() gives it its text, so that a change of language
// needs no new widget.
QLabel* makeLabel(QWidget* parent, const char* name)
{
    return named(new QLabel(parent), name);
}

// The tool pages lay their groups out in one row inside a form layout. The
// row spans the page and ends in a stretch: the groups keep their preferred
// widths where there is room and give up some on a narrow screen.
QHBoxLayout* toolPageRow(QWidget* page, QFormLayout*& form, const char* formName, const char* rowName)
{
    form = named(new QFormLayout(page), formName);
    form->setSpacing(4);
    form->setContentsMargins(4, 1, 4, 1);
    form->setFormAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QHBoxLayout* row = named(new QHBoxLayout(), rowName);
    row->setSpacing(4);
    // The row was created without a parent, and the form takes ownership of it here. The spanning
    // role gives it both columns of the form; in the field role alone it would start to the right
    // of the label column.
    form->setLayout(0, QFormLayout::SpanningRole, row);
    return row;
}

// Has to follow the last group of the page: the stretch takes the width left over, and anything
// added behind it would be pushed to the right edge.
void endToolPageRow(QHBoxLayout* row)
{
    row->addStretch(1);
}

// The grid has no parent until setupClippingGroup() adds it to the group's layout. The widgets
// placed in it before that get the group box as parent explicitly, so they are owned from the
// start.
QGridLayout* clippingGrid(const char* name)
{
    QGridLayout* grid = named(new QGridLayout(), name);
    grid->setHorizontalSpacing(4);
    grid->setVerticalSpacing(1);
    return grid;
}

} // namespace

// Must run once per window, before any other member is used. The order inside matters: the rows
// need the central widget and its grid, the tab order needs the rows, the title margins need the
// texts, and the slots connected by name need the finished tree.
void Ui_QMainWindowZORV::setupUi(QMainWindow* window)
{
    // A name the caller gave the window is kept, so selectors or lookups that use it go on
    // working.
    if (window->objectName().isEmpty()) {
        window->setObjectName(QStringLiteral("QMainWindowZORV"));
    }
    // Only the starting size: the window can still be resized, within what its contents allow.
    window->resize(1900, 1500);
    // Set on the window, the sheet reaches every widget below it. Those with a sheet of their own
    // combine both, and the nearer one wins where they disagree.
    window->setStyleSheet(resourceText(QStringLiteral(":/zorv_dark_qss")));

    actionOpen_File = named(new QAction(window), "actionOpen_File");
    actionOpen_Files = named(new QAction(window), "actionOpen_Files");
    actionSave_Volume_as_NIfTI = named(new QAction(window), "actionSave_Volume_as_NIfTI");
    // Starts disabled, and while it is, its menu entry does nothing; other code has to enable it.
    actionSave_Volume_as_NIfTI->setEnabled(false);
    actionExit = named(new QAction(window), "actionExit");

    m_centralWidget = named(new QWidget(window), "m_centralWidget");
    gridLayout_3 = named(new QGridLayout(m_centralWidget), "gridLayout_3");
    gridLayout_3->setSpacing(0);
    gridLayout_3->setContentsMargins(0, 0, 0, 0);

    // The functions name their grid row themselves, so the order of the calls is not the order on
    // the screen: from the top come the tool row (0), the study row (1), the bottom row (2) and
    // the row of setupHiddenRow() (3). They only need m_centralWidget and gridLayout_3 to exist.
    setupHiddenRow();
    setupBottomRow();
    setupToolRow();
    setupStudyRow();
    // The window takes ownership of the central widget and gives it the space between the menu bar
    // and the status bar.
    window->setCentralWidget(m_centralWidget);

    m_menuBar = named(new QMenuBar(window), "m_menuBar");
    m_menuBar->setGeometry(QRect(0, 0, 1900, 26));
    menuArquivo = named(new QMenu(m_menuBar), "menuArquivo");
    window->setMenuBar(m_menuBar);
    m_statusBar = named(new QStatusBar(window), "m_statusBar");
    m_statusBar->setMinimumSize(QSize(100, 20));
    window->setStatusBar(m_statusBar);

    // Qt accepts a tab order only between widgets of one window. The tool pages are created
    // without a parent and join the window through addTab(), so this has to wait until the rows
    // are built.
    setTabOrder(window);

    m_menuBar->addAction(menuArquivo->menuAction());
    menuArquivo->addAction(actionOpen_File);
    menuArquivo->addAction(actionOpen_Files);
    menuArquivo->addAction(actionSave_Volume_as_NIfTI);
    menuArquivo->addSeparator();
    menuArquivo->addAction(actionExit);

    // Comes before clearTitle(), which measures the group titles set here. Code that changes a
    // title or the language later has to call for the measuring again, since retranslateUi() does
    // not do it.
    retranslateUi(window);
    // These are the groups that went through compactGroup() and so still have a top margin of 0. A
    // new titled group on a tool page belongs in this list.
    for (QGroupBox* group : {groupBox, m_groupBox_CR, m_groupBoxSliceLocation, groupBox_2}) {
        clearTitle(group);
    }
    // The buttons trigger the menu's actions instead of doing the work, so button, menu entry and
    // shortcut arrive at the same triggered() signal. The string form of connect() is checked at
    // run time only: a misspelt signal or slot compiles and leaves the button without effect.
    QObject::connect(m_pushButtonOpenFile, SIGNAL(clicked()), actionOpen_File, SLOT(trigger()));
    QObject::connect(m_pushButtonOpenDirectory, SIGNAL(clicked()), actionOpen_Files, SLOT(trigger()));
    QObject::connect(actionExit, SIGNAL(triggered()), window, SLOT(close()));

    m_pushButtonFirst->setDefault(false);
    // The index counts the addTab() calls in setupToolTabs(): 0 is Layout, 1 is 3D Tools.
    // Reordering those calls changes the page the window opens with.
    m_tabWidgetTools->setCurrentIndex(1);
    // Selects the fourth entry, "Rendertarget". It has to follow retranslateUi(), which empties
    // and refills the box and thereby puts the selection on the first entry.
    m_comboBoxFBOSize->setCurrentIndex(3);
    // -1 is Qt's index for no current page; the tab widget has no pages yet at this point.
    m_tabWidget_reg->setCurrentIndex(-1);

    // Connects slots of the window named on_<object name>_<signal> to the children with those
    // names, so renaming a widget can silently cut its slot off. As the last step it finds the
    // complete tree, and the index changes above do not reach the slots it connects.
    QMetaObject::connectSlotsByName(window);
}

// Builds the transfer function's buttons and editor and an empty frame for mouse tools, in the
// grid's last row. It only creates and places them: the function itself does not hide the row,
// although the frame's name speaks of invisible widgets.
void Ui_QMainWindowZORV::setupHiddenRow()
{
    m_frame_create_widgets_not_visibles =
        makeFrame(m_centralWidget, "m_frame_create_widgets_not_visibles", QFrame::StyledPanel, QFrame::Raised);
    horizontalLayout_hidden = named(new QHBoxLayout(m_frame_create_widgets_not_visibles), "horizontalLayout_hidden");

    m_frameMenuMouseTools =
        makeFrame(m_frame_create_widgets_not_visibles, "m_frameMenuMouseTools", QFrame::StyledPanel, QFrame::Raised);
    // 16777215 is the largest size Qt allows a widget and means no limit, so this caps the width
    // at 150 and leaves the height free. The other size limits with this number read the same way.
    m_frameMenuMouseTools->setMaximumSize(QSize(150, 16777215));
    horizontalLayout_hidden->addWidget(m_frameMenuMouseTools);

    m_frame_buttons_GE1 =
        makeFrame(m_frame_create_widgets_not_visibles, "m_frame_buttons_GE1", QFrame::StyledPanel, QFrame::Raised);
    horizontalLayout_GE1 = named(new QHBoxLayout(m_frame_buttons_GE1), "horizontalLayout_GE1");
    m_saveTFButton = named(new QPushButton(m_frame_buttons_GE1), "m_saveTFButton");
    horizontalLayout_GE1->addWidget(m_saveTFButton);
    m_loadTFButton = named(new QPushButton(m_frame_buttons_GE1), "m_loadTFButton");
    horizontalLayout_GE1->addWidget(m_loadTFButton);
    horizontalLayout_hidden->addWidget(m_frame_buttons_GE1);

    frame = makeFrame(m_frame_create_widgets_not_visibles, "frame", QFrame::StyledPanel, QFrame::Raised);
    verticalLayout_frame = named(new QVBoxLayout(frame), "verticalLayout_frame");
    gradienteditor = named(new GradientEditor(frame), "gradienteditor");
    // An explicit minimum height replaces the editor's own size hint as the lower limit, so its
    // row can shrink to 10 pixels. The width of 0 sets nothing.
    gradienteditor->setMinimumSize(QSize(0, 10));
    verticalLayout_frame->addWidget(gradienteditor);
    horizontalLayout_hidden->addWidget(frame);

    gridLayout_3->addWidget(m_frame_create_widgets_not_visibles, 3, 0, 1, 1);
}

// Builds the strip below the views: the button for the transfer function on the left and the
// player buttons beside it. The minimum and maximum heights are both 20, so the strip does not
// grow with the window.
void Ui_QMainWindowZORV::setupBottomRow()
{
    m_frame2 = makeFrame(m_centralWidget, "m_frame2", QFrame::NoFrame, QFrame::Raised);
    m_frame2->setMinimumSize(QSize(300, 20));
    m_frame2->setMaximumSize(QSize(16777215, 20));
    // Without a selector the declaration applies to this frame and to the widgets inside it, so
    // the player buttons get the black border colour as well, unless a nearer sheet says
    // otherwise.
    m_frame2->setStyleSheet(QStringLiteral("border-color: rgb(0, 0, 0);"));
    horizontalLayout_frame2 = named(new QHBoxLayout(m_frame2), "horizontalLayout_frame2");
    horizontalLayout_frame2->setSpacing(0);
    horizontalLayout_frame2->setContentsMargins(0, 0, 0, 0);

    m_frame7 = makeFrame(m_frame2, "m_frame7", QFrame::NoFrame, QFrame::Raised);
    m_frame7->setFixedWidth(400);
    horizontalLayout_frame7 = named(new QHBoxLayout(m_frame7), "horizontalLayout_frame7");
    horizontalLayout_frame7->setContentsMargins(0, 0, 0, 0);
    m_pushButton_FT = makeIconButton(m_frame7, "m_pushButton_FT", ":/slide_down1", 300, 16);
    m_pushButton_FT->setFixedWidth(300);
    // A right click emits customContextMenuRequested() instead of going to the button's own event
    // handler, so the menu has to be opened by a slot connected to that signal.
    m_pushButton_FT->setContextMenuPolicy(Qt::CustomContextMenu);
    m_pushButton_FT->setStyleSheet(QStringLiteral("/* the transfer-function strip keeps the window's look */"));
    horizontalLayout_frame7->addWidget(m_pushButton_FT, 0, Qt::AlignLeft);
    horizontalLayout_frame2->addWidget(m_frame7, 0, Qt::AlignLeft);

    m_frame6 = makeFrame(m_frame2, "m_frame6", QFrame::StyledPanel, QFrame::Sunken);
    m_frame6->setFixedWidth(300);
    gridLayout_player = named(new QGridLayout(m_frame6), "gridLayout_player");
    gridLayout_player->setSpacing(0);
    gridLayout_player->setContentsMargins(0, 0, 0, 0);
    // Describes one player button. member is the address of a class member, which lets the table
    // be written before the button exists; the loop stores the new button through it.
    struct PlayerButton {
        QPushButton** member;
        const char* name;
        const char* icon;
        bool autoRepeat;
    };
    // The order of the rows is the order on the screen: the first goes to column 0, the last to
    // column 5. With auto-repeat on, a button held down goes on sending clicks, which the step
    // buttons use to run through several slices.
    const PlayerButton buttons[] = {
        {&m_pushButtonFirst, "m_pushButtonFirst", ":/Images/lasttrack1.png", false},
        {&m_pushButtonBack, "m_pushButtonBack", ":/Images/rewind7.png", true},
        {&m_pushButtonPlay, "m_pushButtonPlay", ":/Images/play128.png", true},
        {&m_pushButtonPause, "m_pushButtonPause", ":/Images/pause52.png", false},
        {&m_pushButtonNext, "m_pushButtonNext", ":/Images/forward.png", true},
        {&m_pushButtonLast, "m_pushButtonLast", ":/Images/skip3.png", false},
    };
    int column = 0;
    for (const PlayerButton& b : buttons) {
        QPushButton* button = makeIconButton(m_frame6, b.name, b.icon, 20, 10);
        button->setEnabled(false);
        button->setCursor(QCursor(Qt::PointingHandCursor));
        button->setAutoRepeat(b.autoRepeat);
        gridLayout_player->addWidget(button, 0, column++, 1, 1);
        *b.member = button;
    }
    m_pushButtonPause->setStyleSheet(QString());
    m_pushButtonFirst->setStyleSheet(QString());
    // Centred in its own cell of the row, which lies to the right of m_frame7's; it is not the
    // middle of the window.
    horizontalLayout_frame2->addWidget(m_frame6, 0, Qt::AlignHCenter);

    gridLayout_3->addWidget(m_frame2, 2, 0, 1, 1);
}

// Builds the row above the views: the file buttons on the left, the tool tabs with two buttons
// beside them on the right. The frames are created before the functions that fill them, because
// setupFileButtons() uses m_frame4_2 as parent and setupToolTabs() uses m_frame9_2.
void Ui_QMainWindowZORV::setupToolRow()
{
    m_frame4_2 = makeFrame(m_centralWidget, "m_frame4_2", QFrame::Box, QFrame::Raised);
    m_frame4_2->setLineWidth(0);
    // The limit that the sizes of the tool pages are calculated from. Lowering it would cut their
    // second row of controls unless kControlHeight and the spacings shrink with it.
    m_frame4_2->setMaximumSize(QSize(16777215, 100));
    m_frame4_2->setStyleSheet(QStringLiteral("/* the tool row keeps the window's gradient */"));
    gridLayout_frame4_2 = named(new QGridLayout(m_frame4_2), "gridLayout_frame4_2");
    gridLayout_frame4_2->setContentsMargins(2, 2, 2, 2);

    setupFileButtons();
    gridLayout_frame4_2->addWidget(m_frame_6, 0, 0, 1, 1, Qt::AlignLeft);

    m_frame9_2 = makeFrame(m_frame4_2, "m_frame9_2", QFrame::StyledPanel, QFrame::Raised);
    // The selector names the frame, so the gradient is painted on this frame alone and not
    // repeated on the frames and separators inside it. It depends on the object name given above
    // and has to change with it.
    m_frame9_2->setStyleSheet(QStringLiteral(
        "/* the tools' panel: the window's grey gradient behind the tabs */\n"
        "QFrame#m_frame9_2 {\n"
        "background-color: QLinearGradient( x1: 0, y1: 0, x2: 0, y2: 1, stop: 0 #616161, stop: 0.5 #505050, "
        "stop: 0.6 #434343, stop: 1 #656565);\n"
        "}"));
    horizontalLayout_frame9_2 = named(new QHBoxLayout(m_frame9_2), "horizontalLayout_frame9_2");
    horizontalLayout_frame9_2->setContentsMargins(2, 1, 2, 1);
    setupToolTabs();
    horizontalLayout_frame9_2->addWidget(m_tabWidgetTools);

    verticalLayout_tools_buttons = named(new QVBoxLayout(), "verticalLayout_tools_buttons");
    m_pushButtonSavePreferences = makeIconButton(m_frame9_2, "m_pushButtonSavePreferences", ":/save", 30, 30);
    m_pushButtonSavePreferences->setEnabled(false);
    m_pushButtonSavePreferences->setStyleSheet(QString::fromLatin1(kTransparent));
    verticalLayout_tools_buttons->addWidget(m_pushButtonSavePreferences);
    m_pushButtonPrint = makeIconButton(m_frame9_2, "m_pushButtonPrint", ":/print", 30, 30);
    m_pushButtonPrint->setEnabled(false);
    verticalLayout_tools_buttons->addWidget(m_pushButtonPrint);
    horizontalLayout_frame9_2->addLayout(verticalLayout_tools_buttons);

    // Columns 1 and 2 of the grid stay empty and take no width, so the panel follows the file
    // buttons directly and gets the rest of the row.
    gridLayout_frame4_2->addWidget(m_frame9_2, 0, 3, 1, 1);
    gridLayout_3->addWidget(m_frame4_2, 0, 0, 1, 1);
}

// Arranges four buttons in two columns, using the label and field cells of a single form row for
// one vertical layout each. setupUi() later ties the two open buttons to the menu's actions.
void Ui_QMainWindowZORV::setupFileButtons()
{
    m_frame_6 = makeFrame(m_frame4_2, "m_frame_6", QFrame::Box, QFrame::Plain);
    m_frame_6->setLineWidth(0);
    formLayout_files = named(new QFormLayout(m_frame_6), "formLayout_files");
    verticalLayout_files1 = named(new QVBoxLayout(), "verticalLayout_files1");
    verticalLayout_files2 = named(new QVBoxLayout(), "verticalLayout_files2");

    m_pushButtonOpenFile = makeIconButton(m_frame_6, "m_pushButtonOpenFile", ":/file1", 30, 30);
    verticalLayout_files1->addWidget(m_pushButtonOpenFile);
    m_pushButtonOpenDirectory = makeIconButton(m_frame_6, "m_pushButtonOpenDirectory", ":/folder_files", 30, 30);
    verticalLayout_files1->addWidget(m_pushButtonOpenDirectory);
    m_pushButtonCloseAll = makeIconButton(m_frame_6, "m_pushButtonCloseAll", ":/Images/restart.png", 30, 30);
    verticalLayout_files2->addWidget(m_pushButtonCloseAll);
    m_pushButtonSaveImage = makeIconButton(m_frame_6, "m_pushButtonSaveImage", ":/camera", 30, 30);
    m_pushButtonSaveImage->setEnabled(false);
    verticalLayout_files2->addWidget(m_pushButtonSaveImage);

    formLayout_files->setLayout(0, QFormLayout::LabelRole, verticalLayout_files1);
    formLayout_files->setLayout(0, QFormLayout::FieldRole, verticalLayout_files2);
}

// Creates the tab widget and then its pages, each of which adds itself with addTab(). The order of
// the calls is therefore the order of the tabs, and setupUi() selects the opening page by that
// position.
void Ui_QMainWindowZORV::setupToolTabs()
{
    m_tabWidgetTools = named(new QTabWidget(m_frame9_2), "m_tabWidgetTools");
    m_tabWidgetTools->setEnabled(true);
    // This sheet belongs to the tab widget and applies to the pages below it, on top of the
    // window's own sheet.
    m_tabWidgetTools->setStyleSheet(resourceText(QStringLiteral(":/zorv_tools_qss")));
    setupLayoutPage();
    setup3DToolsPage();
    setup2DToolsPage();
    setupViewerToolsPage();
    setupRegisterPage();
}

// Places four layout buttons two by two: the form's row gives the line, and the label or field
// role the left or right cell. Button 1 is top left, 2 top right, 3 bottom left and 4 bottom
// right.
void Ui_QMainWindowZORV::setupLayoutPage()
{
    m_tabLayout = named(new QWidget(), "m_tabLayout");
    formLayout_layout = named(new QFormLayout(m_tabLayout), "formLayout_layout");
    struct LayoutButton {
        QPushButton** member;
        const char* name;
        const char* icon;
        int row;
        QFormLayout::ItemRole role;
    };
    const LayoutButton buttons[] = {
        {&m_pushButtonLayout1, "m_pushButtonLayout1", ":/one", 0, QFormLayout::LabelRole},
        {&m_pushButtonLayout2, "m_pushButtonLayout2", ":/two", 0, QFormLayout::FieldRole},
        {&m_pushButtonLayout3, "m_pushButtonLayout3", ":/four", 1, QFormLayout::LabelRole},
        {&m_pushButtonLayout4, "m_pushButtonLayout4", ":/vertical6", 1, QFormLayout::FieldRole},
    };
    for (const LayoutButton& b : buttons) {
        QPushButton* button = makeIconButton(m_tabLayout, b.name, b.icon, 15, 15);
        button->setStyleSheet(QString::fromLatin1(kTransparent));
        formLayout_layout->setWidget(b.row, b.role, button);
        *b.member = button;
    }
    // The page was created without a parent; addTab() puts it into the tab widget, which owns it
    // from then on. The title is empty until retranslateUi() looks the page up by its pointer. The
    // other pages follow the same pattern.
    m_tabWidgetTools->addTab(m_tabLayout, QString());
}

// Builds the page for the volume view: the mouse tools, then the clipping group, then the
// reformatting group, with a line between neighbours. The three radio buttons have the page as
// parent, so checking one unchecks the others.
void Ui_QMainWindowZORV::setup3DToolsPage()
{
    m_tab3DTools = named(new QWidget(), "m_tab3DTools");
    horizontalLayout_3D = toolPageRow(m_tab3DTools, formLayout_3D, "formLayout_3D", "horizontalLayout_3D");

    gridLayout_mouse3D = named(new QGridLayout(), "gridLayout_mouse3D");
    m_radioButtonMouseRotation3D = makeRadio(m_tab3DTools, "m_radioButtonMouseRotation3D", ":/mouse_rotation");
    m_radioButtonMouseRotation3D->setChecked(false);
    gridLayout_mouse3D->addWidget(m_radioButtonMouseRotation3D, 0, 0, 1, 1);
    m_radioButtonMouseMove3D = makeRadio(m_tab3DTools, "m_radioButtonMouseMove3D", ":/move");
    gridLayout_mouse3D->addWidget(m_radioButtonMouseMove3D, 0, 1, 1, 1);
    m_radioButtonMouseScale3D = makeRadio(m_tab3DTools, "m_radioButtonMouseScale3D", ":/zoom");
    gridLayout_mouse3D->addWidget(m_radioButtonMouseScale3D, 1, 0, 1, 1);
    m_pushButtonResetMouseTools3D = makeIconButton(m_tab3DTools, "m_pushButtonResetMouseTools3D", ":/reset1", 16, 16);
    // A click toggles this button's checked state, unlike the reset button of the 2D page, which
    // is an ordinary push button.
    m_pushButtonResetMouseTools3D->setCheckable(true);
    m_pushButtonResetMouseTools3D->setEnabled(false);
    gridLayout_mouse3D->addWidget(m_pushButtonResetMouseTools3D, 1, 1, 1, 1);
    horizontalLayout_3D->addLayout(gridLayout_mouse3D);

    line_5 = makeVerticalLine(m_tab3DTools, "line_5");
    horizontalLayout_3D->addWidget(line_5);
    // Runs before the line below it, because it creates the group box that is added to the row
    // there. The reformatting group and the slice group are handled the same way.
    setupClippingGroup();
    horizontalLayout_3D->addWidget(groupBox);
    line_3 = makeVerticalLine(m_tab3DTools, "line_3");
    horizontalLayout_3D->addWidget(line_3);
    setupReformattingGroup();
    horizontalLayout_3D->addWidget(m_groupBox_CR);

    endToolPageRow(horizontalLayout_3D);
    m_tabWidgetTools->addTab(m_tab3DTools, QString());
}

// Builds six clip controls, two for each axis, from one table. Each is a line of label, spin box
// and slider in columns 0 to 2. The range is -100 to 100, and an axis starts with its two sliders
// at opposite ends of it.
void Ui_QMainWindowZORV::setupClippingGroup()
{
    groupBox = named(new QGroupBox(m_tab3DTools), "groupBox");
    groupBox->setFont(pointFont(8));
    horizontalLayout_clipping = named(new QHBoxLayout(groupBox), "horizontalLayout_clipping");
    gridLayout_clipX = clippingGrid("gridLayout_clipX");
    gridLayout_clipY = clippingGrid("gridLayout_clipY");
    gridLayout_clipZ = clippingGrid("gridLayout_clipZ");

    struct ClipRow {
        QGridLayout* grid;
        int row;
        QLabel** label;
        const char* labelName;
        QSpinBox** spin;
        const char* spinName;
        QSlider** slider;
        const char* sliderName;
        int value;
        bool wide;
    };
    // The member names of a line do not all agree on the side. The x line that starts at -100 has
    // controls named "Left" and the label "Right"; on y, "Bottom" and "Top" are shown as "Front"
    // and "Back"; on z, "Back" and "Front" are shown as "Bottom" and "Top". Go by the texts in
    // retranslateUi() for what the user sees.
    const ClipRow rows[] = {
        {gridLayout_clipX, 0, &m_labelRightXClipping, "m_labelRightXClipping", &m_spinBoxXLeftClipping,
         "m_spinBoxXLeftClipping", &m_sliderClipXLeft, "m_sliderClipXLeft", -100, true},
        {gridLayout_clipX, 1, &m_labelLeftXClipping, "m_labelLeftXClipping", &m_spinBoxXRightClipping,
         "m_spinBoxXRightClipping", &m_sliderClipXRight, "m_sliderClipXRight", 100, false},
        {gridLayout_clipY, 0, &m_labelBottomYClipping, "m_labelBottomYClipping", &m_spinBoxYBottomClipping,
         "m_spinBoxYBottomClipping", &m_sliderClipYBottom, "m_sliderClipYBottom", -100, true},
        {gridLayout_clipY, 1, &m_labelTopYClipping, "m_labelTopYClipping", &m_spinBoxYTopClipping,
         "m_spinBoxYTopClipping", &m_sliderClipYTop, "m_sliderClipYTop", 100, false},
        {gridLayout_clipZ, 0, &m_labelBackzClipping, "m_labelBackzClipping", &m_spinBoxZBackClipping,
         "m_spinBoxZBackClipping", &m_sliderClipZBack, "m_sliderClipZBack", -100, true},
        {gridLayout_clipZ, 1, &m_labelFrontZClipping, "m_labelFrontZClipping", &m_spinBoxZFrontClipping,
         "m_spinBoxZFrontClipping", &m_sliderClipZFront, "m_sliderClipZFront", 100, false},
    };
    // Creates the three widgets of a line and stores them through the table's pointers, so the
    // members are valid only after this loop. The first entry, for example, puts
    // m_labelRightXClipping, m_spinBoxXLeftClipping and m_sliderClipXLeft into row 0 of the x
    // grid.
    for (const ClipRow& r : rows) {
        *r.label = makeLabel(groupBox, r.labelName);
        r.grid->addWidget(*r.label, r.row, 0, 1, 1);
        *r.spin = makeSpin(groupBox, r.spinName);
        r.grid->addWidget(*r.spin, r.row, 1, 1, 1);
        *r.slider = makeSliceSlider(groupBox, r.sliderName, -100, 100, r.value);
        r.grid->addWidget(*r.slider, r.row, 2, 1, 1);
    }
    // makeSpin() leaves the range at 0 to 99, which would cut a negative clip position to 0.
    m_spinBoxXLeftClipping->setMinimum(-100);
    m_spinBoxXLeftClipping->setMaximum(100);
    m_spinBoxXLeftClipping->setValue(0);
    m_spinBoxXLeftClipping->setWrapping(false);
    m_sliderClipXRight->setSingleStep(1);

    compactGroup(horizontalLayout_clipping);
    // Adding the three grids gives them their parent layout and sets the axes side by side, x
    // first.
    horizontalLayout_clipping->addLayout(gridLayout_clipX);
    horizontalLayout_clipping->addLayout(gridLayout_clipY);
    horizontalLayout_clipping->addLayout(gridLayout_clipZ);
}

// Builds the reformatting group as a grid of two rows: the depth with its slider below it in
// column 0, and four push buttons in columns 1 and 2. Paint and Zip stand above Crop and Reset.
void Ui_QMainWindowZORV::setupReformattingGroup()
{
    m_groupBox_CR = named(new QGroupBox(m_tab3DTools), "m_groupBox_CR");
    m_groupBox_CR->setFont(pointFont(8));
    gridLayout_CR = named(new QGridLayout(m_groupBox_CR), "gridLayout_CR");
    compactGroup(gridLayout_CR);
    // Follows compactGroup(), whose setSpacing(2) sets both gaps of a grid; the other way round
    // the rows would be 2 pixels apart again.
    compactRows(gridLayout_CR);

    horizontalLayout_depth = named(new QHBoxLayout(), "horizontalLayout_depth");
    m_labelDepthCR = makeLabel(m_groupBox_CR, "m_labelDepthCR");
    horizontalLayout_depth->addWidget(m_labelDepthCR);
    m_spinBoxDepthCR = named(new QDoubleSpinBox(m_groupBox_CR), "m_spinBoxDepthCR");
    // The user can neither type a depth nor step it with the arrows, while setValue() from code
    // still works. The box is not disabled, so it is not greyed out.
    m_spinBoxDepthCR->setReadOnly(true);
    m_spinBoxDepthCR->setMinimum(0.0);
    // The box ends at 55.0 while its slider runs from 0 to 300, so the two values are not
    // interchangeable: a slider position of 200 copied directly would be cut to 55.0. Code that
    // links them has to convert.
    m_spinBoxDepthCR->setMaximum(55.0);
    m_spinBoxDepthCR->setSingleStep(0.5);
    horizontalLayout_depth->addWidget(m_spinBoxDepthCR);
    label_2 = makeLabel(m_groupBox_CR, "label_2");
    horizontalLayout_depth->addWidget(label_2);
    gridLayout_CR->addLayout(horizontalLayout_depth, 0, 0, 1, 1);

    m_buttomPaint = named(new QPushButton(m_groupBox_CR), "m_buttomPaint");
    m_buttomPaint->setEnabled(false);
    gridLayout_CR->addWidget(m_buttomPaint, 0, 1, 1, 1);
    m_buttomZip = named(new QPushButton(m_groupBox_CR), "m_buttomZip");
    m_buttomZip->setEnabled(false);
    gridLayout_CR->addWidget(m_buttomZip, 0, 2, 1, 1);
    m_sliderDepthCR = makeSlider(m_groupBox_CR, "m_sliderDepthCR", 0, 300, 0, 10, 100);
    gridLayout_CR->addWidget(m_sliderDepthCR, 1, 0, 1, 1);
    m_buttomCrop = named(new QPushButton(m_groupBox_CR), "m_buttomCrop");
    m_buttomCrop->setEnabled(false);
    gridLayout_CR->addWidget(m_buttomCrop, 1, 1, 1, 1);
    m_buttomReset = named(new QPushButton(m_groupBox_CR), "m_buttomReset");
    m_buttomReset->setEnabled(false);
    gridLayout_CR->addWidget(m_buttomReset, 1, 2, 1, 1);
    // The controls of both rows get the fixed height here; the slider keeps its own, as it is no
    // taller than its row needs it to be set.
    compactControl(m_spinBoxDepthCR);
    for (QPushButton* button : {m_buttomPaint, m_buttomZip, m_buttomCrop, m_buttomReset}) {
        compactButton(button);
    }
}

// Builds the page for the slice views: the mouse tools in two columns, the slice group and the
// reformation group. The mouse tools' radio buttons are children of the page and so form one
// exclusive choice.
void Ui_QMainWindowZORV::setup2DToolsPage()
{
    m_tab2DTools = named(new QWidget(), "m_tab2DTools");
    horizontalLayout_2D = toolPageRow(m_tab2DTools, formLayout_2D, "formLayout_2D", "horizontalLayout_2D");

    verticalLayout_mouse2D_1 = named(new QVBoxLayout(), "verticalLayout_mouse2D_1");
    m_radioButtonMouseRotation2D = makeRadio(m_tab2DTools, "m_radioButtonMouseRotation2D", ":/rotation2D");
    m_radioButtonMouseRotation2D->setChecked(false);
    verticalLayout_mouse2D_1->addWidget(m_radioButtonMouseRotation2D);
    m_radioButtonMouseScale2D = makeRadio(m_tab2DTools, "m_radioButtonMouseScale2D", ":/zoom");
    verticalLayout_mouse2D_1->addWidget(m_radioButtonMouseScale2D);
    horizontalLayout_2D->addLayout(verticalLayout_mouse2D_1);

    verticalLayout_mouse2D_2 = named(new QVBoxLayout(), "verticalLayout_mouse2D_2");
    m_radioButtonMouseMove2D = makeRadio(m_tab2DTools, "m_radioButtonMouseMove2D", ":/move");
    m_radioButtonMouseMove2D->setShortcut(QKeySequence());
    verticalLayout_mouse2D_2->addWidget(m_radioButtonMouseMove2D);
    m_pushButtonResetMouseTools2D = makeIconButton(m_tab2DTools, "m_pushButtonResetMouseTools2D", ":/reset1", 16, 16);
    m_pushButtonResetMouseTools2D->setEnabled(false);
    verticalLayout_mouse2D_2->addWidget(m_pushButtonResetMouseTools2D);
    horizontalLayout_2D->addLayout(verticalLayout_mouse2D_2);

    line_6 = makeVerticalLine(m_tab2DTools, "line_6");
    horizontalLayout_2D->addWidget(line_6);
    setupSliceGroup();
    horizontalLayout_2D->addWidget(m_groupBoxSliceLocation);
    line_8 = makeVerticalLine(m_tab2DTools, "line_8");
    horizontalLayout_2D->addWidget(line_8);

    groupBox_2 = named(new QGroupBox(m_tab2DTools), "groupBox_2");
    groupBox_2->setFont(pointFont(10));
    verticalLayout_MPR = named(new QVBoxLayout(groupBox_2), "verticalLayout_MPR");
    compactGroup(verticalLayout_MPR);
    // Narrower than the 2 pixels compactGroup() has just set, so it has to come after it. The two
    // buttons then take 19 + 1 + 19 = 39 pixels, like the two-row grids of the other groups.
    verticalLayout_MPR->setSpacing(1);
    // The parent is the group box, not the page, so this button and the next exclude each other
    // but not the page's rotate, zoom and move buttons. Switching between the two sets has to be
    // handled by other code.
    m_radioButtonMouseRotationPlane2D = makeRadio(groupBox_2, "m_radioButtonMouseRotationPlane2D", nullptr);
    m_radioButtonMouseRotationPlane2D->setFont(lucidaFont());
    // A font in a style sheet takes precedence over one from setFont(), so it is this sheet that
    // decides how the text looks.
    compactButton(m_radioButtonMouseRotationPlane2D, QString::fromLatin1(kLucidaSheet));
    verticalLayout_MPR->addWidget(m_radioButtonMouseRotationPlane2D);
    m_radioButtonMouseMovePlane2D = makeRadio(groupBox_2, "m_radioButtonMouseMovePlane2D", nullptr);
    compactButton(m_radioButtonMouseMovePlane2D, QString::fromLatin1(kLucidaSheet));
    verticalLayout_MPR->addWidget(m_radioButtonMouseMovePlane2D);
    horizontalLayout_2D->addWidget(groupBox_2);

    endToolPageRow(horizontalLayout_2D);
    m_tabWidgetTools->addTab(m_tab2DTools, QString());
}

// Builds the slice controls in two grids. The left one has a line each for axial and sagittal; the
// right one has the coronal line and, below it, the reset button and the two check boxes. Three
// lines of sliders would not fit the page's height, which has room for two.
void Ui_QMainWindowZORV::setupSliceGroup()
{
    m_groupBoxSliceLocation = named(new QGroupBox(m_tab2DTools), "m_groupBoxSliceLocation");
    m_groupBoxSliceLocation->setFont(pointFont(10));
    horizontalLayout_slices = named(new QHBoxLayout(m_groupBoxSliceLocation), "horizontalLayout_slices");
    gridLayout_slicesLeft = named(new QGridLayout(), "gridLayout_slicesLeft");
    gridLayout_slicesRight = named(new QGridLayout(), "gridLayout_slicesRight");
    QWidget* group = m_groupBoxSliceLocation;

    m_labelAxialSlice = makeLabel(group, "m_labelAxialSlice");
    gridLayout_slicesLeft->addWidget(m_labelAxialSlice, 0, 0, 1, 1);
    m_spinBoxAxialSlice = makeSpin(group, "m_spinBoxAxialSlice");
    gridLayout_slicesLeft->addWidget(m_spinBoxAxialSlice, 0, 1, 1, 1);
    m_sliderAxialSlice = makeSliceSlider(group, "m_sliderAxialSlice", 0, 100, 0);
    gridLayout_slicesLeft->addWidget(m_sliderAxialSlice, 0, 2, 1, 1);
    m_labelSagitalSlice = makeLabel(group, "m_labelSagitalSlice");
    gridLayout_slicesLeft->addWidget(m_labelSagitalSlice, 1, 0, 1, 1);
    m_spinBoxSagitalSlice = makeSpin(group, "m_spinBoxSagitalSlice");
    gridLayout_slicesLeft->addWidget(m_spinBoxSagitalSlice, 1, 1, 1, 1);
    m_sliderSagitalSlice = makeSliceSlider(group, "m_sliderSagitalSlice", 0, 100, 0);
    m_sliderSagitalSlice->setSingleStep(1);
    gridLayout_slicesLeft->addWidget(m_sliderSagitalSlice, 1, 2, 1, 1);

    // Label and spin box share one cell of the grid, so the reset button in the row below can be
    // as wide as both together.
    horizontalLayout_coronal = named(new QHBoxLayout(), "horizontalLayout_coronal");
    m_labelCoronalSlice = makeLabel(group, "m_labelCoronalSlice");
    horizontalLayout_coronal->addWidget(m_labelCoronalSlice);
    m_spinBoxCoronalSlice = makeSpin(group, "m_spinBoxCoronalSlice");
    horizontalLayout_coronal->addWidget(m_spinBoxCoronalSlice);
    gridLayout_slicesRight->addLayout(horizontalLayout_coronal, 0, 1, 1, 1);
    m_sliderCoronalSlice = makeSliceSlider(group, "m_sliderCoronalSlice", 0, 100, 0);
    gridLayout_slicesRight->addWidget(m_sliderCoronalSlice, 0, 2, 1, 1);
    // The caption of the check box m_checkBoxCursor, which stands below it in the same column and
    // itself reads "Enable". Moving one means moving the other.
    label_6 = makeLabel(group, "label_6");
    gridLayout_slicesRight->addWidget(label_6, 0, 3, 1, 1);

    m_pushButtonResetSlices = named(new QPushButton(group), "m_pushButtonResetSlices");
    m_pushButtonResetSlices->setEnabled(false);
    m_pushButtonResetSlices->setFont(lucidaFont());
    compactButton(m_pushButtonResetSlices, QString::fromLatin1(kLucidaSheet));
    gridLayout_slicesRight->addWidget(m_pushButtonResetSlices, 1, 1, 1, 1);
    m_checkBoxSynchronizeWithClipping = named(new QCheckBox(group), "m_checkBoxSynchronizeWithClipping");
    m_checkBoxSynchronizeWithClipping->setEnabled(false);
    m_checkBoxSynchronizeWithClipping->setFont(pointFont(10));
    m_checkBoxSynchronizeWithClipping->setChecked(false);
    gridLayout_slicesRight->addWidget(m_checkBoxSynchronizeWithClipping, 1, 2, 1, 1);
    m_checkBoxCursor = named(new QCheckBox(group), "m_checkBoxCursor");
    m_checkBoxCursor->setEnabled(false);
    m_checkBoxCursor->setFont(pointFont(10));
    m_checkBoxCursor->setChecked(false);
    gridLayout_slicesRight->addWidget(m_checkBoxCursor, 1, 3, 1, 1);

    compactGroup(horizontalLayout_slices);
    compactRows(gridLayout_slicesLeft);
    compactRows(gridLayout_slicesRight);
    // The labels and check boxes share their rows with controls of the fixed height, and a taller
    // one would stretch its row; the spin boxes and the button already have that height. The
    // list's type is spelled out because it mixes QLabel and QCheckBox pointers, from which no
    // common type is deduced.
    for (QWidget* control :
         std::initializer_list<QWidget*>{m_labelAxialSlice, m_labelSagitalSlice, m_labelCoronalSlice, label_6,
                                         m_checkBoxSynchronizeWithClipping, m_checkBoxCursor}) {
        compactControl(control);
    }
    horizontalLayout_slices->addLayout(gridLayout_slicesLeft);
    horizontalLayout_slices->addLayout(gridLayout_slicesRight);
}

// Builds the page for the display settings: orientation, noise threshold and rendering resolution.
// The two combo boxes are left empty here and get their entries in retranslateUi().
void Ui_QMainWindowZORV::setupViewerToolsPage()
{
    m_tabViewerTools = named(new QWidget(), "m_tabViewerTools");
    horizontalLayout_viewer =
        toolPageRow(m_tabViewerTools, formLayout_viewer, "formLayout_viewer", "horizontalLayout_viewer");

    verticalLayout_orientation = named(new QVBoxLayout(), "verticalLayout_orientation");
    m_radioButtonRadiological = makeRadio(m_tabViewerTools, "m_radioButtonRadiological", nullptr);
    // One of the two orientations is checked from the start. They share a parent, so checking one
    // unchecks the other, and a click on the checked one does not clear it.
    m_radioButtonRadiological->setChecked(true);
    verticalLayout_orientation->addWidget(m_radioButtonRadiological);
    m_radioButtonNeurological = makeRadio(m_tabViewerTools, "m_radioButtonNeurological", nullptr);
    m_radioButtonNeurological->setChecked(false);
    verticalLayout_orientation->addWidget(m_radioButtonNeurological);
    horizontalLayout_viewer->addLayout(verticalLayout_orientation);

    line = makeVerticalLine(m_tabViewerTools, "line");
    horizontalLayout_viewer->addWidget(line);

    gridLayout_threshold = named(new QGridLayout(), "gridLayout_threshold");
    m_checkBoxEnableThreshold = named(new QCheckBox(m_tabViewerTools), "m_checkBoxEnableThreshold");
    m_checkBoxEnableThreshold->setEnabled(false);
    m_checkBoxEnableThreshold->setFont(pointFont(10));
    m_checkBoxEnableThreshold->setChecked(false);
    // Spans both columns, so the check box stands above the spin box and the slider of the next
    // row without widening the spin box's column.
    gridLayout_threshold->addWidget(m_checkBoxEnableThreshold, 0, 0, 1, 2);
    m_spinBoxThreshold = makeSpin(m_tabViewerTools, "m_spinBoxThreshold");
    gridLayout_threshold->addWidget(m_spinBoxThreshold, 1, 0, 1, 1);
    m_horizontalSliderThreshold = makeSlider(m_tabViewerTools, "m_horizontalSliderThreshold", 0, 4096, 0, 10, 0);
    // An arrow key moves the threshold by 20 on the range of 0 to 4096; dragging can still reach
    // the values between.
    m_horizontalSliderThreshold->setSingleStep(20);
    gridLayout_threshold->addWidget(m_horizontalSliderThreshold, 1, 1, 1, 1);
    horizontalLayout_viewer->addLayout(gridLayout_threshold);

    line_2 = makeVerticalLine(m_tabViewerTools, "line_2");
    horizontalLayout_viewer->addWidget(line_2);

    gridLayout_rendering = named(new QGridLayout(), "gridLayout_rendering");
    label = makeLabel(m_tabViewerTools, "label");
    gridLayout_rendering->addWidget(label, 0, 0, 1, 1);
    m_comboBoxFBOSize = named(new QComboBox(m_tabViewerTools), "m_comboBoxFBOSize");
    m_comboBoxFBOSize->setStyleSheet(QString());
    gridLayout_rendering->addWidget(m_comboBoxFBOSize, 0, 1, 1, 1);
    label_17 = makeLabel(m_tabViewerTools, "label_17");
    gridLayout_rendering->addWidget(label_17, 1, 0, 1, 1);
    m_comboBoxSteps = named(new QComboBox(m_tabViewerTools), "m_comboBoxSteps");
    gridLayout_rendering->addWidget(m_comboBoxSteps, 1, 1, 1, 1);
    horizontalLayout_viewer->addLayout(gridLayout_rendering);

    line_7 = makeVerticalLine(m_tabViewerTools, "line_7");
    horizontalLayout_viewer->addWidget(line_7);

    endToolPageRow(horizontalLayout_viewer);
    m_tabWidgetTools->addTab(m_tabViewerTools, QString());
}

// Builds the registration page: three buttons in one column, then the blending controls. Register
// is checkable and so keeps a pressed state that a click toggles; Load and Save are ordinary
// buttons.
void Ui_QMainWindowZORV::setupRegisterPage()
{
    m_tabRegister = named(new QWidget(), "m_tabRegister");
    horizontalLayout_register =
        toolPageRow(m_tabRegister, formLayout_register, "formLayout_register", "horizontalLayout_register");

    gridLayout_register = named(new QGridLayout(), "gridLayout_register");
    m_pushButtonRegister = named(new QPushButton(m_tabRegister), "m_pushButtonRegister");
    m_pushButtonRegister->setCheckable(true);
    m_pushButtonRegister->setEnabled(false);
    gridLayout_register->addWidget(m_pushButtonRegister, 0, 0, 1, 1);
    m_pushButtonLoadRegister = named(new QPushButton(m_tabRegister), "m_pushButtonLoadRegister");
    m_pushButtonLoadRegister->setEnabled(false);
    gridLayout_register->addWidget(m_pushButtonLoadRegister, 1, 0, 1, 1);
    m_pushButtonSaveRegister = named(new QPushButton(m_tabRegister), "m_pushButtonSaveRegister");
    m_pushButtonSaveRegister->setEnabled(false);
    gridLayout_register->addWidget(m_pushButtonSaveRegister, 2, 0, 1, 1);
    // The only tool page with three rows of buttons. 3 * 19 pixels and two gaps of 1 make 59,
    // which just fits the 60 that the page's 62 leave inside the form's margins. A gap of 2 would
    // already exceed them.
    compactRows(gridLayout_register);
    for (QPushButton* button : {m_pushButtonRegister, m_pushButtonLoadRegister, m_pushButtonSaveRegister}) {
        compactButton(button);
    }
    horizontalLayout_register->addLayout(gridLayout_register);

    line_4 = makeVerticalLine(m_tabRegister, "line_4");
    horizontalLayout_register->addWidget(line_4);

    m_labelBlender = makeLabel(m_tabRegister, "m_labelBlender");
    horizontalLayout_register->addWidget(m_labelBlender);
    m_spinBoxBlender = makeSpin(m_tabRegister, "m_spinBoxBlender");
    // Raises Qt's default maximum of 99, which would cut a full 100 percent.
    m_spinBoxBlender->setMaximum(100);
    m_spinBoxBlender->setValue(0);
    horizontalLayout_register->addWidget(m_spinBoxBlender);
    m_labelBlender_2 = makeLabel(m_tabRegister, "m_labelBlender_2");
    horizontalLayout_register->addWidget(m_labelBlender_2);
    m_horizontalSliderBlender = makeSlider(m_tabRegister, "m_horizontalSliderBlender", 0, 100, 50, 10, 0);
    // Undoes the disabled start that makeSlider() gives each slider; this is the one slider of the
    // window that can be moved right away.
    m_horizontalSliderBlender->setEnabled(true);
    horizontalLayout_register->addWidget(m_horizontalSliderBlender);

    endToolPageRow(horizontalLayout_register);
    m_tabWidgetTools->addTab(m_tabRegister, QString());
}

// Builds the row that holds the views: the thumbnail column on the left and, beside it, the tab
// widget for the studies, which is still without pages.
void Ui_QMainWindowZORV::setupStudyRow()
{
    m_frame3 = makeFrame(m_centralWidget, "m_frame3", QFrame::Panel, QFrame::Sunken);
    horizontalLayout_frame3 = named(new QHBoxLayout(m_frame3), "horizontalLayout_frame3");
    horizontalLayout_frame3->setSpacing(0);
    horizontalLayout_frame3->setContentsMargins(0, 0, 0, 0);

    m_frame = makeFrame(m_frame3, "m_frame", QFrame::StyledPanel, QFrame::Raised);
    // A maximum width of 0 keeps the thumbnail column closed although its widgets exist. Other
    // code opens it by raising the limit; the height is not limited.
    m_frame->setMaximumSize(QSize(0, 16777215));
    verticalLayout_thumbnails = named(new QVBoxLayout(m_frame), "verticalLayout_thumbnails");
    m_tree_widget = named(new QTreeWidget(m_frame), "m_tree_widget");
    QTreeWidgetItem* header = new QTreeWidgetItem();
    header->setIcon(0, QIcon(QStringLiteral(":/volume")));
    // The tree takes ownership of the header item. retranslateUi() reaches it through headerItem()
    // to set its text, so the item has to be in place by then.
    m_tree_widget->setHeaderItem(header);
    m_tree_widget->setStyleSheet(QStringLiteral("/* thumbnails of the loaded volumes */\n"
                                                "QTreeWidget {\n"
                                                "background-color: rgb(60, 60, 60);\n"
                                                "}"));
    m_tree_widget->setDragEnabled(true);
    // Items can be dragged out of the tree, but it accepts no drop, so a drag cannot reorder or
    // nest the thumbnails.
    m_tree_widget->setDragDropMode(QAbstractItemView::DragOnly);
    m_tree_widget->setDropIndicatorShown(false);
    m_tree_widget->setIconSize(QSize(96, 96));
    // Shortens a long name in its middle, so that its beginning and its end stay readable.
    m_tree_widget->setTextElideMode(Qt::ElideMiddle);
    m_tree_widget->setAnimated(true);
    verticalLayout_thumbnails->addWidget(m_tree_widget);
    columnView = named(new QColumnView(m_frame), "columnView");
    verticalLayout_thumbnails->addWidget(columnView);
    pushButton = named(new QPushButton(m_frame), "pushButton");
    pushButton->setIconSize(QSize(32, 32));
    verticalLayout_thumbnails->addWidget(pushButton);
    horizontalLayout_frame3->addWidget(m_frame);

    m_frame8 = makeFrame(m_frame3, "m_frame8", QFrame::NoFrame, QFrame::Raised);
    gridLayout_frame8 = named(new QGridLayout(m_frame8), "gridLayout_frame8");
    gridLayout_frame8->setContentsMargins(0, 0, 0, 0);
    m_tabWidget_reg = named(new QCheckedTabWidget(m_frame8), "m_tabWidget_reg");
    // Without a selector the background also applies to the widgets inside, including pages added
    // later, unless they bring a sheet of their own.
    m_tabWidget_reg->setStyleSheet(QStringLiteral("background-color: rgb(76, 76, 76);"));
    gridLayout_frame8->addWidget(m_tabWidget_reg, 0, 0, 1, 1);
    horizontalLayout_frame3->addWidget(m_frame8);

    gridLayout_3->addWidget(m_frame3, 1, 0, 1, 1);
}

// Chains the controls of the 3D, 2D and viewer pages in the order the Tab key visits them. Widgets
// missing from the list, such as those of the reformatting group and the registration page, are
// not placed by it. Each pointer in the list must have been set by the setup functions.
void Ui_QMainWindowZORV::setTabOrder(QMainWindow* window)
{
    // Packed by hand, in the order the focus takes.
    // clang-format off
    QWidget* const order[] = {
        m_radioButtonMouseRotation3D, m_radioButtonMouseMove3D, m_radioButtonMouseScale3D,
        m_pushButtonResetMouseTools3D, m_spinBoxXLeftClipping, m_sliderClipXLeft, m_spinBoxXRightClipping,
        m_sliderClipXRight, m_spinBoxYBottomClipping, m_sliderClipYBottom, m_spinBoxYTopClipping, m_sliderClipYTop,
        m_spinBoxZBackClipping, m_sliderClipZBack, m_spinBoxZFrontClipping, m_sliderClipZFront,
        m_radioButtonMouseRotation2D, m_radioButtonMouseScale2D, m_radioButtonMouseMove2D,
        m_pushButtonResetMouseTools2D, m_spinBoxAxialSlice, m_sliderAxialSlice, m_spinBoxSagitalSlice,
        m_sliderSagitalSlice, m_spinBoxCoronalSlice, m_sliderCoronalSlice, m_pushButtonResetSlices,
        m_checkBoxSynchronizeWithClipping, m_checkBoxCursor, m_radioButtonRadiological, m_radioButtonNeurological,
        m_checkBoxEnableThreshold, m_spinBoxThreshold, m_horizontalSliderThreshold, m_comboBoxFBOSize,
        m_comboBoxSteps,
    };
    // clang-format on
    for (size_t i = 1; i < sizeof(order) / sizeof(order[0]); ++i) {
        // Links neighbours: the pass for i = 1 puts m_radioButtonMouseMove3D after
        // m_radioButtonMouseRotation3D, the next one puts the zoom button after that. Each call
        // starts from the widget placed by the one before, so the pairs have to be made from front
        // to back.
        window->setTabOrder(order[i - 1], order[i]);
    }
}

// Sets texts, shortcuts and combo box entries on existing widgets and creates no widget, so it can
// run again after a change of language. It needs the complete tree and ends with
// retranslateTips(). Besides the texts it resets the selection of both combo boxes.
void Ui_QMainWindowZORV::retranslateUi(QMainWindow* window)
{
    window->setWindowTitle(tr("ZORV - V3.0"));
    actionOpen_File->setText(tr("Open File..."));
    // The key sequence goes through the translation too, so a translation can assign another
    // shortcut; it has to be a string that QKeySequence can parse.
    actionOpen_File->setShortcut(QKeySequence(tr("Ctrl+O")));
    actionSave_Volume_as_NIfTI->setText(tr("Save Volume as NIfTI..."));
    actionOpen_Files->setText(tr("Open Directory..."));
    actionOpen_Files->setShortcut(QKeySequence(tr("Ctrl+Shift+O")));
    actionExit->setText(tr("Exit"));
    actionExit->setShortcut(QKeySequence(tr("Ctrl+Q")));

    m_saveTFButton->setText(tr("Save"));
    m_loadTFButton->setText(tr("Load"));
    m_radioButtonMouseRotation3D->setText(tr("Rotation 3D"));
    m_radioButtonMouseMove3D->setText(tr("Move"));
    m_radioButtonMouseScale3D->setText(tr("Zoom"));
    m_pushButtonResetMouseTools3D->setText(tr("Reset"));
    groupBox->setTitle(tr("Clipping Tools"));
    m_labelRightXClipping->setText(spanText("Right"));
    m_labelLeftXClipping->setText(spanText("Left"));
    m_labelBottomYClipping->setText(spanText("Front"));
    m_labelTopYClipping->setText(spanText("Back"));
    m_labelBackzClipping->setText(spanText("Bottom"));
    m_labelFrontZClipping->setText(spanText("Top"));
    m_groupBox_CR->setTitle(tr("Curvilinear Reformatting"));
    m_labelDepthCR->setText(spanText("Depth"));
    label_2->setText(tr("mm"));
    m_buttomPaint->setText(tr("  Paint  "));
    m_buttomZip->setText(tr("   Zip   "));
    m_buttomCrop->setText(tr("Crop"));
    m_buttomReset->setText(tr(" Reset "));
    m_radioButtonMouseRotation2D->setText(tr("Rotation 2D"));
    m_radioButtonMouseScale2D->setText(tr("Zoom"));
    m_radioButtonMouseMove2D->setText(tr("Move"));
    m_pushButtonResetMouseTools2D->setText(tr("Reset"));
    m_groupBoxSliceLocation->setTitle(tr("Slice location"));
    m_labelAxialSlice->setText(spanText("Axial"));
    m_labelSagitalSlice->setText(spanText("Sagital"));
    m_labelCoronalSlice->setText(spanText("Coronal"));
    label_6->setText(spanText("Cursor"));
    m_pushButtonResetSlices->setText(tr("Reset Slices"));
    m_checkBoxSynchronizeWithClipping->setText(tr("Sync with Clip 3D"));
    m_checkBoxCursor->setText(tr("Enable"));
    groupBox_2->setTitle(tr("Multiplanar Reformation"));
    m_radioButtonMouseRotationPlane2D->setText(tr("Rotate Plane"));
    m_radioButtonMouseMovePlane2D->setText(tr("Move Plane"));
    m_radioButtonRadiological->setText(tr("Radiological"));
    m_radioButtonNeurological->setText(tr("Neurological"));
    m_checkBoxEnableThreshold->setText(tr("Enable ThresholdNoise"));
    label->setText(spanText("Resolution"));
    label_17->setText(spanText("Resolution for each pixel"));
    m_pushButtonRegister->setText(tr("Register"));
    m_pushButtonLoadRegister->setText(tr("Load"));
    m_pushButtonSaveRegister->setText(tr("Save"));
    // tip() serves as the plain rich-text wrapper here: the label gets no fixed 10pt size, unlike
    // those set with spanText().
    m_labelBlender->setText(tip("Blender (Percent.)"));
    m_labelBlender_2->setText(tip("%"));
    m_tree_widget->headerItem()->setText(0, tr("Thumbnails"));
    pushButton->setText(tr("h"));

    const char* const fboItems[] = {"1/8 of Rendertarget", "1/4 of Rendertarget", "1/2 of Rendertarget", "Rendertarget",
                                    "2x Rendertarget",     "4x Rendertarget",     "8x Rendertarget"};
    // Without clearing, a second call would leave the old entries behind the new ones. Emptying
    // the box loses the selection, and Qt selects the first entry inserted after that; a caller
    // that wants to keep the user's choice has to save and restore the index.
    m_comboBoxFBOSize->clear();
    int index = 0;
    // The position is what identifies an entry, since the text changes with the language.
    // setupUi() relies on "Rendertarget" being at position 3, so a new entry in front of it shifts
    // that choice.
    for (const char* item : fboItems) {
        m_comboBoxFBOSize->insertItem(index++, tr(item));
    }
    const char* const stepItems[] = {"Auto", "100", "200", "300", "400", "500", "600", "700", "800", "900", "1000"};
    m_comboBoxSteps->clear();
    // Starts the positions again for the second box. Its first entry, "Auto", is the one selected
    // afterwards, because setupUi() sets no index for this box.
    index = 0;
    for (const char* item : stepItems) {
        m_comboBoxSteps->insertItem(index++, tr(item));
    }

    // Finds the tab by its page, so titles and tool tips stay with the right page even if the
    // order of the tabs changes.
    m_tabWidgetTools->setTabText(m_tabWidgetTools->indexOf(m_tabLayout), tr("Layout"));
    m_tabWidgetTools->setTabText(m_tabWidgetTools->indexOf(m_tab3DTools), tr("3D Tools"));
    m_tabWidgetTools->setTabToolTip(m_tabWidgetTools->indexOf(m_tab3DTools),
                                    tip("Edit the 3D view (top left window)."));
    m_tabWidgetTools->setTabText(m_tabWidgetTools->indexOf(m_tab2DTools), tr("2D Tools"));
    m_tabWidgetTools->setTabToolTip(m_tabWidgetTools->indexOf(m_tab2DTools),
                                    tip("Edit the axial, sagittal and coronal (2D) views."));
    m_tabWidgetTools->setTabText(m_tabWidgetTools->indexOf(m_tabViewerTools), tr("Viewer Tools"));
    m_tabWidgetTools->setTabToolTip(m_tabWidgetTools->indexOf(m_tabViewerTools), tip("Edit rendering parameters."));
    m_tabWidgetTools->setTabText(m_tabWidgetTools->indexOf(m_tabRegister), tr("Register"));
    m_tabWidgetTools->setTabToolTip(m_tabWidgetTools->indexOf(m_tabRegister),
                                    tip("Edit registration view parameters."));
    menuArquivo->setTitle(tr("File"));
    retranslateTips();
}

// Sets the tool tips, again without creating anything, so it can be repeated. Widgets whose tip
// needs no special markup and that come in long series are listed in a table; the rest are set one
// by one.
void Ui_QMainWindowZORV::retranslateTips()
{
    m_menuBar->setToolTip(tip("Load volume in DICOM format."));
    // Built by hand because this tip carries its own white text colour. Only the sentence goes
    // through the translation, as in tip().
    m_pushButtonOpenFile->setToolTip(richText(QStringLiteral("<span style=\" color:#ffffff;\">") +
                                              tr("Open a single volume file.") + QStringLiteral("</span>")));
    m_pushButtonOpenDirectory->setToolTip(tip("Open a folder of slices building a single volume."));
    m_pushButtonSaveImage->setToolTip(tip("Save the view in focus."));
    m_pushButtonSavePreferences->setToolTip(tip("Save the working session (not impelmented yet)."));
    m_pushButtonPrint->setToolTip(tip("Printing view in focus (not implemented yet)."));
    m_frame_buttons_GE1->setToolTip(tip("Load, edit and save the transfer function."));
    m_saveTFButton->setToolTip(tip("Load a transfer function"));
    m_loadTFButton->setToolTip(tip("Load a transfer function"));
    gradienteditor->setToolTip(tip("Edit transfer functions for R(ed), G(reen), B(lue) and Opacity."));
    m_pushButton_FT->setToolTip(tip("Edit the transfer function."));
    m_frame6->setToolTip(tip("Slices in focus as a media."));

    struct Tip {
        QWidget* widget;
        const char* text;
    };
    // Filled anew on each call from the current members. It must not be made static: it would keep
    // the pointers of the first window for any later one. A widget has to exist before it can be
    // listed, as the loop uses each pointer unchecked.
    const Tip tips[] = {
        {m_pushButtonFirst, "Rewind."},
        {m_pushButtonBack, "Rollback one slice"},
        {m_pushButtonPlay, "Play."},
        {m_pushButtonPause, "Pause."},
        {m_pushButtonNext, "Advance one slice."},
        {m_pushButtonLast, "Fast forward."},
        {m_radioButtonMouseRotation3D, "Rotate the volume if moving the mouse on the top left window."},
        {m_radioButtonMouseMove3D, "Displace the volume if moving the mouse on the top left window."},
        {m_radioButtonMouseScale3D, "Zoom the volume if moving the mouse on the top left window."},
        {m_pushButtonResetMouseTools3D, "Reset view in the top left window."},
        {groupBox, "Clip the volume."},
        {m_labelRightXClipping, "Clip from the patient right side."},
        {m_labelLeftXClipping, "Clip from the patient left side."},
        {m_labelBottomYClipping, "Clip from the patient front side."},
        {m_labelTopYClipping, "Clip from the patient back side."},
        {m_labelBackzClipping, "Clip from the patient bottom side."},
        {m_labelFrontZClipping, "Clip from the patient top side."},
        {m_spinBoxXLeftClipping, "Set an integer value"},
        {m_spinBoxXRightClipping, "Set an integer value"},
        {m_spinBoxYBottomClipping, "Set an integer value"},
        {m_spinBoxYTopClipping, "Set an integer value"},
        {m_spinBoxZBackClipping, "Set an integer value"},
        {m_spinBoxZFrontClipping, "Set an integer value"},
        {m_sliderClipXLeft, "or move the slider."},
        {m_sliderClipXRight, "or move the slider."},
        {m_sliderClipYBottom, "or move the slider."},
        {m_sliderClipYTop, "or move the slider."},
        {m_sliderClipZBack, "or move the slider."},
        {m_sliderClipZFront, "of move the slider."},
        {m_groupBox_CR, "Peel off curvilinear slices parallel to the meninge in the painted region of the REFERENCE "
                        "volume."},
        {m_labelDepthCR, "Set peeling depth"},
        {m_spinBoxDepthCR, "in floating point."},
        {m_buttomPaint, "Paint the region of interest on the 3D view with left button of mouse pressed."},
        {m_buttomZip, "Zipper pairwise the painted regions before cropping."},
        {m_sliderDepthCR, "or move the slider."},
        {m_buttomCrop, "Crop the volume under the painted region."},
        {m_buttomReset, "Reset the procedure."},
        {m_radioButtonMouseRotation2D, "Rotate the slice if moving the mouse on the respective window."},
        {m_radioButtonMouseScale2D, "Zoom the slice if moving the mouse on the respective window."},
        {m_radioButtonMouseMove2D, "Displace the slice if moving the mouse on the respective window."},
        {m_pushButtonResetMouseTools2D, "Reset the view."},
        {m_groupBoxSliceLocation, "Select the slice."},
        {m_labelAxialSlice, "in the top right (axial) window."},
        {m_spinBoxAxialSlice, "Edit an integer value."},
        {m_sliderAxialSlice, "or move the slider."},
        {m_labelSagitalSlice, "Select the slice in the bottom left (sagittal) window."},
        {m_spinBoxSagitalSlice, "Edit an integer value."},
        {m_sliderSagitalSlice, "or move the slider."},
        {m_labelCoronalSlice, "Select the slice in the bottom right (coronal) window."},
        {m_spinBoxCoronalSlice, "Edit an integer value."},
        {m_sliderCoronalSlice, "or move the slider."},
        {label_6, "Edit the target."},
        {m_pushButtonResetSlices, "Reset to the axial, sagittal and coronal slices in half the volume."},
        {m_checkBoxSynchronizeWithClipping, "Synchronize 2D and 3D clipping views."},
        {m_checkBoxCursor, "Update the target if moving the mouse on the slice views."},
        {groupBox_2, "Reslice the volume in arbitrary directions. Clipped volume is displayed on the top left "
                     "window."},
        {m_radioButtonMouseRotationPlane2D, "Rotate the clipping plane if movng mouse on any slice view. "},
        {m_radioButtonMouseMovePlane2D, "Dicplace the clipping plane if moving mouse on any slice view."},
        {m_radioButtonRadiological, "LAS orientation, i.e. right to left (in x); posterior to anterior (in y); "
                                    "inferior to superior (in z)."},
        {m_radioButtonNeurological, "RAS orientation, i.e. left to right (in x); posterior to anterior (in y); "
                                    "inferior to superior (in z)."},
        {m_checkBoxEnableThreshold, "Enable noise suppression function in the top left window. It may improve the "
                                    "registration algorithm."},
        {m_horizontalSliderThreshold, "Edit the noise supression threshold."},
        {label, "Select the image resolution."},
        {label_17, "Number of samples for each pixel."},
        {m_comboBoxSteps, "Choose the number of samples."},
        {m_pushButtonRegister, "Align 2 selected volumes. The floating volume (Vfloat) is brought to the reference "
                               "volume (Vref)."},
        {m_pushButtonLoadRegister, "Load the saved co-registration matrix."},
        {m_pushButtonSaveRegister, "Save the current co-registration matrix in a file with .txt extension."},
        {m_labelBlender, "Edit the blending factor of 2 volumes (bf*Vref+(1-bf)*Vfloat)."},
        {m_spinBoxBlender, "Edit an integer value"},
        {m_horizontalSliderBlender, "or move the slider."},
    };
    // The texts are stored untranslated and looked up here, so the same table gives the tips in
    // whichever language is installed at the time of the call.
    for (const Tip& t : tips) {
        t.widget->setToolTip(tip(t.text));
    }
}
