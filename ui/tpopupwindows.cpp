#include "ui/tpopupwindows.h"

#include "app/identity.h"
#include "capture/tbrowserengine.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QScreen>
#include <QWidget>

#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace {

// A plain widget made a window (a pop-up, a pop-up's DevTools) would be a
// "filler" to a screen reader; it is a window.
QAccessibleInterface *popupAccessible(const QString &key, QObject *object) {
    auto *widget = qobject_cast<QWidget *>(object);
    if (key != u"QWidget"_s || !widget || !widget->isWindow())
        return nullptr;
    return new QAccessibleWidget(widget, QAccessible::Window);
}

} // namespace

TPopupWindows::TPopupWindows(TBrowserEngine *engine, QWidget *window,
                             std::function<void(const QString &)> tell, std::function<bool()> closing,
                             QObject *parent)
    : QObject(parent), Chromium1(engine), FWindow(window), FTell(std::move(tell)),
      FClosing(std::move(closing)) {
    // Once for the program, however many windows it makes.
    static const bool installed = (QAccessible::installFactory(popupAccessible), true);
    Q_UNUSED(installed);
    connect(engine, &TBrowserEngine::PopupRequested, this, &TPopupWindows::PopupRequested,
            Qt::DirectConnection);
    connect(engine, &TBrowserEngine::PopupLoaded, this, &TPopupWindows::PopupLoaded);
    connect(engine, &TBrowserEngine::PopupTitleChange, this,
            [](QWidget *host, const QString &title) { host->setWindowTitle(title); });
    connect(engine, &TBrowserEngine::PopupGeometryRequested, this, &TPopupWindows::PopupGeometryRequested);
    connect(engine, &TBrowserEngine::DevToolsClosed, this, [this](int browserId) {
        if (QWidget *tools = FDevTools.value(browserId))
            tools->close();
    });
}

void TPopupWindows::popupsChanged() {
    const bool allowed = FPopups.size() < kMaxPopups;
    Chromium1->SetPopupsAllowed(allowed);
    // The engine refuses a page's next pop-ups without a word: said once,
    // as the limit is reached, and again only when it is reached anew.
    if (allowed)
        FRefusalSaid = false;
    else
        sayRefused();
}

void TPopupWindows::sayRefused() {
    if (std::exchange(FRefusalSaid, true))
        return;
    FTell(
        u"%1 pop-up windows are open: the page's next pop-up windows are refused until one is closed."_s.arg(
            kMaxPopups));
}

void TPopupWindows::PopupRequested(int browserId, QWidget **host) {
    if (FPopups.size() >= kMaxPopups)
        return sayRefused();
    auto *popup = new QWidget(FWindow, Qt::Window);
    popup->setAttribute(Qt::WA_DeleteOnClose);
    popup->setWindowIcon(QApplication::windowIcon());
    // Titled by its address as soon as the page has one.
    popup->setWindowTitle(AppTitle);
    popup->resize(800, 600);
    FPopups.insert(browserId, popup);
    connect(popup, &QObject::destroyed, this, [this, browserId] {
        FPopups.remove(browserId);
        FDevTools.remove(browserId);
        popupsChanged();
    });
    popupsChanged();
    popup->show();
    *host = popup;
}

void TPopupWindows::PopupGeometryRequested(QWidget *host, const QRect &geometry) {
    const QScreen *screen = host->screen();
    if (!screen || !host->isWindow())
        return;
    // Kept whole on the screen, however large or far off the page asks for.
    const QRect room = screen->availableGeometry();
    QRect wanted = host->geometry();
    if (geometry.width() > 0)
        wanted.setWidth(qBound(kMinPopupSide, geometry.width(), room.width()));
    if (geometry.height() > 0)
        wanted.setHeight(qBound(kMinPopupSide, geometry.height(), room.height()));
    wanted.moveTopLeft(geometry.topLeft());
    wanted.moveLeft(qBound(room.left(), wanted.left(), room.right() + 1 - wanted.width()));
    wanted.moveTop(qBound(room.top(), wanted.top(), room.bottom() + 1 - wanted.height()));
    host->setGeometry(wanted);
}

void TPopupWindows::PopupLoaded(QWidget *host) {
    // A pop-up that has loaded takes the keyboard, unless the program is closing.
    if (FClosing() || host->window() == FWindow)
        return;
    host->window()->activateWindow();
    host->window()->raise();
}

void TPopupWindows::ShowDevToolsWindow(int browserId) {
    QWidget *popup = FPopups.value(browserId);
    if (!popup)
        return;
    QPointer<QWidget> &tools = FDevTools[browserId];
    if (!tools) {
        // A child of its pop-up: it closes with it.
        tools = new QWidget(popup, Qt::Window);
        tools->setAttribute(Qt::WA_DeleteOnClose);
        tools->setWindowTitle(u"DevTools"_s);
        tools->setWindowIcon(QApplication::windowIcon());
        tools->resize(800, 500);
        tools->show();
        Chromium1->ShowDevTools(browserId, tools, false);
    }
    tools->raise();
    tools->activateWindow();
}
