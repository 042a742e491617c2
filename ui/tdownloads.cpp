#include "ui/tdownloads.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

using namespace Qt::Literals::StringLiterals;

TDownloads::TDownloads(TBrowserEngine *engine, QWidget *window, QAction *allow, const QString &documents,
                       std::function<void(const QString &)> tell, std::function<bool()> unattended,
                       QObject *parent)
    : QObject(parent), Chromium1(engine), FWindow(window), AllowDownloads1(allow), FDocuments(documents),
      FTell(std::move(tell)), FUnattended(std::move(unattended)) {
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
        return update.path + u" failed: "_s + update.error;
    case TDownloadState::InProgress:
        break;
    }
    if (update.total > 0)
        return update.path + u" : "_s + QString::number(update.received * 100 / update.total) + u"%"_s;
    return update.path + u" : "_s + QString::number(update.received) + u" bytes received"_s;
}

void TDownloads::Chromium1BeforeDownload(int id, const QString &suggestedName, QString *path) {
    const QString name = suggestedName.isEmpty() ? u"DownloadedFile"_s : suggestedName;
    // The request must be answered before this returns, so while nobody can
    // answer a save dialog the download is refused rather than left waiting.
    if (FUnattended()) {
        FTell(u"The download of \"%1\" was refused: nobody can confirm it during a run."_s.arg(name));
        return;
    }
    if (!AllowDownloads1->isChecked()) {
        FTell(
            u"The download of \"%1\" was refused: downloads are off (Settings > Allow Downloads turns them on)."_s
                .arg(name));
        return;
    }
    *path = FDocuments.isEmpty() ? name : QDir(FDocuments).filePath(name);
    // The download runs while the user confirms or changes the place; the
    // dialog opens once the engine has taken the download (and made its folder).
    QMetaObject::invokeMethod(
        this, [this, id, proposed = QFileInfo(*path)] { askPlace(id, proposed); }, Qt::QueuedConnection);
}

void TDownloads::askPlace(int id, const QFileInfo &proposed) {
    auto *dialog = new QFileDialog(FWindow, u"Save File"_s, proposed.absolutePath());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->selectFile(proposed.fileName());
    connect(dialog, &QFileDialog::fileSelected, this,
            [this, id](const QString &file) { Chromium1->SetDownloadPath(id, file); });
    connect(dialog, &QDialog::rejected, this, [this, id] { Chromium1->CancelDownload(id); });
    dialog->open();
}

void TDownloads::Chromium1DownloadUpdated(const TDownloadUpdate &update) {
    FTell(ProgressText(update));
}
