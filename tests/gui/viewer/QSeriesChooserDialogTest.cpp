// The chooser of a study folder's series, shown on screen over the listing
// the loader made of a folder of three series, and Open Directory opening
// what it chooses.

#include "QSeriesChooserDialog.h"
#include "QMainWindowZORV.h"
#include "QStandardDialogService.h"
#include "QWidgetOpenGL3D.h"
#include "ScriptedDialogs.h"
#include "SyntheticDicom.h"
#include "ViewerFixture.h"
#include "zorvAbstractRender.h"
#include "zorvAcquisition.h"
#include "zorvAcquisitionFactory.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

const double AXIAL_ROW[3] = {1, 0, 0};
const double SAGITTAL_ROW[3] = {0, 1, 0};
const double CORONAL_COLUMN[3] = {0, 0, -1};

// A study folder as an export gives it: a tri-planar localizer, whose
// three images through one point make no volume, a T2 of four axial slices and a
// T1 of six, numbered 1, 2 and 3 with UIDs sorting the other way round.
class StudyFolder {
public:
    StudyFolder()
    {
        for (int k = 0; k < 3; ++k) {
            SyntheticDicom file = slice("1.2.3.9", 1, "LOCALIZER", 8, 8, 0);
            if (k == 1)
                file.orientation(SAGITTAL_ROW, CORONAL_COLUMN);
            if (k == 2)
                file.orientation(AXIAL_ROW, CORONAL_COLUMN);
            file.position(0, 0, 0).write(path("loc" + std::to_string(k) + ".dcm"));
        }
        for (int k = 0; k < 4; ++k)
            slice("1.2.3.8", 2, "T2 axial", 5, 4, 3.0 * k).write(path("t2_" + std::to_string(k) + ".dcm"));
        for (int k = 0; k < 6; ++k)
            slice("1.2.3.7", 3, "T1 axial", 6, 5, 2.0 * k)
                .text(0x0008, 0x0021, "DA", "20261218")
                .text(0x0008, 0x0031, "TM", "101530.25")
                .write(path("t1_" + std::to_string(k) + ".dcm"));
    }

    QString directory() const { return dir.path(); }

private:
    static SyntheticDicom slice(const char* uid, int number, const char* description, unsigned columns, unsigned rows,
                                double z)
    {
        SyntheticDicom file = SyntheticDicom::image("MR", columns, rows, z);
        file.series(uid).text(0x0008, 0x103E, "LO", description).text(0x0020, 0x0011, "IS", std::to_string(number));
        return file;
    }
    std::string path(const std::string& name) const { return QDir(dir.path()).filePath(name.c_str()).toStdString(); }

    QTemporaryDir dir;
};

class SeriesChooserTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        listing = zorvAcquisitionFactory::listSeries(folder.directory().toStdString());
        ASSERT_EQ(listing->series().size(), 3u);
    }

    static QTreeWidget* tableOf(QDialog& dialog) { return dialog.findChild<QTreeWidget*>(); }

    // Runs the dialog on screen; `drive` acts on it once it shows.
    static int runShown(QDialog& dialog, const std::function<void(QTreeWidget&)>& drive)
    {
        QTimer::singleShot(0, &dialog, [&] {
            EXPECT_TRUE(QTest::qWaitForWindowExposed(&dialog));
            drive(*tableOf(dialog));
        });
        // A drive that does not end the dialog fails rather than hangs.
        QTimer::singleShot(10000, &dialog, &QDialog::reject);
        return dialog.exec();
    }

    StudyFolder folder;
    std::shared_ptr<const zorvSeriesListing> listing;
};

