/*
 * Answers the engine's download requests and follows each accepted download to its end. A request
 * is refused by leaving its path unset, or accepted under a free name at once; a save dialog then
 * opens from the event loop while the data already arrives. The dialog's outcome goes back to the
 * engine by the download's id, as a new path or a cancellation. Updates come in separately:
 * running ones go to the progress callback, ended ones to the message callback.
 */
#include "ui/tdownloads.h"

#include "app/filenames.h"
#include "dialogs/titlewidth.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

using namespace Qt::Literals::StringLiterals;

TDownloads::TDownloads(TBrowserEngine *engine, QWidget *window, QAction *allow, const QString &documents,
                       std::function<void(const QString &)> showProgress,
                       std::function<void(const QString &)> tell, std::function<bool()> unattended,
                       QObject *parent)
    : QObject(parent), Chromium1(engine), FWindow(window), AllowDownloads1(allow), FDocuments(documents),
      FShowProgress(std::move(showProgress)), FTell(std::move(tell)), FUnattended(std::move(unattended)) {
    // Direct, because the slot answers by writing through the path pointer; a queued call would
    // run after the engine had gone on without an answer.
    connect(engine, &TBrowserEngine::DownloadRequested, this, &TDownloads::Chromium1BeforeDownload,
            Qt::DirectConnection);
    connect(engine, &TBrowserEngine::DownloadUpdated, this, &TDownloads::Chromium1DownloadUpdated);
}

QString TDownloads::ProgressText(const TDownloadUpdate &update) {
    switch (update.state) {
    case TDownloadState::Completed:
        return update.path + u" completed"_s;
    case TDownloadState::Cancelled:
        return update.path + u" canceled"_s;
    case TDownloadState::Failed:
        return u"Failed: the download to "_s + update.path + u": "_s + update.error;
    // Only a running download leaves the switch; the ended states have returned their text
    // already.
    case TDownloadState::InProgress:
        break;
    }
    // Without a positive total there is no percentage to work out, and zero would be a division by
    // zero. With 512 received of 2048 the text ends in "25%".
    if (update.total > 0)
        return update.path + u" : "_s + QString::number(update.received * 100 / update.total) + u"%"_s;
    return update.path + u" : "_s + QString::number(update.received) + u" bytes received"_s;
}

void TDownloads::Chromium1BeforeDownload(int id, const QString &suggestedName, QString *path) {
    // The fallback name serves the refusal messages as well as the path.
    const QString name = suggestedName.isEmpty() ? u"DownloadedFile"_s : suggestedName;
    // The request must be answered before this returns, so while nobody can
    // answer a save dialog the download is refused rather than left waiting.
    if (FUnattended()) {
        FTell(u"The download of \"%1\" was refused: nobody can confirm it during a run."_s.arg(name));
        return;
    }
    // Asked after the unattended check, so during a run the user is told about the run even when
    // the item is off. Returning with the path untouched is the refusal.
    if (!AllowDownloads1->isChecked()) {
        FTell(
            u"The download of \"%1\" was refused: downloads are off (Settings > Allow Downloads turns them on)."_s
                .arg(name));
        return;
    }
    *path = UniqueFileName(FDocuments.isEmpty() ? name : QDir(FDocuments).filePath(name));
    // The download runs while the user confirms or changes the place; the
    // dialog opens once the engine has taken the download (and made its folder).
    QMetaObject::invokeMethod(
        this, [this, id, own = QFileInfo(*path).absoluteFilePath()] { askPlace(id, own, own); },
        Qt::QueuedConnection);
}

// On the first call start and own are the same file. After a refused replacement start is the file
// the user had picked, while own still names the download's file.
void TDownloads::askPlace(int id, const QString &start, const QString &own) {
    const QFileInfo proposed(start);
    auto *dialog = new QFileDialog(FWindow, u"Save File"_s, proposed.absolutePath());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    // The dialog would ask about the download's own file once it is whole;
    // only another file's replacement is asked about.
    dialog->setOption(QFileDialog::DontConfirmOverwrite);
    dialog->selectFile(proposed.fileName());
    // With own as /docs/a.bin, picking it again is accepted without a question, picking an
    // existing /docs/b.bin asks first, and a new name goes straight to the engine.
    connect(dialog, &QFileDialog::fileSelected, this, [this, id, own](const QString &file) {
        if (QFileInfo(file).absoluteFilePath() != own && QFileInfo::exists(file))
            confirmReplace(id, file, own);
        else
            Chromium1->SetDownloadPath(id, file);
    });
    // Dismissing the dialog stops a download that is already running, so it must be cancelled, not
    // just forgotten.
    connect(dialog, &QDialog::rejected, this, [this, id] { Chromium1->CancelDownload(id); });
    dialog->open();
}

// Reached only for an existing file other than the download's own; the engine hears nothing until
// the answer is Yes.
void TDownloads::confirmReplace(int id, const QString &chosen, const QString &own) {
    auto *question =
        new QMessageBox(QMessageBox::Warning, u"Confirm Save As"_s,
                        u"%1 already exists.\nDo you want to replace it?"_s.arg(QFileInfo(chosen).fileName()),
                        QMessageBox::Yes | QMessageBox::No, FWindow);
    question->setAttribute(Qt::WA_DeleteOnClose);
    question->setDefaultButton(QMessageBox::No);
    FitTitle(question);
    // No goes back to the save dialog, where another place can be chosen.
    connect(question, &QMessageBox::finished, this, [this, id, chosen, own](int answer) {
        // Anything but Yes reopens the save dialog on the rejected name. The download goes on
        // running meanwhile, and own is handed on unchanged so the comparison there still holds.
        if (answer == QMessageBox::Yes)
            Chromium1->SetDownloadPath(id, chosen);
        else
            askPlace(id, chosen, own);
    });
    question->open();
}

void TDownloads::Chromium1DownloadUpdated(const TDownloadUpdate &update) {
    const QString text = ProgressText(update);
    // Progress texts replace one another in the panel, whereas a completed, cancelled or failed
    // download is a message to keep.
    if (update.state == TDownloadState::InProgress)
        FShowProgress(text);
    else
        FTell(text);
}
