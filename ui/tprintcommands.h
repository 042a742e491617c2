#pragma once

#include <QObject>
#include <QString>

#include <memory>

class QAction;
class QComboBox;
class QTemporaryFile;
class QWidget;
class TBatchHost;
class TBatchSequencer;
class TBrowserEngine;
class TReporter;

// The printing commands. "Print..." prints the page shown to a PDF, then
// offers it in the print preview, which prints it where the user chooses;
// "Print All" runs the list as a batch that also prints every page of every
// entry as a job of its own on the default printer.
class TPrintCommands : public QObject {
    Q_OBJECT
public:
    struct TControls {
        QWidget *window;
        QComboBox *ComboBox1;
        QAction *Print1;
    };

    TPrintCommands(TBrowserEngine *engine, TBatchSequencer *sequencer, TBatchHost *host, TReporter *reporter,
                   TControls controls, QObject *parent = nullptr);
    ~TPrintCommands() override;

    void Print1Click();
    void PrintAll1Click();

private:
    void pdfPrinted(bool resultOk, const QString &error);
    // Not while a run goes (the engine prints one page at a time) nor while
    // this command's own print or preview is under way.
    bool canPrint() const;
    void updatePrint1();

    TBrowserEngine *FEngine;
    TBatchSequencer *FSequencer;
    TBatchHost *FHost;
    TReporter *FReporter;
    TControls FControls;
    // The page printed for the preview, alive until the preview closes.
    std::unique_ptr<QTemporaryFile> FPdf;
    bool FRunBusy = false;
    bool FWaitingForPdf = false;
    bool FPreviewOpen = false;
};
