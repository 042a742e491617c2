#include "ui/tcommandlinerun.h"

#include "app/apperror.h"
#include "archive/twaczrecorder.h"
#include "capture/captureaddress.h"
#include "capture/tbatchsequencer.h"
#include "capture/tbrowserengine.h"
#include "ui/commandline.h"
#include "ui/tlistcommands.h"
#include "ui/treporter.h"
#include "ui/tsettingsbinding.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QRadioButton>
#include <QTimer>

using namespace Qt::Literals::StringLiterals;

TCommandLineRun::TCommandLineRun(TBatchSequencer *sequencer, TBrowserEngine *engine, TReporter *reporter,
                                 TListCommands *list, const TCommandLineControls &controls, bool headless,
                                 std::function<void()> exitApplication, QObject *parent)
    : QObject(parent), FSequencer(sequencer), Chromium1(engine), FReporter(reporter), FList(list),
      FControls(controls), FHeadless(headless), FExitApplication(std::move(exitApplication)),
      TimerParam(new QTimer(this)) {
    TimerParam->setInterval(1);
    connect(TimerParam, &QTimer::timeout, this, &TCommandLineRun::TimerParamTimer);
    TimerParam->start();
    // Once the command line has run, any run that ends afterwards closes the program.
    connect(sequencer, &TBatchSequencer::RunEnded, this, [this] {
        if (FArchive) {
            if (const QString error = FArchive->finish(); !error.isEmpty()) {
                TReporter::line(u"Failed: "_s + error);
                FExitCode = 1;
            }
            FArchive.reset();
        }
        if (FRan)
            FExitApplication();
    });
}

TCommandLineRun::~TCommandLineRun() = default;

int TCommandLineRun::exitCode() const {
    if (FExitCode != 0)
        return FExitCode;
    return FRan && (FSequencer->lastEnd() != TRunEnd::Completed || FSequencer->filesMissing()) ? 1 : 0;
}

void TCommandLineRun::TimerParamTimer() {
    // The command line waits until the browser exists and can load its address.
    if (!Chromium1->Initialized())
        return;
    TimerParam->stop();
    const TCommandLine cmd = ParseCommandLine(FParameters);
    if (!cmd.present)
        return;
    if (!cmd.valid) {
        QApplication::beep();
        FSequencer->setPanelText(1, u"Invalid Command Line Arguments!"_s);
        TReporter::line(u"Invalid Command Line Arguments!"_s);
        // Without a display nobody can use the window that would stay open.
        if (FHeadless) {
            FExitCode = 2;
            FExitApplication();
        }
        return;
    }
    FReporter->setUnattended();
    Chromium1->SetUnattended(true);
    FSequencer->setUnattended(FTimeoutMs);
    // The browser cannot show it: what it shows instead would be saved as the capture.
    if (CaptureUrl(cmd.input).isEmpty()) {
        TReporter::line(u"Failed: "_s + NotAWebAddress(cmd.input));
        FExitCode = 1;
        FExitApplication();
        return;
    }
    // Never a capture that left out what was asked.
    if (const QString refused = Chromium1->SetCaptureOptions(FCapture); !refused.isEmpty()) {
        TReporter::line(refused);
        FExitCode = 2;
        FExitApplication();
        return;
    }
    FSequencer->setCaptureOptions(FCapture);
    FSequencer->setPanelText(1, u"Processing CMD "_s + cmd.input + u"..."_s);
    const QFileInfo output(QDir::current().absoluteFilePath(cmd.output));
    // An output named .wacz is the run's archive; the page's own file, in
    // the window's format, goes beside it under the same name.
    QString capturePath = output.absoluteFilePath();
    if (output.suffix().compare(u"wacz"_s, Qt::CaseInsensitive) == 0) {
        FCapture.archive = output.absoluteFilePath();
        capturePath = output.absolutePath() + u'/' + output.completeBaseName() + u".html"_s;
    }
    if (!FCapture.archive.isEmpty()) {
        FArchive = std::make_unique<TWaczRecorder>(FCapture.archive, FCapture.archiveMaxBody);
        QString refused = Chromium1->SetRecorder(FArchive.get());
        if (refused.isEmpty())
            refused = FArchive->start();
        if (!refused.isEmpty()) {
            Chromium1->SetRecorder(nullptr);
            TReporter::line(u"Failed: --archive: "_s + refused);
            FArchive.reset();
            FExitCode = 2;
            FExitApplication();
            return;
        }
    }
    FList->ReplaceEntries({cmd.input});
    // A relative output path means the working folder, as it does for any command.
    FControls.Edit1->setText(output.absolutePath());
    FControls.RadioButtonCustom->setChecked(true);
    FControls.EditFilename->setText(output.completeBaseName());
    OutputFormatAyarla(FControls.ComboBox1, output.suffix());
    // Beyond the window's formats: the page with its pictures in one file.
    const bool archive = output.suffix().compare(u"mhtml"_s, Qt::CaseInsensitive) == 0 ||
                         output.suffix().compare(u"mht"_s, Qt::CaseInsensitive) == 0;
    FRan = true;
    try {
        FSequencer->IslemiBaslat({TRunMode::CommandLine, capturePath, archive, FArchive.get()});
    } catch (const TAppError &e) {
        // Nobody waits at an unattended run's screen: the reason goes to stderr and the program ends.
        TReporter::line(e.message());
        FExitCode = 1;
        FExitApplication();
    }
}
