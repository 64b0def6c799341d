#ifndef ZORV_QSTANDARDDIALOGSERVICE_H
#define ZORV_QSTANDARDDIALOGSERVICE_H

#include "QDialogService.h"

// The dialogs of the running program: Qt's static file dialogs and message
// boxes, exactly as the main window's requests ask for them.
class QStandardDialogService : public QDialogService {
public:
    QString getOpenFileName(QWidget* parent, const QString& caption, const QString& directory) override;
    QString getSaveFileName(QWidget* parent, const QString& caption, const QString& directory,
                            const QString& filter) override;
    QString getExistingDirectory(QWidget* parent, const QString& caption, const QString& directory) override;
    void information(QWidget* parent, const QString& title, const QString& text) override;
    std::vector<std::size_t> chooseSeries(QWidget* parent, const zorvSeriesListing& listing) override;
    QString chooseModality(QWidget* parent, const QString& path) override;
    QMessageBox::StandardButton question(QWidget* parent, const QString& title, const QString& text,
                                         QMessageBox::StandardButtons buttons,
                                         QMessageBox::StandardButton defaultButton) override;
};

#endif
