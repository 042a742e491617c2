/*
 * Builds the JavaScript that the capture runs in a page: clicking, scrolling, and preparing the
 * layout for a print and undoing it. Each function only returns text; running it is the caller's
 * part. The two print scripts belong together, since the cleanup finds its work by the attribute
 * and style id that the first one sets.
 */
#include "capture/pagescripts.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// The inside of a double-quoted JavaScript string that means exactly text.
QString escapedLiteral(const QString &text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        // Each input character is handled once, so the backslashes added here are not escaped
        // again: a"b becomes a\"b.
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
        // The Unicode line and paragraph separators, which older JavaScript engines take as a line
        // end inside a literal.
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
    // The page's height is read afresh at each step, so content that lengthens the page also
    // lengthens the scroll.
    return u"let scrollInterval = setInterval(function() {  window.scrollBy(0, 400);  "
           u"if ((window.innerHeight + window.scrollY) >= document.body.scrollHeight) {    "
           u"clearInterval(scrollInterval);    console.log(\"Scroll complete\");  }}, 50);"_s;
}

QString PrintLayoutScript(int pageHeight) {
    // With a page of 1000, a single-row flex box 900 high is left alone, while a column 600 high
    // is marked because it passes 500. The style is added after the loop.
    return uR"((() => {
  const page = %1;
  let marked = 0;
  for (const e of document.querySelectorAll('*')) {
    const s = getComputedStyle(e);
    const grid = s.display === 'grid' || s.display === 'inline-grid';
    if (!grid && s.display !== 'flex' && s.display !== 'inline-flex')
      continue;
    const height = e.getBoundingClientRect().height;
    const flowing = grid ? s.gridTemplateRows.trim().split(/\s+/).length > 1
                         : s.flexDirection.startsWith('column') || s.flexWrap !== 'nowrap';
    if (height <= page && !(flowing && height > page / 2))
      continue;
    e.setAttribute('data-glintpage-print', s.display.startsWith('inline') ? 'inline' : 'block');
    ++marked;
  }
  if (marked) {
    const style = document.createElement('style');
    style.id = 'glintpage-print-layout';
    style.media = 'print';
    style.textContent = '[data-glintpage-print=block] { display: block !important }' +
                        ' [data-glintpage-print=inline] { display: inline-block !important }';
    (document.head || document.documentElement).appendChild(style);
  }
  return marked;
})())"_s.arg(pageHeight);
}

QString PrintLayoutCleanupScript() {
    // Does nothing on a page where no container was marked.
    return uR"((() => {
  for (const e of document.querySelectorAll('[data-glintpage-print]'))
    e.removeAttribute('data-glintpage-print');
  const style = document.getElementById('glintpage-print-layout');
  if (style)
    style.remove();
})())"_s;
}
