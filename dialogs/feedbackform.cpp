/*
 * Composes and encodes a feedback message and judges the reply, without sending anything itself.
 * FeedbackText builds the message, FeedbackFields names its parts and EncodeForm makes the request
 * body of them. The caller has to stop at an empty FeedbackText, because FeedbackFields takes an
 * empty text like any other.
 */
#include "dialogs/feedbackform.h"

#include "app/textcodec.h"

#include <QRegularExpression>
#include <QUrl>

using namespace Qt::Literals::StringLiterals;

namespace {

// Blanks and control characters, as a trim for the memo takes them.
QString trimControls(const QString &text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text[begin].unicode() <= 32)
        ++begin;
    while (end > begin && text[end - 1].unicode() <= 32)
        --end;
    return text.mid(begin, end - begin);
}

QString choice(const QString &english, const QString &caption) {
    return caption == english ? english : english + u" ("_s + caption + u')';
}

QByteArray formPart(const QString &text) {
    // Spaces are left out of the encoding and then become '+'. A real plus sign is already %2B by
    // then, so the two stay distinct: "a b+c" becomes "a+b%2Bc".
    return QUrl::toPercentEncoding(text, " ").replace(' ', '+');
}

} // namespace

bool IsValidEmail(const QString &address) {
    static const QRegularExpression pattern(
        uR"(^[a-zA-Z0-9_.+-]+@[a-zA-Z0-9-]+\.[a-zA-Z0-9-.]*[a-zA-Z0-9]+$)"_s);
    return !address.isEmpty() && pattern.match(address).hasMatch();
}

QString FeedbackText(bool likeOn, const QString &likeCaption, bool dislikeOn, const QString &dislikeCaption,
                     const QString &memo) {
    const QString trimmed = trimControls(memo);
    if (trimmed.isEmpty())
        return {};
    QString text;
    // If both are on, the liking wins; with neither, the memo goes alone, without a leading CR.
    if (likeOn)
        text = choice(u"I like it!"_s, likeCaption) + u'\r';
    else if (dislikeOn)
        text = choice(u"I dislike it!"_s, dislikeCaption) + u'\r';
    return text + trimmed;
}

TFormFields FeedbackFields(const QString &appTitle, const QString &version, const QString &text,
                           const QString &email) {
    TFormFields fields{
        {u"cmd"_s, u"feedback"_s}, {u"appname"_s, appTitle}, {u"version"_s, version}, {u"feedback"_s, text}};
    if (!email.isEmpty())
        fields.append({u"email"_s, email});
    return fields;
}

QByteArray EncodeForm(const TFormFields &fields) {
    QByteArray body;
    for (const auto &[name, value] : fields) {
        if (!body.isEmpty())
            body += '&';
        body += formPart(name) + '=' + formPart(value);
    }
    return body;
}

bool FeedbackAccepted(const QByteArray &answer) {
    return trimControls(SplitLines(QString::fromUtf8(answer)).join(u"\r\n"_s)) == u"OK"_s;
}
