/*
 * Answers the dialogs a page's JavaScript opens and its requests for new windows. Each dialog
 * function first tries answered(), which settles the question without a window when the hooks say
 * nobody attends. Otherwise it builds a dialog on the stack and hands it to run(), which blocks in
 * a nested event loop and keeps the dialog listed so that dismissDialogs() can reach it meanwhile.
 */
#include "engine/twebenginepage.h"

#include "dialogs/titlewidth.h"

#include <QCoreApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <QWebEngineView>

using namespace Qt::Literals::StringLiterals;

namespace {

QString dialogTitle(const QString &kind, const QUrl &origin) {
    return u"JavaScript %1 - %2"_s.arg(kind, origin.toDisplayString());
}

} // namespace

TWebEnginePage::TWebEnginePage(QWebEngineProfile *profile, QObject *parent, TPageHooks hooks)
    : QWebEnginePage(profile, parent), FHooks(std::move(hooks)) {}

// Rejecting only ends a dialog's exec(); run() takes it off the list after that returns, so the
// list holds still during this loop.
void TWebEnginePage::dismissDialogs() {
    for (const QPointer<QDialog> &dialog : std::as_const(FDialogs)) {
        if (dialog)
            dialog->reject();
    }
}

void TWebEnginePage::javaScriptAlert(const QUrl &origin, const QString &msg) {
    if (answered(u"alert"_s, msg, u"OK"_s))
        return;
    QMessageBox box(QMessageBox::Information, dialogTitle(u"Alert"_s, origin), msg, QMessageBox::Ok,
                    QWebEngineView::forPage(this));
    run(&box);
}

bool TWebEnginePage::javaScriptConfirm(const QUrl &origin, const QString &msg) {
    // Qt WebEngine asks the leave-page question through this function too.
    const bool leaving = msg == QCoreApplication::translate(
                                    "QWebEnginePage", "Are you sure you want to leave this page? Changes "
                                                      "that you made may not be saved.");
    // Unattended, leaving is agreed to and anything else declined: "Delete it?" returns false, the
    // leave-page text true.
    if (answered(leaving ? u"leave-page question"_s : u"confirm"_s, msg, leaving ? u"leave"_s : u"Cancel"_s))
        return leaving;
    QMessageBox box(QMessageBox::Question, dialogTitle(u"Confirm"_s, origin), msg,
                    QMessageBox::Ok | QMessageBox::Cancel, QWebEngineView::forPage(this));
    return run(&box) == QMessageBox::Ok;
}

bool TWebEnginePage::javaScriptPrompt(const QUrl &origin, const QString &msg, const QString &defaultValue,
                                      QString *result) {
    if (answered(u"prompt"_s, msg, u"Cancel"_s))
        return false;
    QInputDialog dialog(QWebEngineView::forPage(this));
    dialog.setWindowTitle(dialogTitle(u"Prompt"_s, origin));
    dialog.setLabelText(msg);
    dialog.setTextValue(defaultValue);
    const bool ok = run(&dialog) == QDialog::Accepted;
    if (ok)
        *result = dialog.textValue();
    return ok;
}

QWebEnginePage *TWebEnginePage::createWindow(WebWindowType type) {
    switch (type) {
    case WebBrowserWindow:
    case WebBrowserTab:
    case WebBrowserBackgroundTab:
    case WebDialog:
        // Every kind opens a window of its own: the program has no tabs.
        return FHooks.createWindow();
    }
    return nullptr;
}

// The answer here is only wording for the report; the caller must return the value that matches
// it.
bool TWebEnginePage::answered(const QString &kind, const QString &msg, const QString &answer) {
    if (!FHooks.unattended())
        return false;
    // The three texts go in by one arg() call, so a "%1" within the page's own message stays as it
    // is.
    FHooks.answered(u"The page's %1 \"%2\" was answered with %3"_s.arg(kind, msg, answer));
    return true;
}

int TWebEnginePage::run(QDialog *dialog) {
    ++FDialogDepth;
    FDialogs.append(dialog);
    FitTitle(dialog);
    const int result = dialog->exec();
    FDialogs.removeAll(dialog);
    --FDialogDepth;
    // With a second dialog opened over the first, the depth goes 2, 1, 0 and the hook runs once,
    // after the last has closed.
    if (FDialogDepth == 0)
        FHooks.dialogEnded();
    return result;
}
