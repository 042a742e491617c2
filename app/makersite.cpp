/*
 * Builds web addresses by joining a path to a base that the environment can replace.
 */
#include "app/makersite.h"

using namespace Qt::Literals::StringLiterals;

QString MakerUrl(const QString &path) {
    QString site = qEnvironmentVariable("GLINTPAGE_MAKER_SITE", u"https://glintpage.example.com"_s);
    // The path brings its own leading slash, so those ending the base are removed.
    while (site.endsWith(u'/'))
        site.chop(1);
    return site + path;
}

QString OnlineHelpUrl(const QString &productName) {
    // "My App" gives the path "/help/my-app/".
    return MakerUrl(u"/help/"_s + productName.toLower().replace(u' ', u'-') + u"/"_s);
}
