/*
 * Puts an application object with a filtered child list in place of Qt's own. The factory answers
 * for the application instance alone; for anything else it returns null, so Qt goes on to its
 * other factories. Counting, fetching and finding a child each rebuild the same list, so indexes
 * agree only while the set of windows stays unchanged.
 */
#include "engine/engineaccessibility.h"

#include <QAccessibleObject>
#include <QGuiApplication>
#include <QWindow>

namespace {

bool drawsAView(const QWindow *window) {
    return window->inherits("QQuickWidgetOffscreenWindow");
}

// The application as assistive technology sees it: its top-level windows
// but the views' drawing windows. QAccessibleApplication lists them all.
class TAccessibleApplication : public QAccessibleApplication {
public:
    int childCount() const override { return int(windows().size()); }

    QAccessibleInterface *child(int index) const override {
        const QObjectList list = windows();
        return index >= 0 && index < list.size() ? QAccessible::queryAccessibleInterface(list.at(index))
                                                 : nullptr;
    }

    int indexOfChild(const QAccessibleInterface *child) const override {
        return child ? int(windows().indexOf(child->object())) : -1;
    }

private:
    static QObjectList windows() {
        QObjectList list;
        for (QWindow *window : QGuiApplication::topLevelWindows()) {
            if (window->type() == Qt::Popup || window->type() == Qt::Desktop || drawsAView(window))
                continue;
            // The root's object is listed, not the window, because indexOfChild() looks up a child
            // by its object.
            if (QAccessibleInterface *root = window->accessibleRoot(); root && root->object())
                list.append(root->object());
        }
        return list;
    }
};

QAccessibleInterface *applicationFactory(const QString &, QObject *object) {
    // Before the application exists instance() is null, so without the first test a null object
    // would match it.
    return object && object == QCoreApplication::instance() ? new TAccessibleApplication : nullptr;
}

} // namespace

void HideEngineWindowsFromAccessibility() {
    QAccessible::installFactory(applicationFactory);
}
