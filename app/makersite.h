#pragma once

#include <QString>

// The maker's web site; every address of it is built from this one place.
// A reserved example domain stands in until a real one exists; the variable
// GLINTPAGE_MAKER_SITE points it elsewhere (tests use a loopback server).
QString MakerUrl(const QString &path);

// The online help page of a product: "/help/" + the name in lower case with
// blanks as "-" + "/".
QString OnlineHelpUrl(const QString &productName);
