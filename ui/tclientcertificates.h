#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSslCertificate>

#include "ui/tcertificatedialog.h"

#include <functional>

class QWidget;
class TBrowserEngine;

// The sites' requests for a client certificate: a dialog lists what is
// offered and the user picks one or none, one request after another. While
// nobody can answer (a run, a command line) a request is answered with none
// at once and the user told; one still open when the window closes is
// answered with none by the engine.
class TClientCertificates : public QObject {
    Q_OBJECT
public:
    TClientCertificates(TBrowserEngine *engine, QWidget *window, std::function<void(const QString &)> tell,
                        std::function<bool()> unattended, QObject *parent);

private:
    struct TRequest {
        int id = 0;
        QString host;
        QList<QSslCertificate> certificates;
    };

    void Chromium1SelectClientCertificate(int requestId, const QString &host,
                                          const QList<QSslCertificate> &certificates);
    void MsgSelectClientCert();

    TBrowserEngine *Chromium1;
    QWidget *FWindow;
    std::function<void(const QString &)> FTell;
    std::function<bool()> FUnattended;
    QList<TRequest> FRequests;
    QPointer<TCertificateDialog> FDialog;
};
