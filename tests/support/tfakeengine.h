#pragma once

#include "capture/tbrowserengine.h"

#include <QHash>
#include <QPointer>
#include <QStringList>
#include <QWidget>

// A browser engine without a browser: every operation answers at once and
// predictably, so the batch run can be tested fast and step by step.
// Loads and prints finish on the next pass of the event loop.
class TFakeEngine : public TBrowserEngine {
    Q_OBJECT
public:
    using TBrowserEngine::TBrowserEngine;

    bool CreateBrowser(QWidget *host) override;
    bool Initialized() const override { return FView != nullptr; }
    int BrowserId() const override { return FBrowserId; }
    void CloseAllBrowsers() override;
    void LoadURL(const QString &address) override;
    void ExecuteJavaScript(const QString &script) override { scripts.append(script); }
    void SetPdfPrintOptions(bool landscape, bool printBackground) override;
    void PrintToPDF(const QString &path) override;
    void AbandonPrint() override;
    void SetUnattended(bool on) override { unattended = on; }
    void CaptureScreenshot(const TScreenshotRequest &request, TScreenshotCallback done) override;
    void MeasurePage(TSizeCallback done) override;
    void GetSource(TSourceCallback callback) override;
    void Evaluate(const QString &expression, TValueCallback done) override;
    QString SetCaptureOptions(const TCaptureOptions &options) override;
    QString SetRecorder(TExchangeRecorder *recorder) override;
    int RequestsInFlight() const override { return requestsInFlight; }
    void SaveArchive(const QString &path) override;

    // Behaviour knobs.
    QHash<QString, QString> titles;                  // address -> title reported by its load
    QStringList neverFinishLoading;                  // addresses whose load never ends
    QHash<QString, QPair<QString, int>> failedLoads; // address -> LoadFailed's error and HTTP status
    int refuseCreateCount = 0;                       // CreateBrowser answers false this many times first
    bool printFails = false;                         // PdfPrintFinished(false)
    bool printNeverAnswers = false;                  // no PdfPrintFinished at all
    int pdfPages = 0;                                // a real PDF of this many pages instead of a token file
    // What CaptureScreenshot answers: its bytes, or (ok false) its error.
    bool screenshotOk = true;
    QByteArray screenshotPng = QByteArrayLiteral("\x89PNG fake");
    QString screenshotError;
    QSize pageSize{1280, 2000};     // what MeasurePage answers
    QString sourceError;            // GetSource fails with this when it is not empty
    QVariant evaluateAnswer = true; // what Evaluate answers
    QString evaluateError;          // Evaluate fails with this when it is not empty
    QString optionsRefused;         // SetCaptureOptions answers this
    bool records = false;           // takes a recorder, and hands it each load's page
    int requestsInFlight = 0;

    // What the engine was asked.
    QStringList loads;
    TExchangeRecorder *recorder = nullptr;
    QStringList prints;
    QStringList printOptions; // "landscape,background" per print
    QStringList scripts;
    int createCalls = 0;
    int closeAllCalls = 0;
    int abandonedPrints = 0;
    int devToolsCalls = 0;
    QList<TScreenshotRequest> screenshots;
    QStringList evaluations;
    QList<TCaptureOptions> optionsSet;
    bool unattended = false;

private:
    QPointer<QWidget> FView;
    int FBrowserId = 0;
    bool FLandscape = false;
    bool FBackground = true;
    bool FPrinting = false;
};
