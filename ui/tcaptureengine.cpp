/*
 * Chooses, run by run, whether the sequencer captures with the window's browser or with a system
 * engine made for that run. runStarted makes the engine in a view laid over the browser area;
 * runEnded and ClosingStarted both give it up through dropRunEngine. The setting is read when a
 * run starts, so a choice made during a run counts from the next one.
 */
#include "ui/tcaptureengine.h"

#include "capture/tbatchsequencer.h"
#include "ui/tbrowserhost.h"
#include "ui/tsettingsbinding.h"

#include <QAction>
#include <QActionGroup>
#include <QEvent>
#include <QMenu>
#include <QWidget>

using namespace Qt::Literals::StringLiterals;

namespace {

// The choice's key in settings.ini, and its two values.
const QString kKey = u"CaptureEngine"_s;
const QString kSystem = u"System"_s;
const QString kBuiltIn = u"BuiltIn"_s;

} // namespace

TCaptureEngine::TCaptureEngine(TBrowserEngine *browser, TCaptureEngines engines, TBatchSequencer *sequencer,
                               TBrowserHost *browserHost, TSettingsBinding *settings,
                               const TCaptureEngineControls &controls, QObject *parent)
    : QObject(parent), FBrowser(browser), FEngines(std::move(engines)), FSequencer(sequencer),
      FBrowserHost(browserHost), FSettings(settings), FControls(controls),
      FRunView(new QWidget(controls.CEFWindowParent1)) {
    FRunView->setObjectName(u"RunView"_s);
    FRunView->hide();
    FControls.CEFWindowParent1->installEventFilter(this);

    auto *group = new QActionGroup(this);
    for (QAction *item : {FControls.CaptureSystem1, FControls.CaptureBuiltIn1}) {
        item->setCheckable(true);
        group->addAction(item);
    }
    if (!FEngines.browserCaption.isEmpty())
        FControls.CaptureBuiltIn1->setText(FEngines.browserCaption);
    // Without a factory the item is hidden; with one but a reason against it, the item is greyed
    // and shows that reason as its tooltip.
    const TEngineOffer &system = FEngines.system;
    FControls.CaptureSystem1->setVisible(bool(system.make));
    FControls.CaptureSystem1->setEnabled(system.unavailable.isEmpty());
    FControls.CaptureSystem1->setToolTip(system.unavailable);
    FControls.CaptureEngine1->setToolTipsVisible(true);
    (systemChosen() ? FControls.CaptureSystem1 : FControls.CaptureBuiltIn1)->setChecked(true);
    // Only a user's choice is stored: a file without it follows what is installed.
    connect(FControls.CaptureSystem1, &QAction::triggered, this, [this] { FSettings->write(kKey, kSystem); });
    connect(FControls.CaptureBuiltIn1, &QAction::triggered, this,
            [this] { FSettings->write(kKey, kBuiltIn); });
    connect(FControls.Advanced1, &QMenu::aboutToShow, this, &TCaptureEngine::nameEngines);

    // Directly: the engine is in place before the run's first load.
    connect(FSequencer, &TBatchSequencer::RunStarted, this, &TCaptureEngine::runStarted,
            Qt::DirectConnection);
    connect(FSequencer, &TBatchSequencer::RunEnded, this, &TCaptureEngine::runEnded);
}

TCaptureEngine::~TCaptureEngine() = default;

// Anything stored other than BuiltIn counts as the system engine. If that engine is unavailable
// the answer is no, but the stored choice stays and counts again once it is available.
bool TCaptureEngine::systemChosen() const {
    const TEngineOffer &system = FEngines.system;
    return system.make && system.unavailable.isEmpty() && FSettings->read(kKey, kSystem) != kBuiltIn;
}

void TCaptureEngine::nameEngines() {
    if (FEngines.system.make && FEngines.system.caption)
        FControls.CaptureSystem1->setText(FEngines.system.caption());
}

// The run view is in no layout, so it has to be resized by hand with the browser area.
bool TCaptureEngine::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::Resize && FRunView && watched == FControls.CEFWindowParent1)
        FRunView->setGeometry(FControls.CEFWindowParent1->rect());
    return QObject::eventFilter(watched, event);
}

// Command-line runs stay with the window's browser, as do runs without the system engine chosen or
// without a view to put it in.
void TCaptureEngine::runStarted() {
    if (FSequencer->runRequest().mode == TRunMode::CommandLine || !systemChosen() || !FRunView) {
        FSequencer->useEngine(FBrowser);
        return;
    }
    FRunEngine = FEngines.system.make();
    // Nobody can answer the page's questions: they are not shown.
    FRunEngine->SetUnattended(true);
    FRunView->setGeometry(FControls.CEFWindowParent1->rect());
    FRunView->show();
    FRunView->raise();
    FRunEngine->CreateBrowser(FRunView);
    FSequencer->useEngine(FRunEngine.get());
    FBrowserHost->followRun(FRunEngine.get());
}

void TCaptureEngine::runEnded() {
    if (FRunEngine)
        dropRunEngine(false);
}

void TCaptureEngine::ClosingStarted() {
    if (FRunEngine)
        dropRunEngine(true);
}

// Sequencer and browser host are turned away first, while the engine still exists, since followRun
// disconnects from it.
void TCaptureEngine::dropRunEngine(bool now) {
    FSequencer->useEngine(FBrowser);
    FBrowserHost->followRun(nullptr);
    if (FRunView)
        FRunView->hide();
    // Releasing empties FRunEngine at once, so a RunEnded that follows ClosingStarted finds
    // nothing to drop.
    TBrowserEngine *engine = FRunEngine.release();
    if (now) {
        delete engine;
        return;
    }
    // The run may have ended inside one of the engine's own signals. Should
    // the program end first, the engine goes with this object.
    engine->setParent(this);
    engine->deleteLater();
}
