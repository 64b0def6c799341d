/*
 * Runs the program's dialogs as modal Qt dialogs, each call returning once the user has closed its
 * dialog. The file and message requests pass straight to Qt's static functions, while the series
 * and modality choices turn the dialog's outcome into a result here. The service keeps no state
 * between calls.
 */
#include "QStandardDialogService.h"

#include "QSeriesChooserDialog.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>

QString QStandardDialogService::getOpenFileName(QWidget* parent, const QString& caption, const QString& directory)
{
    return QFileDialog::getOpenFileName(parent, caption, directory, QString());
}

QString QStandardDialogService::getSaveFileName(QWidget* parent, const QString& caption, const QString& directory,
                                                const QString& filter)
{
    return QFileDialog::getSaveFileName(parent, caption, directory, filter);
}

QString QStandardDialogService::getExistingDirectory(QWidget* parent, const QString& caption, const QString& directory)
{
    // A folder picked through a symbolic link keeps the link's path, not its target's.
    return QFileDialog::getExistingDirectory(parent, caption, directory,
                                             QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks);
}

void QStandardDialogService::information(QWidget* parent, const QString& title, const QString& text)
{
    QMessageBox::information(parent, title, text, QMessageBox::Ok, QMessageBox::NoButton);
}

std::vector<std::size_t> QStandardDialogService::chooseSeries(QWidget* parent, const zorvSeriesListing& listing)
{
    QSeriesChooserDialog dialog(listing, parent);
    // A cancel gives an empty list even if rows were selected.
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.chosen();
}

QString QStandardDialogService::chooseModality(QWidget* parent, const QString& path)
{
    const QStringList shownAs{QObject::tr("As the file suggests (MR unless it says CT or PET)"), QStringLiteral("MR"),
                              QStringLiteral("CT"), QStringLiteral("PT")};
    bool chosen = false;
    // Entry 0 is preselected and the list is not editable, so an accepted item is one of these
    // four strings.
    const QString item = QInputDialog::getItem(
        parent, QObject::tr("Open NIfTI"),
        QObject::tr("A NIfTI file names no modality. Show %1 as:").arg(QFileInfo(path).fileName()), shownAs, 0, false,
        &chosen);
    // A cancel is a null string. QStringLiteral is never null, so isNull() tells a cancel from an
    // accepted first entry.
    if (!chosen)
        return QString();
    // Compared with the list's own entry because that text is translated.
    return item == shownAs.front() ? QStringLiteral("") : item;
}

QMessageBox::StandardButton QStandardDialogService::question(QWidget* parent, const QString& title, const QString& text,
                                                             QMessageBox::StandardButtons buttons,
                                                             QMessageBox::StandardButton defaultButton)
{
    return QMessageBox::question(parent, title, text, buttons, defaultButton);
}
