#pragma once

#include "capture/tbrowserengine.h"

#include <QPointer>

class QWebEnginePage;
class QWebEngineView;

// The engine over Qt WebEngine. The view lives inside the host widget given to
// CreateBrowser, so destroying the host destroys the browser; that is how a
// delayed close completes.
class TWebEngineBrowser : public TBrowserEngine {
    Q_OBJECT
public:
    explicit TWebEngineBrowser(const QString &cacheFolder, QObject *parent = nullptr);
    ~TWebEngineBrowser() override;

    bool CreateBrowser(QWidget *host) override;
    bool Initialized() const override;
    int BrowserId() const override;
    void CloseAllBrowsers() override;
    void LoadURL(const QString &address) override;
    void ExecuteJavaScript(const QString &script) override;
    void SetPdfPrintOptions(bool landscape, bool printBackground) override;
    void PrintToPDF(const QString &path) override;
    void ExecuteDevToolsMethod(const QString &method) override;
    void GetSource(TSourceCallback callback) override;

private:
    void browserDestroyed();

    QPointer<QWebEngineView> FView;
    QWebEnginePage *FPage = nullptr;
    int FBrowserId = 0;
    int FLastBrowserId = 0;
    bool FClosing = false;
    bool FLandscape = false;
    bool FPrintBackground = true;
};
