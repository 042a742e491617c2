/*
 * Stands between the window's controls and the batch sequencer. In one direction it gathers the
 * controls' present values into a settings object and hands out list entries by index; in the
 * other, attach() ties the sequencer's signals to the button, panels, cursor and list marks. The
 * archive recorder lives here from startArchive() to finishArchive(), and the busy cursor is
 * tracked so that it is set and restored in pairs.
 */
#include "ui/trunhost.h"

#include "archive/twaczrecorder.h"
#include "ui/imagelist.h"
#include "ui/treporter.h"
#include "ui/tstatuspanel.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QSpinBox>
#include <QStyle>
#include <QToolButton>
#include <QUrl>

using namespace Qt::Literals::StringLiterals;

// tell is called unchecked and must hold a function; captureOptions may be empty.
TRunHost::TRunHost(const TRunControls &controls, const QString &dataFolder, TReporter *reporter,
                   std::function<void(const QString &)> tell, std::function<TCaptureOptions()> captureOptions,
                   QObject *parent)
    : QObject(parent), FControls(controls), FDataFolder(dataFolder), FReporter(reporter),
      FTell(std::move(tell)), FCaptureOptions(std::move(captureOptions)) {
    // The button gets its first look here, since the sequencer's signals arrive only after
    // attach().
    showStartButton(TStartButton::Ready);
    connect(FControls.OpenDestinationFolder1, &QAction::triggered, this, &TRunHost::openDestination);
}

void TRunHost::openDestination() {
    const QString folder = FControls.Edit1->text();
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        FTell(u"The destination folder \"%1\" does not exist yet: a run makes it."_s.arg(folder));
        return;
    }
    // A relative folder is resolved against the working directory first, so the URL names a full
    // path.
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(folder).absoluteFilePath())))
        FTell(u"No file manager could show \"%1\"."_s.arg(folder));
}

// The recorder returned stays owned by FArchive: the pointer is good until finishArchive() or the
// next start. On failure the result is null and the reason is in error.
TExchangeRecorder *TRunHost::startArchive(QString *error) {
    // One archive per run, named for when it began, beside the run's files.
    const QString name =
        u"Archive %1.wacz"_s.arg(QDateTime::currentDateTime().toString(u"yyyy-MM-dd HH.mm.ss"_s));
    FArchive = std::make_unique<TWaczRecorder>(QDir(FControls.Edit1->text()).filePath(name));
    *error = FArchive->start();
    if (!error->isEmpty())
        FArchive.reset();
    return FArchive.get();
}

// An empty result means no error, not that an archive was written: it also comes back when there
// was none or when keep is false, which drops the recorder without calling finish().
QString TRunHost::finishArchive(bool keep) {
    if (!FArchive)
        return {};
    const QString error = keep ? FArchive->finish() : QString();
    FArchive.reset();
    return error;
}

// The override cursor belongs to the whole application, so a host destroyed while busy would leave
// it behind.
TRunHost::~TRunHost() {
    setBusyCursor(false);
}

// Call once for a sequencer: a second call would double the connections, and each run would end
// with two beeps.
void TRunHost::attach(TBatchSequencer *sequencer) {
    connect(sequencer, &TBatchSequencer::StartButtonChanged, this, &TRunHost::showStartButton);
    connect(sequencer, &TBatchSequencer::PanelTextChanged, this, [this](int panel, const QString &text) {
        (panel == 0 ? FControls.StatusPanel0 : FControls.StatusPanel1)->setText(text);
    });
    connect(sequencer, &TBatchSequencer::BusyChanged, this, &TRunHost::setBusyCursor);
    connect(sequencer, &TBatchSequencer::StartRefused, this, [] { QApplication::beep(); });
    connect(sequencer, &TBatchSequencer::RunEnded, this, [] { QApplication::beep(); });
    connect(sequencer, &TBatchSequencer::Failed, this, [this](const QString &reason) { FTell(reason); });
    connect(sequencer, &TBatchSequencer::EntryFailed, this, &TRunHost::markFailed);
    connect(sequencer, &TBatchSequencer::RunStarted, this, &TRunHost::clearMarks);
    // Where the files went, one click away once a run has ended.
    connect(sequencer, &TBatchSequencer::RunStarted, FControls.ButtonOpenFolder, &QWidget::hide);
    connect(sequencer, &TBatchSequencer::RunEnded, this, [this] {
        // Takes the folder as it reads when the run ends; later edits of the box do not change the
        // tip.
        FControls.OpenDestinationFolder1->setToolTip(FControls.Edit1->text());
        FControls.ButtonOpenFolder->setVisible(!FReporter->unattended());
    });
    connect(sequencer, &TBatchSequencer::ErrorReported, FReporter, &TReporter::error);
    connect(sequencer, &TBatchSequencer::Notice, FReporter, &TReporter::notice);
    // A failure to take the focus is of no consequence.
    connect(sequencer, &TBatchSequencer::LoadFinished, FControls.ListBox1,
            [this] { FControls.ListBox1->setFocus(); });
    // The highlight follows the entry the browser shows.
    connect(sequencer, &TBatchSequencer::EntryLoading, FControls.ListBox1, [this](int index) {
        FControls.ListBox1->setCurrentRow(index, QItemSelectionModel::ClearAndSelect);
    });
}

