#pragma once

#include "capture/tbrowserengine.h"

#include <QObject>

#include <functional>

class QAction;
class QWidget;

// The downloads the pages ask for. With "Allow Downloads" on, a download is
// proposed in the Documents folder under its suggested name and the user
// confirms or changes the place in a save dialog while it runs; its progress
// goes to panel 2, its end is told. A name already taken in the folder gets a
// number, as browsers do ("report (2).bin"), so the download never writes over a file before the
// user has confirmed anything. With the item off, or while nobody can answer (a run, a
// command line), it is refused and the user told why.
class TDownloads : public QObject {
    Q_OBJECT
public:
    // documents: the Documents folder, empty when unknown; showProgress:
    // panel 2 alone; tell: a message kept for the user and, on the command
    // line, written to stderr; unattended: whether nobody can answer now.
    TDownloads(TBrowserEngine *engine, QWidget *window, QAction *AllowDownloads1, const QString &documents,
               std::function<void(const QString &)> showProgress, std::function<void(const QString &)> tell,
               std::function<bool()> unattended, QObject *parent);

    // The text panel 2 shows for a download's state.
    static QString ProgressText(const TDownloadUpdate &update);

private:
    void Chromium1BeforeDownload(int id, const QString &suggestedName, QString *path);
    void Chromium1DownloadUpdated(const TDownloadUpdate &update);
    // The save dialog, which starts at `start`; own is the download's own
    // file, which may be whole on disk before the dialog is answered.
    void askPlace(int id, const QString &start, const QString &own);
    void confirmReplace(int id, const QString &chosen, const QString &own);

    TBrowserEngine *Chromium1;
    QWidget *FWindow;
    QAction *AllowDownloads1;
    QString FDocuments;
    std::function<void(const QString &)> FShowProgress;
    std::function<void(const QString &)> FTell;
    std::function<bool()> FUnattended;
};
