/*
 * Registers the object as Qt's handler for three schemes, whose open slot is called by name, and
 * removes the handlers at the end.
 */
#include "topenedurls.h"

#include <QDesktopServices>

using namespace Qt::Literals::StringLiterals;

TOpenedUrls::TOpenedUrls() {
    for (const QString &scheme : {u"https"_s, u"http"_s, u"file"_s})
        QDesktopServices::setUrlHandler(scheme, this, "open");
}

TOpenedUrls::~TOpenedUrls() {
    for (const QString &scheme : {u"https"_s, u"http"_s, u"file"_s})
        QDesktopServices::unsetUrlHandler(scheme);
}

void TOpenedUrls::open(const QUrl &url) {
    urls.append(url);
}
