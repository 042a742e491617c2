/*
 * Queues the engine's certificate requests and answers them one at a time through a dialog. A
 * request stays at the head of FRequests while its dialog is open, and FDialog keeps a second one
 * from opening. When a dialog finishes, its answer goes to the engine and the next request is
 * shown, until the queue is empty.
 */
#include "ui/tclientcertificates.h"

#include "capture/tbrowserengine.h"
#include "ui/tcertificatedialog.h"

using namespace Qt::Literals::StringLiterals;

TClientCertificates::TClientCertificates(TBrowserEngine *engine, QWidget *window,
                                         std::function<void(const QString &)> tell,
                                         std::function<bool()> unattended, QObject *parent)
    : QObject(parent), Chromium1(engine), FWindow(window), FTell(std::move(tell)),
      FUnattended(std::move(unattended)) {
    connect(engine, &TBrowserEngine::ClientCertificateRequested, this,
            &TClientCertificates::Chromium1SelectClientCertificate);
}

void TClientCertificates::Chromium1SelectClientCertificate(int requestId, const QString &host,
                                                           const QList<QSslCertificate> &certificates) {
    // Checked on arrival only. An empty list is also answered with -1, but the user is told only
    // when unattended.
    if (FUnattended() || certificates.isEmpty()) {
        Chromium1->AnswerClientCertificate(requestId, -1);
        if (FUnattended())
            FTell(u"%1 asked for a client certificate: none was sent, since nobody can choose during a run."_s
                      .arg(host));
        return;
    }
    FRequests.append({requestId, host, certificates});
    if (!FDialog)
        MsgSelectClientCert();
}

void TClientCertificates::MsgSelectClientCert() {
    if (FRequests.isEmpty())
        return;
    const TRequest request = FRequests.first();
    auto *dialog = new TCertificateDialog(request.host, request.certificates, FWindow);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    FDialog = dialog;
    // The id is captured by value because the local request is gone when the dialog finishes.
    connect(dialog, &QDialog::finished, this, [this, dialog, id = request.id] {
        Chromium1->AnswerClientCertificate(id, dialog->chosen());
        FRequests.removeFirst();
        // Cleared before the next call, which sets FDialog to the next dialog.
        FDialog = nullptr;
        MsgSelectClientCert();
    });
    dialog->open();
}
