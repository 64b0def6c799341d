#ifndef ZORV_QDIALOGSERVICE_H
#define ZORV_QDIALOGSERVICE_H

#include <QMessageBox>
#include <QString>

#include <cstddef>
#include <vector>

class QWidget;
class zorvSeriesListing;

// The modal dialogs the main window asks for. The program answers them with
// Qt's standard dialogs (QStandardDialogService); a test hands the window a
// service of its own, so every request runs without a blocking dialog.
class QDialogService {
public:
    virtual ~QDialogService();

    // An existing file; empty when cancelled.
    virtual QString getOpenFileName(QWidget* parent, const QString& caption, const QString& directory) = 0;
    // A file name to write, offered with `filter`; empty when cancelled.
    virtual QString getSaveFileName(QWidget* parent, const QString& caption, const QString& directory,
                                    const QString& filter) = 0;
    // An existing directory; empty when cancelled.
    virtual QString getExistingDirectory(QWidget* parent, const QString& caption, const QString& directory) = 0;
    // An information box with one Ok button.
    virtual void information(QWidget* parent, const QString& title, const QString& text) = 0;
    // The series of a folder of several to open, as indices in the
    // listing; none when cancelled.
    virtual std::vector<std::size_t> chooseSeries(QWidget* parent, const zorvSeriesListing& listing) = 0;
    // The modality a NIfTI file is shown as ("MR", "CT" or "PT"), empty for
    // the one the file suggests; null when cancelled.
    virtual QString chooseModality(QWidget* parent, const QString& path) = 0;
    // A question box; returns the button chosen (the default one, or Cancel
    // when the box was closed without a choice).
    virtual QMessageBox::StandardButton question(QWidget* parent, const QString& title, const QString& text,
                                                 QMessageBox::StandardButtons buttons,
                                                 QMessageBox::StandardButton defaultButton) = 0;
};

#endif
