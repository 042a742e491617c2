/*
 * Puts a page's request for camera, microphone or screen to the user and passes the answer to the
 * engine. One request is open at a time: its id, origin and permissions are kept in members, and
 * an id of 0 means none is waiting. A newer request denies the older one, and a cancelled one is
 * dropped without an answer. Clearing the id before a question closes is what keeps each request
 * from being answered twice.
 */
#include "ui/tpermissionprompt.h"

#include "capture/tbrowserengine.h"
#include "dialogs/windowplacement.h"

#include <QMessageBox>

using namespace Qt::Literals::StringLiterals;

TPermissionPrompt::TPermissionPrompt(TBrowserEngine *engine, QWidget *window,
                                     std::function<void(const QString &)> showStatusText,
                                     std::function<void(const QString &)> tell,
                                     std::function<bool()> unattended, QObject *parent)
    : QObject(parent), Chromium1(engine), FWindow(window), FShowStatusText(std::move(showStatusText)),
      FTell(std::move(tell)), FUnattended(std::move(unattended)) {
    connect(engine, &TBrowserEngine::PermissionRequested, this,
            &TPermissionPrompt::Chromium1RequestMediaAccessPermission);
    connect(engine, &TBrowserEngine::PermissionRequestCanceled, this,
            &TPermissionPrompt::Chromium1RequestCanceled);
}

QStringList TPermissionPrompt::PermissionNames(int permissions) {
    QStringList names;
    // The table fixes the order of the names. Bits outside it are ignored, so a request made only
    // of such bits gives an empty list.
    const std::pair<int, QString> kinds[] = {{MediaDeviceAudio, u"Device audio"_s},
                                             {MediaDeviceVideo, u"Device video"_s},
                                             {MediaDesktopAudio, u"Desktop audio"_s},
                                             {MediaDesktopVideo, u"Desktop video"_s}};
    for (const auto &[bit, name] : kinds) {
        if (permissions & bit)
            names.append(name);
    }
    return names;
}

QString TPermissionPrompt::QuestionText(const QString &origin, int permissions) {
    QString text = origin + u" is asking for permission to access : \r\n"_s;
    for (const QString &name : PermissionNames(permissions))
        text += name + u"\r\n"_s;
    return text + u"\r\nDo you want allow it?"_s;
}

// Video alone gives "Video access : True - Audio access : False".
QString TPermissionPrompt::MediaAccessText(bool video, bool audio) {
    const auto word = [](bool on) { return on ? u"True"_s : u"False"_s; };
    return u"Video access : "_s + word(video) + u" - "_s + u"Audio access : "_s + word(audio);
}

void TPermissionPrompt::Chromium1RequestMediaAccessPermission(int requestId, const QUrl &origin,
                                                              int permissions) {
    // Refused at once when nobody can answer or when there is no known permission to name in a
    // question. A request already waiting is left alone.
    if (FUnattended() || PermissionNames(permissions).isEmpty()) {
        Chromium1->AnswerPermission(requestId, false);
        // Only the unattended refusal is told; a request with no known permission is denied
        // silently.
        if (FUnattended())
            FTell(u"%1 was refused access to camera, microphone or screen: nobody can answer during a run."_s
                      .arg(origin.toDisplayString()));
        return;
    }
    // The request waiting before this one is denied; its question, if shown, goes.
    if (FRequestId != 0)
        answer(false);
    // All three are set before the question is built, because MsgMediaPermission takes its text
    // and id from them.
    FRequestId = requestId;
    FRequestingOrigin = origin;
    FRequestedPermissions = permissions;
    MsgMediaPermission();
}

// An id that is not the current one belongs to a request already answered or replaced, and changes
// nothing.
void TPermissionPrompt::Chromium1RequestCanceled(int requestId) {
    if (requestId != FRequestId)
        return;
    // The page went first: nothing is left to ask.
    FRequestId = 0;
    // The id is already 0 here, so the handler of the closing box finds no match and sends the
    // engine no answer.
    if (FQuestion)
        FQuestion->close();
}

void TPermissionPrompt::MsgMediaPermission() {
    auto *box = new QMessageBox(QMessageBox::Question, FWindow->windowTitle(),
                                QuestionText(FRequestingOrigin.toDisplayString(), FRequestedPermissions),
                                QMessageBox::Yes | QMessageBox::No, FWindow);
    box->setAttribute(Qt::WA_DeleteOnClose);
    FQuestion = box;
    // Copied for the handler: by the time this box finishes, FRequestId may belong to a newer
    // request, which this box must not answer.
    const int requestId = FRequestId;
    // Only a click on Yes grants; No or closing the box denies.
    connect(box, &QMessageBox::finished, this, [this, box, requestId] {
        if (requestId == FRequestId)
            answer(box->clickedButton() == box->button(QMessageBox::Yes));
    });
    box->open();
    CentreOnScreen(box);
}

void TPermissionPrompt::answer(bool grant) {
    // Taken and cleared in one step, before the box is closed or the engine called, so nothing
    // triggered by either can answer this request again.
    const int requestId = std::exchange(FRequestId, 0);
    const int permissions = FRequestedPermissions;
    if (FQuestion) {
        // Disconnected first, since closing the box emits finished and would lead back here.
        FQuestion->disconnect(this);
        FQuestion->close();
    }
    Chromium1->AnswerPermission(requestId, grant);
    // A denial shows False for both. When granted, device and desktop sources count alike: desktop
    // video without audio shows True for video and False for audio.
    FShowStatusText(MediaAccessText(grant && (permissions & (MediaDeviceVideo | MediaDesktopVideo)),
                                    grant && (permissions & (MediaDeviceAudio | MediaDesktopAudio))));
}
