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
