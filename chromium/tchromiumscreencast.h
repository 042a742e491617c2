#pragma once

#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QSize>

class QWidget;
class TDevToolsSession;
class TScreencastView;

// The page in its host widget: laid out at the host's size, also as the host
// is resized, and, while the host is on a screen someone can see, its
// screencast drawn over the host (nobody can click in it). The host stays
// the caller's; the frame drawn goes with this.
class TChromiumScreencast : public QObject {
    Q_OBJECT
public:
    explicit TChromiumScreencast(QObject *parent = nullptr);
    ~TChromiumScreencast() override;

    void attach(QWidget *host);
    // The size pages are laid out at: the host's, once it has one.
    QSize size() const { return FSize; }
    // The page the host shows from now on; none (nullptr) between pages.
    void show(TDevToolsSession *page);
    // Device pixels per CSS pixel of the pages from now on.
    void setScaleFactor(double factor) { FScaleFactor = factor; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void applySize();
    // Starts the screencast where the host can be seen, stops it where not.
    void update();
    bool seen() const;
    void frame(const QJsonObject &params);

    QPointer<QWidget> FHost;
    QPointer<TScreencastView> FView;
    QPointer<TDevToolsSession> FPage;
    QSize FSize{1280, 800};
    double FScaleFactor = 1;
    // The page's screencast runs.
    bool FCasting = false;
};
