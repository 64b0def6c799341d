/*
 * Checks the check boxes that a QCheckedTabWidget puts into its tabs: which tabs get one, how user
 * clicks and calls set it, and how checked tabs are listed and counted. The fixture builds the
 * tabs through addTab() and reaches each box through the tab bar, so the tests compare the
 * widget's answers with the boxes on screen. Tabs without a box and with a hidden one are covered
 * too.
 */
#include "QCheckedTabWidget.h"

#include <QCheckBox>
#include <QTabBar>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// A shown tab widget; pages are named after their titles.
class QCheckedTabWidgetTest : public ::testing::Test {
protected:
    // Shown because a box in a window that is not shown is never visible, and clickBox() insists
    // on a visible one.
    void SetUp() override
    {
        tabs.resize(600, 400);
        tabs.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&tabs));
    }

    QWidget* addTab(const QString& title, bool withBox = true, bool visible = true)
    {
        auto* page = new QWidget;
        // Named before the box is made, since the box takes its own name from the page.
        page->setObjectName(title);
        tabs.addTab(page, title);
        if (withBox) {
            tabs.addCheckBoxIntoTab(page, visible);
        }
        return page;
    }

    // Null for a tab without a box.
    QCheckBox* boxOf(int index) const
    {
        return qobject_cast<QCheckBox*>(tabs.tabBar()->tabButton(index, QTabBar::LeftSide));
    }

    // Clicks the box as the user does.
    void clickBox(int index) const
    {
        QCheckBox* box = boxOf(index);
        ASSERT_NE(box, nullptr);
        ASSERT_TRUE(box->isVisible());
        QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, box->rect().center());
    }

    QCheckedTabWidget tabs;
};

TEST_F(QCheckedTabWidgetTest, NoTabsNoChecks)
{
    EXPECT_TRUE(tabs.listIDTabsWithCheck().isEmpty());
    EXPECT_EQ(tabs.countTabsWithCheck(), 0);
}

TEST_F(QCheckedTabWidgetTest, NewBoxIsShownUncheckedAndNamedAfterThePage)
{
    addTab("MR-T1");
    QWidget* unnamed = new QWidget;
    tabs.addTab(unnamed, "CT");
    tabs.addCheckBoxIntoTab(unnamed, true);

    ASSERT_NE(boxOf(0), nullptr);
    EXPECT_TRUE(boxOf(0)->isVisible());
    EXPECT_FALSE(boxOf(0)->isChecked());
    EXPECT_EQ(boxOf(0)->objectName(), "m_check_MR-T1");
    EXPECT_EQ(boxOf(1)->objectName(), "m_check_");
    EXPECT_EQ(tabs.countTabsWithCheck(), 0);
}

TEST_F(QCheckedTabWidgetTest, CheckedTabsAreListedInTabOrder)
{
    addTab("MR");
    addTab("PT");
    addTab("CT");

    // Clicked from last to first, so that the expected order can only come from the tabs and not
    // from the clicks.
    clickBox(2);
    clickBox(0);

    EXPECT_EQ(tabs.listIDTabsWithCheck(), QList<int>({0, 2}));
    EXPECT_EQ(tabs.countTabsWithCheck(), 2);

    clickBox(0);
    EXPECT_EQ(tabs.listIDTabsWithCheck(), QList<int>({2}));
}

TEST_F(QCheckedTabWidgetTest, HiddenBoxShowsNothingAndCannotBeChecked)
{
    addTab("MR");
    QWidget* hidden = addTab("PT", true, false);

    ASSERT_NE(boxOf(1), nullptr);
    EXPECT_FALSE(boxOf(1)->isVisible());
    EXPECT_FALSE(tabs.statusCheckBox(hidden));
    // The box exists but is hidden, so the request to check it must have no effect.
    tabs.tabChecked(hidden, true);
    EXPECT_FALSE(tabs.tabStatusChecked(hidden));
    EXPECT_EQ(tabs.countTabsWithCheck(), 0);
}

TEST_F(QCheckedTabWidgetTest, RegistrationTabWithoutBoxIsNeverListed)
{
    addTab("MR");
    addTab("PT");
    QWidget* reg = addTab("Reg", false);
    clickBox(0);
    clickBox(1);
    tabs.setCurrentWidget(reg);

    EXPECT_EQ(tabs.listIDTabsWithCheck(), QList<int>({0, 1}));
    EXPECT_EQ(boxOf(2), nullptr);
    EXPECT_FALSE(tabs.statusCheckBox(reg));
    EXPECT_FALSE(tabs.tabStatusChecked(reg));
    EXPECT_FALSE(tabs.currentTabStatusChecked());
    // Neither call finds a box to set, so the count stays at the two boxes clicked above.
    tabs.tabChecked(reg, true);
    tabs.currentTabChecked(true);
    EXPECT_EQ(tabs.countTabsWithCheck(), 2);
}

TEST_F(QCheckedTabWidgetTest, BoxAfterATabWithoutOneKeepsTabIndices)
{
    addTab("Reg", false);
    addTab("MR");
    clickBox(1);

    // The index of the tab, 1, and not the position among the boxes, which would be 0.
    EXPECT_EQ(tabs.listIDTabsWithCheck(), QList<int>({1}));
}

TEST_F(QCheckedTabWidgetTest, PageOperationsSetAndReadTheirBox)
{
    QWidget* first = addTab("MR");
    QWidget* second = addTab("PT");

    tabs.tabChecked(second, true);
    EXPECT_TRUE(tabs.tabStatusChecked(second));
    EXPECT_FALSE(tabs.tabStatusChecked(first));
    EXPECT_TRUE(boxOf(1)->isChecked());

    // Chooses the page that the currentTab calls below act on.
    tabs.setCurrentWidget(first);
    tabs.currentTabChecked(true);
    EXPECT_TRUE(tabs.currentTabStatusChecked());
    EXPECT_EQ(tabs.listIDTabsWithCheck(), QList<int>({0, 1}));
}

TEST_F(QCheckedTabWidgetTest, ChecksAreCountedByTabTitle)
{
    addTab("MR");
    addTab("CT");
    addTab("MR");
    clickBox(0);
    clickBox(1);
    clickBox(2);

    // Both tabs titled MR are checked and count together; a title that no tab has gives 0.
    EXPECT_EQ(tabs.countTabsWithCheckByName("MR"), 2);
    EXPECT_EQ(tabs.countTabsWithCheckByName("CT"), 1);
    EXPECT_EQ(tabs.countTabsWithCheckByName("PT"), 0);
}

TEST_F(QCheckedTabWidgetTest, PageOfAnotherWidgetGetsNoBox)
{
    QWidget stranger;
    // `stranger` is not a page of this widget, so the call must change nothing, and the tab added
    // after it still gets its box.
    tabs.addCheckBoxIntoTab(&stranger, true);
    addTab("MR");

    EXPECT_TRUE(tabs.listIDTabsWithCheck().isEmpty());
    EXPECT_NE(boxOf(0), nullptr);
}

} // namespace
