#pragma once

#include <QFutureWatcher>
#include <QImage>
#include <QMetaType>
#include <QObject>
#include <QString>

#include <functional>

class QPdfDocument;

struct TRasterResult {
    enum TStatus { Ok, OpenFailed, PageFailed, Cancelled };
    TStatus status = Ok;
    QString message;
    int pagesWritten = 0;
};
Q_DECLARE_METATYPE(TRasterResult)

// Writes every page of a PDF as one image file, outputroot + "-" + the page
// number in at least six digits + the format's extension, one pixel per PDF
// point. It is driven by the event loop, one page per turn: a page is drawn
// here while the one before it is encoded and written on a worker, so at most
// two pages are in memory and the window stays responsive without any
// nested loop. The format is asked for afresh at every page.
class TRasteriser : public QObject {
    Q_OBJECT
public:
    // document: where the pages are drawn from (FCtrl); it is closed when done.
    explicit TRasteriser(QPdfDocument *document, QObject *parent = nullptr);
    // Waits for the page being written.
    ~TRasteriser() override;

    // Prints page (1-based) of count before its image is made; empty on
    // success, else why it failed, which fails the document.
    using TPagePrinter = std::function<QString(int page, int count)>;

    // PDFResimKaydetPDFium: starts the pages of pdfdosya; finished follows,
    // always after this returns. With printPage, every page is printed first.
    void start(const QString &pdfdosya, const QString &outputroot, std::function<QString()> format,
               TPagePrinter printPage = {});
    // No page is begun after this; finished follows once the page being
    // written is done, with Cancelled unless every page was already written.
    void cancel();
    bool busy() const { return FBusy; }

Q_SIGNALS:
    void finished(const TRasterResult &result);

private:
    void step();
    void scheduleStep();
    void pageWritten();
    void finish();

    QPdfDocument *FCtrl;
    QFutureWatcher<QString> FWriter;
    std::function<QString()> FFormat;
    TPagePrinter FPrintPage;
    QString FPdf;
    QString FPrefix;
    QString FStem;
    TRasterResult FResult;
    QImage FDrawn;
    QString FDrawnFormat;
    QString FDrawnPath;
    int FPages = 0;
    int FNextPage = 0;
    bool FBusy = false;
    bool FWriting = false;
    bool FStepQueued = false;
    bool FCancelled = false;
};
