#include "capture/pagescripts.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// The inside of a double-quoted JavaScript string that means exactly text.
QString escapedLiteral(const QString &text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'\\':
            out += u"\\\\"_s;
            break;
        case u'"':
            out += u"\\\""_s;
            break;
        case u'\n':
            out += u"\\n"_s;
            break;
        case u'\r':
            out += u"\\r"_s;
            break;
        case 0x2028:
        case 0x2029:
            out += u"\\u%1"_s.arg(c.unicode(), 4, 16);
            break;
        default:
            out += c;
        }
    }
    return out;
}

} // namespace

QString AutoClickScript(const QString &text) {
    return u"var elements = document.querySelectorAll(\"a, button, [role='button']\"); "
           u"for (var i = 0; i < elements.length; i++) {   "
           u"if (elements[i].innerText && elements[i].innerText.includes(\""_s +
           escapedLiteral(text) + u"\")) {     elements[i].click();     break;   } }"_s;
}

QString ScrollScript() {
    return u"let scrollInterval = setInterval(function() {  window.scrollBy(0, 400);  "
           u"if ((window.innerHeight + window.scrollY) >= document.body.scrollHeight) {    "
           u"clearInterval(scrollInterval);    console.log(\"Scroll complete\");  }}, 50);"_s;
}
