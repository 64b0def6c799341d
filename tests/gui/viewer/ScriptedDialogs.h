#ifndef ZORV_TEST_SCRIPTEDDIALOGS_H
#define ZORV_TEST_SCRIPTEDDIALOGS_H

#include "QDialogService.h"
#include "zorvSeriesListing.h"

#include <QStringList>

#include <deque>
#include <functional>

// Answers the main window's dialogs from queues the test fills, and records
// every question asked. An empty queue answers like a cancelled dialog.
class ScriptedDialogs : public QDialogService {
public:
    struct Shown {
        QString title;
        QString text;
    };

    QString getOpenFileName(QWidget*, const QString& caption, const QString&) override
    {
        captions << caption;
        return next(files);
    }
    QString getSaveFileName(QWidget*, const QString& caption, const QString&, const QString& filter) override
    {
        captions << caption;
        filters << filter;
        return next(saveFiles);
    }
    QString getExistingDirectory(QWidget*, const QString& caption, const QString&) override
    {
        captions << caption;
        return next(directories);
    }
    void information(QWidget*, const QString& title, const QString& text) override
    {
        informations.push_back({title, text});
        if (whenInformed) {
            whenInformed();
        }
    }
    // The scripted choice of series; where none is queued, the listing's own
    // choice, as the chooser selects it.
    std::vector<std::size_t> chooseSeries(QWidget*, const zorvSeriesListing& listing) override
    {
        listings.push_back(&listing);
        if (seriesChoices.empty())
            return {listing.chosen()};
        std::vector<std::size_t> answer = seriesChoices.front();
        seriesChoices.pop_front();
        return answer;
    }
    // The scripted modality; where none is queued, the one the file suggests.
    QString chooseModality(QWidget*, const QString& path) override
    {
        modalityPaths << path;
        if (modalities.empty())
            return QStringLiteral("");
        return next(modalities);
    }
    QMessageBox::StandardButton question(QWidget*, const QString& title, const QString& text,
                                         QMessageBox::StandardButtons buttons,
                                         QMessageBox::StandardButton defaultButton) override
    {
        questions.push_back({title, text});
        questionButtons = buttons;
        questionDefault = defaultButton;
        if (answers.empty()) {
            return QMessageBox::Cancel;
        }
        const QMessageBox::StandardButton answer = answers.front();
        answers.pop_front();
        return answer;
    }

    std::deque<QString> files;
    std::deque<QString> directories;
    std::deque<QString> saveFiles;
    std::deque<QMessageBox::StandardButton> answers;
    std::deque<std::vector<std::size_t>> seriesChoices;
    // Answers of the modality chooser: a null string cancels it.
    std::deque<QString> modalities;
    QStringList modalityPaths;
    // The listings the chooser was shown, alive only while it is shown.
    std::vector<const zorvSeriesListing*> listings;
    QStringList captions;
    QStringList filters;
    std::vector<Shown> informations;
    // Called as each information box would show, to see what lies around it.
    std::function<void()> whenInformed;
    std::vector<Shown> questions;
    QMessageBox::StandardButtons questionButtons;
    QMessageBox::StandardButton questionDefault = QMessageBox::NoButton;

private:
    static QString next(std::deque<QString>& queue)
    {
        if (queue.empty()) {
            return QString();
        }
        QString answer = queue.front();
        queue.pop_front();
        return answer;
    }
};

#endif
