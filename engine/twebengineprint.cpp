#include "engine/twebengineprint.h"

#include "app/partfile.h"
#include "capture/pagelayout.h"
#include "capture/pagescripts.h"
#include "capture/pdfinfo.h"

#include <QCoreApplication>
#include <QPageLayout>
#include <QPageRanges>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineSettings>

using namespace Qt::Literals::StringLiterals;

TWebEnginePrint::TWebEnginePrint(QObject *parent) : QObject(parent) {}

void TWebEnginePrint::setOptions(bool landscape, bool printBackground) {
    FLandscape = landscape;
    FPrintBackground = printBackground;
}

void TWebEnginePrint::fail(const QString &error) {
    QMetaObject::invokeMethod(
        this, [this, error] { Q_EMIT finished(false, error); }, Qt::QueuedConnection);
}

void TWebEnginePrint::abandon() {
    FPending = false;
    ++FSerial;
}

void TWebEnginePrint::print(QWebEnginePage *page, const QString &path) {
    if (!page)
        return fail(u"there is no browser"_s);
    if (FPending)
        return fail(u"another print is still outstanding"_s);
    FPending = true;
    FPage = page;
    const int serial = ++FSerial;
    page->settings()->setAttribute(QWebEngineSettings::PrintElementBackgrounds, FPrintBackground);
    const QPageLayout layout = FSetup.hasDefaultPageSetup()
                                   ? DefaultPdfPageLayout(FLandscape)
                                   : QPageLayout(QPageSize(FSetup.paper, QPageSize::Inch),
                                                 FLandscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                                                 FSetup.margins, QPageLayout::Inch);
    const QPageRanges ranges = QPageRanges::fromString(FSetup.pageRanges);
    // Qt WebEngine hands changed settings to the page from a zero timer of
    // its own. A zero timer started after it fires after it, so the print sees
    // the background choice just made (a queued call would come too early).
    // (QTimer::singleShot with 0 ms is a queued call too, hence a timer object.)
    auto *timer = new QTimer(page);
    timer->setSingleShot(true);
    timer->setInterval(0);
    QPointer<TWebEnginePrint> self(this);
    connect(timer, &QTimer::timeout, page, [self, page, timer, path, layout, ranges, serial] {
        timer->deleteLater();
        page->printToPdf(
            [self, path, serial](const QByteArray &pdf) {
                if (self && self->FPending && serial == self->FSerial)
                    self->printed(path, pdf, serial);
            },
            layout, ranges);
    });
    // The page's flex and grid layouts are made breakable between lines first.
    const int pageHeight = qRound(layout.paintRect(QPageLayout::Point).height() * 96 / 72);
    page->runJavaScript(PrintLayoutScript(pageHeight), QWebEngineScript::ApplicationWorld,
                        [timer](const QVariant &) { timer->start(); });
}

void TWebEnginePrint::printed(const QString &path, const QByteArray &pdf, int serial) {
    if (!FPage) {
        FPending = false;
        return Q_EMIT finished(false, u"the page went while it printed"_s);
    }
    const QString creator =
        QCoreApplication::applicationName() + u' ' + QCoreApplication::applicationVersion();
    const QString error = pdf.isEmpty() ? u"the browser engine produced no PDF"_s
                                        : WriteFileInPlace(path, WithPdfInfo(pdf, FPage->title(), creator));
    // The print counts as finished once the page is its own again, so that
    // its source, asked for next, holds nothing of the print's.
    QPointer<TWebEnginePrint> self(this);
    FPage->runJavaScript(PrintLayoutCleanupScript(), QWebEngineScript::ApplicationWorld,
                         [self, serial, error](const QVariant &) {
                             if (!self || !self->FPending || serial != self->FSerial)
                                 return;
                             self->FPending = false;
                             Q_EMIT self->finished(error.isEmpty(), error);
                         });
}
