// Qt Test with the widgets and network parts its tests use; made by
// glintpage_testsupport, which every test links.
#include "qtwidgets.h"

#include <QSignalSpy>
#include <QtTest>
