#include "QStandardDialogService.h"

#include "QSeriesChooserDialog.h"

#include <QFileDialog>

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
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.chosen();
}

QMessageBox::StandardButton QStandardDialogService::question(QWidget* parent, const QString& title, const QString& text,
                                                             QMessageBox::StandardButtons buttons,
                                                             QMessageBox::StandardButton defaultButton)
{
    return QMessageBox::question(parent, title, text, buttons, defaultButton);
}
