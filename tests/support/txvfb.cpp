/*
 * Runs an Xvfb process and points this process's environment at it, which has to happen before the
 * QApplication is made, because Qt chooses its platform then.
 */
#include "txvfb.h"

using namespace Qt::Literals::StringLiterals;

bool TXvfb::start() {
    // -displayfd picks a free display and writes its number when it is ready.
    FServer.start(u"Xvfb"_s, {u"-displayfd"_s, u"1"_s, u"-screen"_s, u"0"_s, u"1280x1024x24"_s,
                              u"-nolisten"_s, u"tcp"_s});
    if (!FServer.waitForStarted(10000))
        return false;
    QByteArray number;
    // The number can arrive in pieces; the newline ends it.
    while (!number.endsWith('\n') && FServer.waitForReadyRead(10000))
        number += FServer.readAllStandardOutput();
    number = number.trimmed();
    if (number.isEmpty())
        return false;
    qputenv("DISPLAY", ":" + number);
    qputenv("QT_QPA_PLATFORM", "xcb");
    return true;
}

TXvfb::~TXvfb() {
    FServer.terminate();
    FServer.waitForFinished(5000);
}