// Sorted by Series Number, every value a row shows, the series that does
// not load greyed with its reason, the loader's choice selected: Enter
// opens it.
TEST_F(SeriesChooserTest, ListsTheSeriesByNumberAndEnterOpensTheLoadersChoice)
{
    QSeriesChooserDialog dialog(*listing);
    QTreeWidget* table = tableOf(dialog);
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->topLevelItemCount(), 3);
    const QStringList header{"Number", "Description", "Modality", "Date", "Time", "Images", "Dimensions", "Loads"};
    for (int column = 0; column < header.size(); ++column)
        EXPECT_EQ(table->headerItem()->text(column), header[column]);

    const QTreeWidgetItem* localizer = table->topLevelItem(0);
    EXPECT_EQ(localizer->text(QSeriesChooserDialog::NUMBER), "1");
    EXPECT_EQ(localizer->text(QSeriesChooserDialog::DESCRIPTION), "LOCALIZER");
    EXPECT_TRUE(localizer->text(QSeriesChooserDialog::LOADS).contains("lies in another orientation"));
    EXPECT_FALSE(localizer->flags() & Qt::ItemIsSelectable);

    const QTreeWidgetItem* t2 = table->topLevelItem(1);
    EXPECT_EQ(t2->text(QSeriesChooserDialog::NUMBER), "2");
    EXPECT_EQ(t2->text(QSeriesChooserDialog::IMAGES), "4 files");
    EXPECT_EQ(t2->text(QSeriesChooserDialog::DIMENSIONS), "5 x 4 x 4");
    EXPECT_FALSE(t2->isSelected());

    const QTreeWidgetItem* t1 = table->topLevelItem(2);
    EXPECT_EQ(t1->text(QSeriesChooserDialog::DESCRIPTION), "T1 axial");
    EXPECT_EQ(t1->text(QSeriesChooserDialog::MODALITY), "MR");
    EXPECT_EQ(t1->text(QSeriesChooserDialog::DATE), "2026-12-18");
    EXPECT_EQ(t1->text(QSeriesChooserDialog::TIME), "10:15:30");
    EXPECT_EQ(t1->text(QSeriesChooserDialog::DIMENSIONS), "6 x 5 x 6");
    EXPECT_EQ(t1->text(QSeriesChooserDialog::LOADS), "yes");
    EXPECT_TRUE(t1->isSelected());

    const int result = runShown(dialog, [](QTreeWidget& shown) { QTest::keyClick(&shown, Qt::Key_Return); });
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_EQ(dialog.chosen(), std::vector<std::size_t>{listing->chosen()});
}

// A double click opens the series clicked; a click on the greyed one
// selects nothing, with nothing selected Open is off, and several may be
// chosen at once.
TEST_F(SeriesChooserTest, ADoubleClickOpensItsSeriesAndSeveralMayBeChosen)
{
    {
        QSeriesChooserDialog dialog(*listing);
        const int result = runShown(dialog, [](QTreeWidget& table) {
            const QRect t2 = table.visualItemRect(table.topLevelItem(1));
            QTest::mouseClick(table.viewport(), Qt::LeftButton, Qt::NoModifier, t2.center());
            QTest::mouseDClick(table.viewport(), Qt::LeftButton, Qt::NoModifier, t2.center());
        });
        EXPECT_EQ(result, QDialog::Accepted);
        EXPECT_EQ(dialog.chosen(), std::vector<std::size_t>{listing->find("1.2.3.8")});
    }
    QSeriesChooserDialog dialog(*listing);
    const int result = runShown(dialog, [&dialog](QTreeWidget& table) {
        QPushButton* open = dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Open);
        const QRect localizer = table.visualItemRect(table.topLevelItem(0));
        QTest::mouseClick(table.viewport(), Qt::LeftButton, Qt::NoModifier, localizer.center());
        EXPECT_FALSE(table.topLevelItem(0)->isSelected());
        table.clearSelection();
        EXPECT_FALSE(open->isEnabled());
        QTest::mouseClick(table.viewport(), Qt::LeftButton, Qt::NoModifier,
                          table.visualItemRect(table.topLevelItem(1)).center());
        QTest::mouseClick(table.viewport(), Qt::LeftButton, Qt::ControlModifier,
                          table.visualItemRect(table.topLevelItem(2)).center());
        EXPECT_TRUE(open->isEnabled());
        QTest::keyClick(&table, Qt::Key_Enter);
    });
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_EQ(dialog.chosen(), (std::vector<std::size_t>{listing->find("1.2.3.8"), listing->find("1.2.3.7")}));
}

