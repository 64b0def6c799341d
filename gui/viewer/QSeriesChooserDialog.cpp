/*
 * Lets the user pick which series of a folder to open, from a table with one row per series of a
 * listing. The constructor fills the rows in display order, and each row carries its series'
 * position in the listing, so sorting for display never loses the link back. Selection is the only
 * state the user changes: it enables the Open button, and chosen() turns it into listing indices
 * once the dialog is accepted. Series that can't be loaded are still shown, with the reason, but
 * can't be selected.
 */
#include "QSeriesChooserDialog.h"

#include "zorvSeriesListing.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <numeric>

namespace {

// The index of the series in the listing, kept with its row.
const int INDEX_ROLE = Qt::UserRole;

// A DICOM date (YYYYMMDD) as a reader expects it; anything else as written.
QString shownDate(const std::string& date)
{
    const QString text = QString::fromStdString(date);
    // Only the form is checked, not the calendar: 12345678 would come out as 1234-56-78.
    if (text.size() != 8 || !std::all_of(date.begin(), date.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return text;
    return text.left(4) + QLatin1Char('-') + text.mid(4, 2) + QLatin1Char('-') + text.mid(6, 2);
}

// A DICOM time (HHMMSS and a fraction) to the second.
QString shownTime(const std::string& time)
{
    const QString text = QString::fromStdString(time);
    // The length test must come first, as it keeps begin() + 6 inside the string. What follows the
    // sixth character is neither checked nor shown: 093015.250 becomes 09:30:15.
    if (text.size() < 6 || !std::all_of(time.begin(), time.begin() + 6, [](char c) { return c >= '0' && c <= '9'; }))
        return text;
    return text.left(2) + QLatin1Char(':') + text.mid(2, 2) + QLatin1Char(':') + text.mid(4, 2);
}

QString imagesOf(const zorvSeriesListing::Series& series)
{
    const QString files = series.files == 1 ? QObject::tr("1 file") : QObject::tr("%1 files").arg(series.files);
    // With one frame per file the frame count would add nothing. One file holding 120 frames reads
    // "1 file, 120 frames".
    if (series.frames == series.files)
        return files;
    return files + QStringLiteral(", ") + QObject::tr("%1 frames").arg(series.frames);
}

QString dimensionsOf(const zorvSeriesListing::Series& series)
{
    if (series.voxels() == 0)
        return QString();
    return QStringLiteral("%1 x %2 x %3").arg(series.dimensions[0]).arg(series.dimensions[1]).arg(series.dimensions[2]);
}

// The order of the rows: by Series Number, the unnumbered last, then as
// listed (by UID).
std::vector<std::size_t> shownOrder(const zorvSeriesListing& listing)
{
    const std::vector<zorvSeriesListing::Series>& series = listing.series();
    std::vector<std::size_t> order(series.size());
    std::iota(order.begin(), order.end(), std::size_t(0));
    // Two unnumbered series compare as equal, as do two with the same number, and the stable sort
    // then keeps their listing order. Numbers 7, none, 2 at indices 0, 1, 2 give the order 2, 0,
    // 1.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        if (series[a].numbered != series[b].numbered)
            return series[a].numbered;
        return series[a].numbered && series[a].number < series[b].number;
    });
    return order;
}

} // namespace

QSeriesChooserDialog::QSeriesChooserDialog(const zorvSeriesListing& listing, QWidget* parent)
    : QDialog(parent)
    , m_table(new QTreeWidget(this))
    , m_buttons(new QDialogButtonBox(QDialogButtonBox::Open | QDialogButtonBox::Cancel, this))
{
    setWindowTitle(tr("Open Series"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(
        new QLabel(tr("This folder holds %1 series. Choose the series to open, each in a study of its own:")
                       .arg(listing.series().size()),
                   this));
    m_table->setHeaderLabels({tr("Number"), tr("Description"), tr("Modality"), tr("Date"), tr("Time"), tr("Images"),
                              tr("Dimensions"), tr("Loads")});
    m_table->setRootIsDecorated(false);
    m_table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setAllColumnsShowFocus(true);
    for (std::size_t index : shownOrder(listing))
        addRow(listing, index);
    for (int column = 0; column < COLUMNS; ++column)
        m_table->resizeColumnToContents(column);
    // Needs the columns already fitted to their rows: the header length is their total width. A
    // total of 700 asks for 740 pixels, one of 1200 is held at 1000.
    m_table->setMinimumWidth(std::min(1000, m_table->header()->length() + 40));
    layout->addWidget(m_table);
    layout->addWidget(m_buttons);

    connect(m_buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_table, &QTreeWidget::itemDoubleClicked, this, &QSeriesChooserDialog::openDoubleClicked);
    connect(m_table, &QTreeWidget::itemSelectionChanged, this, &QSeriesChooserDialog::enableOpen);
    m_buttons->button(QDialogButtonBox::Open)->setDefault(true);
    // A row selected by addRow came before the selection signal was connected, so the button's
    // first state has to be set by hand.
    enableOpen();
    m_table->setFocus();
}

void QSeriesChooserDialog::addRow(const zorvSeriesListing& listing, std::size_t index)
{
    const zorvSeriesListing::Series& series = listing.series()[index];
    auto* item = new QTreeWidgetItem(m_table);
    // Row positions follow shownOrder, not the listing, so chosen() reads this value back instead
    // of counting rows.
    item->setData(NUMBER, INDEX_ROLE, static_cast<qulonglong>(index));
    item->setText(NUMBER, series.numbered ? QString::number(series.number) : QString());
    item->setText(DESCRIPTION, QString::fromStdString(series.description));
    item->setText(MODALITY, QString::fromStdString(series.modality));
    item->setText(DATE, shownDate(series.date));
    item->setText(TIME, shownTime(series.time));
    item->setText(IMAGES, imagesOf(series));
    item->setText(DIMENSIONS, dimensionsOf(series));
    item->setText(LOADS, series.loads ? tr("yes") : QString::fromStdString(series.whyNot));
    item->setToolTip(LOADS, item->text(LOADS));
    // Without these flags the row can't enter the selection, which keeps it out of chosen().
    if (!series.loads)
        item->setFlags(item->flags() & ~(Qt::ItemIsSelectable | Qt::ItemIsEnabled));
    // If the listing's own choice can't be loaded, nothing is preselected and Open starts
    // disabled.
    if (index == listing.chosen() && series.loads) {
        item->setSelected(true);
        m_table->setCurrentItem(item);
    }
}

// The indices come in the order of the rows shown, whatever order they were clicked in, and are
// valid only for the listing given to the constructor.
std::vector<std::size_t> QSeriesChooserDialog::chosen() const
{
    std::vector<std::size_t> indices;
    for (int row = 0; row < m_table->topLevelItemCount(); ++row) {
        const QTreeWidgetItem* item = m_table->topLevelItem(row);
        if (item->isSelected())
            indices.push_back(static_cast<std::size_t>(item->data(NUMBER, INDEX_ROLE).toULongLong()));
    }
    return indices;
}

void QSeriesChooserDialog::openDoubleClicked(QTreeWidgetItem* item)
{
    if (!(item->flags() & Qt::ItemIsSelectable))
        return;
    // A double click opens that series alone, even if others were selected before it.
    m_table->clearSelection();
    item->setSelected(true);
    accept();
}

void QSeriesChooserDialog::enableOpen()
{
    m_buttons->button(QDialogButtonBox::Open)->setEnabled(!m_table->selectedItems().isEmpty());
}
