#pragma once

#include <QFutureWatcher>
#include <QHash>
#include <QImage>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class QPdfDocument;
class QProcess;

// Where the rasteriser's second process lives: beside the running program.
QString DefaultRasterHelper();

struct TRasterResult {
    enum TStatus { Ok, OpenFailed, PageFailed, Cancelled };
    TStatus status = Ok;
    QString message;
    // The page images under their final names, in the order they were
    // written (the two processes finish pages out of order); none unless Ok,
    // for a document that did not end Ok takes back what it wrote.
    QStringList files;
};
Q_DECLARE_METATYPE(TRasterResult)

// Writes every page of a PDF as one image file, outputroot + "-" + the page
// number in at least six digits + the format's extension, one pixel per PDF
// point. It is driven by the event loop, one page per turn: a page is drawn
// here while the one before it is encoded and written on a worker, and a
// second process does the same with every other page, so the pages of one
// document use both cores; at most two pages are in memory in each process
// and the window stays responsive without any nested loop. The format is asked for afresh
// at every page. If the second process dies, the page it held fails the
// document. A document that fails or is cancelled leaves none of its pages.
class TRasteriser : public QObject {
    Q_OBJECT
public:
    // document: where the pages are drawn from (FCtrl); it is closed when done.
    // helper: the second process's executable; without one (or when it cannot
    // start) every page is drawn here.
    explicit TRasteriser(QPdfDocument *document, QObject *parent = nullptr,
                         const QString &helper = DefaultRasterHelper());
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
    struct TPageJob {
        int index = 0;
        QSize size;
        QString format;
        QString path;
    };

    // Takes the next page: false when it fails the document or is skipped.
    bool preparePage(TPageJob &job);
    void fail(const QString &message);
    void startHelper();
    void helperAnswered();
    void helperEnded();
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
    QString FWritingPath;
    int FPages = 0;
    int FNextPage = 0;
    bool FBusy = false;
    bool FWriting = false;
    bool FStepQueued = false;
    bool FCancelled = false;
    QString FHelperPath;
    QProcess *FHelper = nullptr;
    static constexpr qsizetype kHelperDepth = 4;
    // The document is open in the second process; the pages it holds; it
    // was told to drop them, and dropped some.
    bool FHelperOpen = false;
    QList<int> FHelperPages;
    QHash<int, QString> FHelperPaths;
    bool FHelperCancelSent = false;
    bool FHelperDropped = false;
};
