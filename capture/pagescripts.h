#pragma once

#include <QString>

// Clicks the first link, button or button-role element whose rendered text
// contains the given text. The text is inserted as an escaped JavaScript
// string literal, so quotes, backslashes and line breaks are searched for as
// they are.
QString AutoClickScript(const QString &text);

// Scrolls the page down 400 pixels every 50 ms until its end, so that content
// loaded on scrolling is present, then logs "Scroll complete".
QString ScrollScript();

// Before a print: this engine cuts the items of a flex or grid container at a
// page's edge, lines of text included, where later engines break between the
// lines. The containers that would be cut (taller than pageHeight CSS
// pixels, or laid out in a column, wrapping or in several rows and taller
// than half of it) are marked, and a print-only style lays them out as
// blocks; what the screen shows does not change. Answers the number marked.
QString PrintLayoutScript(int pageHeight);
// After the print: the marks and the style go again, so that the page's
// source is the page's own.
QString PrintLayoutCleanupScript();
