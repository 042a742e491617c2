#pragma once

#include "capture/pendinganswers.h"
#include "capture/tbrowserengine.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QObject>
#include <QString>

#include <functional>

// What is made of the engine's page: its print, picture, size, source and
// archive. Each is answered once: by its own end, or, when the page goes
// first (closed, replaced, crashed, Chromium ended), with the reason. One
// print at a time: a print asked for while one is outstanding fails, and
// the page is not replaced under it.
class TChromiumCapture : public QObject {
    Q_OBJECT
public:
    // What the capture asks of the page the engine shows.
    class TPage {
    public:
        using TReply = std::function<void(const QJsonObject &result, const QString &error)>;
        virtual ~TPage() = default;
        virtual bool hasPage() const = 0;
        // A call to the page; a page replaced meanwhile answers nothing.
        virtual void command(const QString &method, const QJsonObject &params, TReply reply,
                             int deadlineMs) = 0;
        virtual void evaluate(const QString &expression,
                              std::function<void(const QJsonValue &value, const QString &error)> reply) = 0;
        // Runs then once the page answers and is not on its way to another document.
        virtual void whenSettled(std::function<void()> then) = 0;
        virtual QString title() const = 0;
    };

    TChromiumCapture(TPage *page, QObject *parent);

    void setPrintOptions(bool landscape, bool printBackground);
    // Paper, margins, ranges, scale, the page's own size, header and footer.
    void setPageSetup(const TCaptureOptions &options);
    // The value of an expression in the page.
    void value(const QString &expression, TBrowserEngine::TValueCallback done);
    void print(const QString &path);
    void abandonPrint();
    bool printing() const { return FPrintOp != 0; }
    void screenshot(const TScreenshotRequest &request, TBrowserEngine::TScreenshotCallback done);
    void measure(TBrowserEngine::TSizeCallback done);
    void source(TBrowserEngine::TSourceCallback done);
    void archive(const QString &path);
    // The page went: whatever was under way is answered with why.
    void pageGone(const QString &why);

Q_SIGNALS:
    void printFinished(bool ok, const QString &error);
    void archiveSaved(const QString &error);

private:
    void later(std::function<void()> answer);
    void printSettled(const QString &path, int op);
    void readStream(const QString &handle, const QString &path, QByteArray pdf, int op);
    void finishPrint(int op, bool ok, const QString &error);
    void shoot(const TScreenshotRequest &request, int op, TBrowserEngine::TScreenshotCallback done,
               int tries);

    TPage *FPage;
    TPendingAnswers FOps;
    int FPrintOp = 0;
    bool FLandscape = false;
    bool FPrintBackground = true;
    TCaptureOptions FSetup;
};
