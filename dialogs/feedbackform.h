#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <utility>

// The rules of the feedback window, apart from the window.

// The whole address matches the pattern the maker's endpoint accepts.
bool IsValidEmail(const QString &address);

// The text sent: the choice (its English name, with the caption shown in
// parentheses when a translation shows another) and a CR, then the memo
// trimmed of blanks and control characters at both ends. Empty when the
// trimmed memo is empty: nothing is to be sent.
QString FeedbackText(bool likeOn, const QString &likeCaption, bool dislikeOn, const QString &dislikeCaption,
                     const QString &memo);

using TFormFields = QList<std::pair<QString, QString>>;

// cmd, appname, version, feedback, and email only when one is given.
TFormFields FeedbackFields(const QString &appTitle, const QString &version, const QString &text,
                           const QString &email);

// The fields as an HTML form post's body (application/x-www-form-urlencoded, UTF-8).
QByteArray EncodeForm(const TFormFields &fields);

// The endpoint's answer means the feedback arrived: its lines, joined again
// and trimmed, are exactly "OK".
bool FeedbackAccepted(const QByteArray &answer);