void TRunHost::markFailed(int index, const QString &reason) {
    QListWidgetItem *item = FControls.ListBox1->item(index);
    if (!item)
        return;
    // An icon for the eye, a description for a screen reader, the reason on hover.
    item->setIcon(FControls.ListBox1->style()->standardIcon(QStyle::SP_MessageBoxWarning));
    item->setData(Qt::AccessibleDescriptionRole, u"failed"_s);
    item->setToolTip(reason);
}

// Undoes the three things markFailed() sets, on every row because the failed ones are not
// remembered. Anything more set there must be reset here.
void TRunHost::clearMarks() {
    for (int i = 0; i < FControls.ListBox1->count(); ++i) {
        QListWidgetItem *item = FControls.ListBox1->item(i);
        item->setIcon(QIcon());
        item->setData(Qt::AccessibleDescriptionRole, QVariant());
        item->setToolTip(QString());
    }
}

void TRunHost::showStartButton(TStartButton state) {
    static const struct {
        const char *caption;
        int image;
    } looks[] = {{"Start", kImageReady}, {"STOP", kImageStop}, {"Stopping", kImageStopping}};
    // The state's value is the row number, so the table must keep the order of TStartButton and
    // have a row for each state.
    const auto &look = looks[int(state)];
    FControls.ButtonStart->setText(QString::fromLatin1(look.caption));
    FControls.ButtonStart->setIcon(AppImage(look.image));
    FControls.ButtonStart->setEnabled(state != TStartButton::Stopping);
}

// Qt stacks override cursors, one restore for each set. Repeats are dropped here: after true,
// true, false only one cursor was set, and the single restore removes it.
void TRunHost::setBusyCursor(bool busy) {
    if (busy == FBusyCursor)
        return;
    FBusyCursor = busy;
    if (busy)
        QGuiApplication::setOverrideCursor(Qt::BusyCursor);
    else
        QGuiApplication::restoreOverrideCursor();
}

int TRunHost::entryCount() const {
    return FControls.ListBox1->count();
}

// The index must be from 0 to entryCount() - 1, so 0 to 2 for three entries; the item is used
// without a null check.
QString TRunHost::entryAt(int index) const {
    return FControls.ListBox1->item(index)->text();
}

TCaptureSettings TRunHost::captureSettings() const {
    const TRunControls &c = FControls;
    TCaptureSettings s;
    s.delay = c.SpinEdit1->value();
    s.format = c.ComboBox1->currentText();
    s.autoClick = c.CheckBox1->isChecked();
    s.clickText = c.Edit2->text();
    s.scrollToEnd = c.ScrollToEnd1->isChecked();
    s.visibleAreaOnly = c.VisibleAreaOnly1->isChecked();
    s.printBackground = c.PrintBackground1->isChecked();
    s.landscape = c.RadioButtonLandscape->isChecked();
    s.naming.custom = c.RadioButtonCustom->isChecked();
    s.naming.customName = c.EditFilename->text();
    s.naming.includeDatetime = c.CheckBoxDatetime->isChecked();
    s.destination = c.Edit1->text();
    s.archive = c.CheckBoxArchive->isChecked();
    if (FCaptureOptions)
        s.capture = FCaptureOptions();
    return s;
}
