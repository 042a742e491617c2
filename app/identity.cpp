/*
 * Fills the global identity strings, which are empty until SetAppIdentity has run.
 */
#include "app/identity.h"

using namespace Qt::Literals::StringLiterals;

QString AppCompanyName;
QString AppProductName;
QString AppVersion;
QString AppTitle;

QString FormatAppVersion(quint32 fileVersionMS) {
    // The high 16 bits are the major number, the low 16 the minor: 0x00020005 gives "2.5".
    return u"%1.%2"_s.arg(fileVersionMS >> 16).arg(fileVersionMS & 0xFFFF);
}

void SetAppIdentity(const TEXEVersionData &data, quint32 fileVersionMS) {
    AppCompanyName = data.CompanyName;
    AppProductName = data.ProductName;
    AppVersion = FormatAppVersion(fileVersionMS);
    // Built from the two globals, so they must be assigned first.
    AppTitle = AppCompanyName + u" - "_s + AppProductName;
}
