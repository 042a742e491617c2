#pragma once

#include "app/versioninfo.h"

#include <QString>

// The program's identity, set once at start-up from its own version block and
// only read afterwards.
extern QString AppCompanyName;
extern QString AppProductName;
extern QString AppVersion;
extern QString AppTitle;

// "major.minor" from the most significant half of a fixed file version.
QString FormatAppVersion(quint32 fileVersionMS);

// Sets the four identity values, in the order company, product, version, title.
void SetAppIdentity(const TEXEVersionData &data, quint32 fileVersionMS);
