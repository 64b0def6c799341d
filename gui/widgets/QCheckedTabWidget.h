#ifndef ZORV_QCHECKEDTABWIDGET_H
#define ZORV_QCHECKEDTABWIDGET_H

#include <QList>
#include <QTabWidget>

class QCheckBox;
class QTabBar;

// A tab widget whose tabs may carry a check box left of their title; the
// boxes pick the volumes of a registration. Toggling a box emits nothing: the
// owner reads the boxes when it needs them.
class QCheckedTabWidget : public QTabWidget {
    Q_OBJECT

public:
    explicit QCheckedTabWidget(QWidget* parent = nullptr);

    // The page must already be a tab of this widget.
    void addCheckBoxIntoTab(QWidget* page, bool visible);

    // Tab indices, ascending, whose box is checked.
    QList<int> listIDTabsWithCheck() const;
    int countTabsWithCheck() const;
    int countTabsWithCheckByName(QString name) const;

    void tabChecked(QWidget* page, bool checked);
    bool statusCheckBox(QWidget* page) const;
    bool tabStatusChecked(QWidget* page) const;
    void currentTabChecked(bool checked);
    bool currentTabStatusChecked() const;

public slots:
    void openDicom();

private:
    QCheckBox* boxAt(int index) const;
    bool shownAt(int index) const;
    bool checkedAt(int index) const;
    void setCheckedAt(int index, bool checked);

    QTabBar* m_tabBar;
    QCheckBox* m_lastCheckBox = nullptr;
    // Indexed like the tab bar; a tab without a box holds a null entry.
    QList<QCheckBox*> m_checkBoxes;
    QList<bool> m_hasCheckBox;
};

#endif
