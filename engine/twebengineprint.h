#pragma once

#include "capture/captureoptions.h"

#include <QObject>
#include <QPointer>
#include <QString>

class QWebEnginePage;

// A page printed to a PDF file (TBrowserEngine::PrintToPDF): its flex and
// grid layouts made breakable between lines first and restored after, the
// bytes written by the program (so that a full disk is seen and named). One
// print at a time; one asked for while another is outstanding fails.
class TWebEnginePrint : public QObject {
    Q_OBJECT
public:
    explicit TWebEnginePrint(QObject *parent = nullptr);

    void setOptions(bool landscape, bool printBackground);
    // Paper, margins and ranges (what Qt WebEngine can do of a page setup).
    void setPageSetup(const TCaptureOptions &options) { FSetup = options; }
    void print(QWebEnginePage *page, const QString &path);
    bool pending() const { return FPending; }
    // The outstanding print's answer, should it come, is for no one.
    void abandon();

Q_SIGNALS:
    void finished(bool ok, const QString &error);

private:
    void printed(const QString &path, const QByteArray &pdf, int serial);
    void fail(const QString &error);

    QPointer<QWebEnginePage> FPage;
    int FSerial = 0;
    bool FPending = false;
    bool FLandscape = false;
    bool FPrintBackground = true;
    TCaptureOptions FSetup;
};
