/*
 * Puts check boxes on tabs and answers which tabs are ticked. Boxes and visibility flags live in
 * two lists that share the tab index; one method fills them, and the lookups by page or by current
 * tab turn their argument into an index and go through the same bounds-checked helpers. A page
 * that is not a tab, or a widget without tabs, gives index -1, which reads as unchecked and makes
 * setting a box do nothing.
 */
#include "QCheckedTabWidget.h"

#include "zorvGuiWidgetsLog.h"

#include <QCheckBox>
#include <QTabBar>

QCheckedTabWidget::QCheckedTabWidget(QWidget* parent) : QTabWidget(parent), m_tabBar(tabBar())
{
}

void QCheckedTabWidget::addCheckBoxIntoTab(QWidget* page, bool visible)
{
    const int i = indexOf(page);
    if (i < 0) {
        return;
    }
    // Tabs that got no box before this one keep empty entries, so positions
    // in the lists stay tab indices.
    while (m_checkBoxes.size() < i) {
        // For a first box on tab 2, two empty entries are appended here, so the box then lands at
        // position 2 in both lists.
        m_checkBoxes.append(nullptr);
        m_hasCheckBox.append(false);
    }
    m_hasCheckBox.insert(i, visible);
    m_tabBar = tabBar();

    m_lastCheckBox = new QCheckBox();
    m_lastCheckBox->setObjectName(QStringLiteral("m_check_") + page->objectName());
    m_checkBoxes.insert(i, m_lastCheckBox);
    // The box is created without a parent; the tab bar takes ownership of it here.
    m_tabBar->setTabButton(i, QTabBar::LeftSide, m_lastCheckBox);

    QWidget* button = m_tabBar->tabButton(i, QTabBar::LeftSide);
    if (visible) {
        button->show();
    } else {
        button->hide();
        m_lastCheckBox->setChecked(false);
    }
}

QCheckBox* QCheckedTabWidget::boxAt(int index) const
{
    return index >= 0 && index < m_checkBoxes.size() ? m_checkBoxes.at(index) : nullptr;
}

bool QCheckedTabWidget::shownAt(int index) const
{
    // A hidden box counts as absent here, so setCheckedAt() leaves it alone.
    return index >= 0 && index < m_hasCheckBox.size() && m_hasCheckBox.at(index) && boxAt(index);
}

bool QCheckedTabWidget::checkedAt(int index) const
{
    const QCheckBox* box = boxAt(index);
    return box && box->isChecked();
}

void QCheckedTabWidget::setCheckedAt(int index, bool checked)
{
    if (shownAt(index)) {
        boxAt(index)->setChecked(checked);
    }
}

QList<int> QCheckedTabWidget::listIDTabsWithCheck() const
{
    QList<int> checked;
    for (int i = 0; i < m_checkBoxes.size(); ++i) {
        if (checkedAt(i)) {
            checked.append(i);
        }
    }
    return checked;
}

int QCheckedTabWidget::countTabsWithCheck() const
{
    return listIDTabsWithCheck().size();
}

int QCheckedTabWidget::countTabsWithCheckByName(QString name) const
{
    int count = 0;
    for (int i : listIDTabsWithCheck()) {
        // The match is exact and case-sensitive; checked tabs that share a title are counted
        // separately.
        if (tabText(i) == name) {
            ++count;
        }
    }
    return count;
}

void QCheckedTabWidget::tabChecked(QWidget* page, bool checked)
{
    setCheckedAt(indexOf(page), checked);
}

bool QCheckedTabWidget::statusCheckBox(QWidget* page) const
{
    return shownAt(indexOf(page));
}

bool QCheckedTabWidget::tabStatusChecked(QWidget* page) const
{
    return checkedAt(indexOf(page));
}

void QCheckedTabWidget::currentTabChecked(bool checked)
{
    setCheckedAt(currentIndex(), checked);
}

bool QCheckedTabWidget::currentTabStatusChecked() const
{
    return checkedAt(currentIndex());
}

void QCheckedTabWidget::openDicom()
{
    qCDebug(zorvGuiWidgetsLog, "Open");
}
