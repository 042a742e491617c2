#pragma once

#include <QList>
#include <QPointer>
#include <QWebEnginePage>

#include <functional>

class QDialog;

// What a page needs from the browser that owns it.
struct TPageHooks {
    // Whether nobody can answer the page's questions now.
    std::function<bool()> unattended;
    // A question answered on nobody's behalf; the text says which and how.
    std::function<void(const QString &text)> answered;
    // The last dialog of the page has closed.
    std::function<void()> dialogEnded;
    // A window the page opens; null refuses it.
    std::function<QWebEnginePage *()> createWindow;
};

// A page of ours, the main one or a pop-up's, with its JavaScript dialogs and
// the windows it opens. Qt WebEngine asks for a dialog's answer
// synchronously, so an interactive dialog runs its own modal loop, as Qt's
// own dialogs do; a close that arrives meanwhile dismisses the dialog and
// waits until that loop has returned before it tears the page down.
class TWebEnginePage : public QWebEnginePage {
    Q_OBJECT
public:
    TWebEnginePage(QWebEngineProfile *profile, QObject *parent, TPageHooks hooks);

    bool dialogOpen() const { return FDialogDepth > 0; }
    void dismissDialogs();

protected:
    void javaScriptAlert(const QUrl &origin, const QString &msg) override;
    bool javaScriptConfirm(const QUrl &origin, const QString &msg) override;
    bool javaScriptPrompt(const QUrl &origin, const QString &msg, const QString &defaultValue,
                          QString *result) override;
    QWebEnginePage *createWindow(WebWindowType type) override;

private:
    bool answered(const QString &kind, const QString &msg, const QString &answer);
    int run(QDialog *dialog);

    TPageHooks FHooks;
    QList<QPointer<QDialog>> FDialogs;
    int FDialogDepth = 0;
};
