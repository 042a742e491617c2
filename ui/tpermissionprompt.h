#pragma once

#include <QObject>
#include <QPointer>
#include <QUrl>

#include <functional>

class QMessageBox;
class QWidget;
class TBrowserEngine;

// The camera, microphone and screen-capture questions of the pages. One
// question at a time: a request that arrives while another waits for its
// answer replaces it, and the earlier one is denied. While nobody can answer
// (a run, a command line) every request is denied and the user told.
class TPermissionPrompt : public QObject {
    Q_OBJECT
public:
    // showStatusText: panel 2, also while closing; tell: panel 2 and, on the
    // command line, stderr.
    TPermissionPrompt(TBrowserEngine *engine, QWidget *window,
                      std::function<void(const QString &)> showStatusText,
                      std::function<void(const QString &)> tell, std::function<bool()> unattended,
                      QObject *parent);

    // The names of the permission bits asked for, in the order 1, 2, 4, 8.
    static QStringList PermissionNames(int permissions);
    // The question's text.
    static QString QuestionText(const QString &origin, int permissions);
    // Panel 2's text for the access a page has after an answer.
    static QString MediaAccessText(bool video, bool audio);

private:
    void Chromium1RequestMediaAccessPermission(int requestId, const QUrl &origin, int permissions);
    void Chromium1RequestCanceled(int requestId);
    void MsgMediaPermission();
    void answer(bool grant);

    TBrowserEngine *Chromium1;
    QWidget *FWindow;
    std::function<void(const QString &)> FShowStatusText;
    std::function<void(const QString &)> FTell;
    std::function<bool()> FUnattended;
    // The pending request, 0 when none.
    int FRequestId = 0;
    QUrl FRequestingOrigin;
    int FRequestedPermissions = 0;
    QPointer<QMessageBox> FQuestion;
};
