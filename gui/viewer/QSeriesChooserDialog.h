#ifndef ZORV_QSERIESCHOOSERDIALOG_H
#define ZORV_QSERIESCHOOSERDIALOG_H

#include <QDialog>

#include <cstddef>
#include <vector>

class QDialogButtonBox;
class QTreeWidget;
class QTreeWidgetItem;
class zorvSeriesListing;

// The series of a study folder, one row each (Series Number, description,
// modality, date and time, images, dimensions, and why a series does not
// load), sorted by Series Number, with the loader's choice selected. Enter
// or a double click opens the selection; a series that does not load
// cannot be selected. Several may be chosen, each for a study of its own.
class QSeriesChooserDialog : public QDialog {
    Q_OBJECT

public:
    QSeriesChooserDialog(const zorvSeriesListing& listing, QWidget* parent = nullptr);

    // The indices in the listing of the series chosen, in the order shown.
    std::vector<std::size_t> chosen() const;

    // The column of each value, as the header names it.
    enum Column { NUMBER, DESCRIPTION, MODALITY, DATE, TIME, IMAGES, DIMENSIONS, LOADS, COLUMNS };

private:
    void addRow(const zorvSeriesListing& listing, std::size_t index);
    void openDoubleClicked(QTreeWidgetItem* item);
    void enableOpen();

    QTreeWidget* m_table;
    QDialogButtonBox* m_buttons;
};

#endif
