#include "ui/tdevtoolspane.h"

#include "capture/tbrowserengine.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QSplitter>

namespace {

class TShowDevToolsEvent : public QEvent {
public:
    explicit TShowDevToolsEvent(bool inspect)
        : QEvent(QEvent::Type(MsgShowDevTools)), inspectClicked(inspect) {}
    const bool inspectClicked;
};

} // namespace

TDevToolsPane::TDevToolsPane(TBrowserEngine *engine, QWidget *window, QSplitter *splitter, QWidget *pane,
                             QAction *item, QObject *parent)
    : QObject(parent), Chromium1(engine), FWindow(window), Splitter2(splitter), DevTools(pane),
      DevTools1(item) {
    connect(DevTools1, &QAction::triggered, this, &TDevToolsPane::DevTools1Click);
    connect(engine, &TBrowserEngine::DevToolsClosed, this, [this](int browserId) {
        if (browserId != Chromium1->BrowserId())
            return;
        DevTools->hide();
        DevTools1->setChecked(false);
    });
    // Keys are seen before any widget gets them: F12 anywhere in the program.
    qApp->installEventFilter(this);
}

TDevToolsPane::~TDevToolsPane() {
    qApp->removeEventFilter(this);
}

bool TDevToolsPane::shown() const {
    return !DevTools->isHidden();
}

void TDevToolsPane::postShow(bool inspectClicked) {
    QCoreApplication::postEvent(this, new TShowDevToolsEvent(inspectClicked));
}

void TDevToolsPane::postHide() {
    QCoreApplication::postEvent(this, new QEvent(QEvent::Type(MsgHideDevTools)));
}

void TDevToolsPane::ShowDevToolsPane(bool inspectClicked) {
    DevTools->show();
    const int width = FWindow->frameGeometry().width() / 4;
    const int total = Splitter2->width() - Splitter2->handleWidth();
    Splitter2->setSizes({total - width, width});
    Chromium1->ShowDevTools(Chromium1->BrowserId(), DevTools, inspectClicked);
}

void TDevToolsPane::HideDevToolsPane() {
    Chromium1->CloseDevTools(Chromium1->BrowserId());
    DevTools->hide();
}

void TDevToolsPane::DevTools1Click() {
    // The item has already changed its own check mark; only its clicks change it.
    if (DevTools1->isChecked())
        ShowDevToolsPane(false);
    else
        HideDevToolsPane();
}

void TDevToolsPane::customEvent(QEvent *event) {
    switch (int(event->type())) {
    case MsgShowDevTools:
        ShowDevToolsPane(static_cast<TShowDevToolsEvent *>(event)->inspectClicked);
        break;
    case MsgHideDevTools:
        HideDevToolsPane();
        Chromium1->SetFocus();
        break;
    default:
        QObject::customEvent(event);
    }
}

bool TDevToolsPane::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
        return QObject::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    if (key->key() != Qt::Key_F12)
        return QObject::eventFilter(watched, event);
    // Once per press, on release, whatever the modifiers; a held key's
    // repeats are only consumed. The key is consumed by the first object that
    // sees it (the window, before the widget with the focus), so it counts
    // once. Qt WebEngine cannot inspect a point of its choosing, so F12 opens
    // the pane without inspecting.
    if (event->type() == QEvent::KeyRelease && !key->isAutoRepeat()) {
        if (shown())
            postHide();
        else
            postShow(false);
    }
    return true;
}