// Open Directory on a study folder, its chooser answered by the test, or
// shown on screen and answered by the keyboard.
class OpenSeriesTest : public zorvtest::ViewerEndToEndTest {
protected:
    // The columns, rows and slices of the volume of study tab `index`.
    std::vector<int> dimensionsOf(int index) const
    {
        const auto* volume = dynamic_cast<const zorvAcquisition*>(
            window->m_widgets3D[static_cast<std::size_t>(index)]->getRendered()->getAcquisition());
        return {volume->getDimensions(0), volume->getDimensions(1), volume->getDimensions(2)};
    }

    StudyFolder folder;
};

// The scripted dialogs, whose chooser is the real one, driven by the keys.
class KeyedChooser : public ScriptedDialogs {
public:
    std::vector<std::size_t> chooseSeries(QWidget* parent, const zorvSeriesListing& listing) override
    {
        QTimer::singleShot(0, [this] {
            QWidget* shown = QApplication::activeModalWidget();
            chooserTitle = shown ? shown->windowTitle() : QString();
            if (shown)
                QTest::keyClick(shown->findChild<QTreeWidget*>(), Qt::Key_Return);
        });
        return QStandardDialogService().chooseSeries(parent, listing);
    }
    QString chooserTitle;
};

TEST_F(OpenSeriesTest, TheChooserOnScreenOpensTheLargestVolumeOnEnter)
{
    auto keyed = std::make_unique<KeyedChooser>();
    KeyedChooser* chooser = keyed.get();
    chooser->directories.push_back(folder.directory());
    window->setDialogService(std::move(keyed));
    window->on_actionOpen_Files_triggered();
    EXPECT_EQ(chooser->chooserTitle, "Open Series");
    ASSERT_EQ(window->counterTabs(), 1) << status().toStdString();
    EXPECT_EQ(dimensionsOf(0), (std::vector<int>{6, 5, 6}));
}

// Each series chosen opens in a study of its own, in the order shown; a
// cancelled chooser opens nothing, and a folder of one series opens without
// it.
TEST_F(OpenSeriesTest, EachChosenSeriesOpensInAStudyOfItsOwn)
{
    dialogs->directories.push_back(folder.directory());
    dialogs->seriesChoices.push_back({});
    window->on_actionOpen_Files_triggered();
    EXPECT_EQ(dialogs->listings.size(), 1u);
    EXPECT_EQ(window->counterTabs(), 0);
    EXPECT_EQ(window->m_labelStatus->text(), "The directory was not loaded ");

    const std::shared_ptr<const zorvSeriesListing> listing =
        zorvAcquisitionFactory::listSeries(folder.directory().toStdString());
    dialogs->directories.push_back(folder.directory());
    dialogs->seriesChoices.push_back({listing->find("1.2.3.8"), listing->find("1.2.3.7")});
    window->on_actionOpen_Files_triggered();
    ASSERT_EQ(window->counterTabs(), 2) << status().toStdString();
    EXPECT_EQ(dimensionsOf(0), (std::vector<int>{5, 4, 4}));
    EXPECT_EQ(dimensionsOf(1), (std::vector<int>{6, 5, 6}));
}

TEST_F(OpenSeriesTest, AFolderOfOneSeriesOpensWithoutTheChooser)
{
    QTemporaryDir single;
    for (int k = 0; k < 3; ++k)
        SyntheticDicom::image("MR", 4, 3, k).write(QDir(single.path()).filePath(QString::number(k)).toStdString());
    dialogs->directories.push_back(single.path());
    window->on_actionOpen_Files_triggered();
    EXPECT_TRUE(dialogs->listings.empty());
    ASSERT_EQ(window->counterTabs(), 1) << status().toStdString();
    EXPECT_EQ(dimensionsOf(0), (std::vector<int>{4, 3, 3}));
}

} // namespace
