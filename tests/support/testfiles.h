#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>

// The whole content of a file, empty when it cannot be read.
QByteArray readAll(const QString &path);
// Writes the whole file; false when it cannot.
bool writeAll(const QString &path, const QByteArray &bytes);

class QImage;
class QSignalSpy;
class QSizeF;

// The processes whose parent is the given one.
QStringList childrenOf(qint64 parent);
// The page renderers (Chromium's "--type=renderer" processes) among root's
// descendants, leaving out the subtrees of the processes named in apart.
QList<qint64> RenderersUnder(qint64 root, const QList<qint64> &apart = {});

// The features of data/modern-css.html, newer than Chromium 102, in the
// order of its boxes.
QStringList modernCssFeatures();
// The features whose box is not green in a picture of that page: one CSS
// pixel is scale pixels of the picture, and the page's top left is at origin.
QStringList modernCssLacking(const QImage &picture, double scale = 1, const QPointF &origin = {});
// Those whose box is neither green nor red: not drawn (yet).
QStringList modernCssUndrawn(const QImage &picture, double scale = 1, const QPointF &origin = {});

// An HTML page titled "Long" that prints on about three hundred pages.
QByteArray LongPage();

// Writes a PDF with pages of the given sizes in points, each with a blue
// rectangle over its top left quarter; false when it cannot.
bool MakePdf(const QString &path, const QList<QSizeF> &pages);

// Runs the event loop, waking at each signal the spy records, until done()
// holds or the time is up; false on time-out. The event loop runs freely
// meanwhile, so Qt WebEngine's own queued work goes at full speed (polling
// with short sleeps moves it one step per poll).
bool waitUntil(QSignalSpy &spy, const std::function<bool()> &done, int ms = 30000);

// While it lives, no file of this process may grow beyond the given size: a
// write stops part-way, as on a full disk, and the system says "File too large".
class TFileSizeLimit {
public:
    explicit TFileSizeLimit(qint64 bytes);
    ~TFileSizeLimit();
    TFileSizeLimit(const TFileSizeLimit &) = delete;
    TFileSizeLimit &operator=(const TFileSizeLimit &) = delete;

private:
    quint64 FSaved[2];
};

// While it lives, the test and every process it starts run as on a machine
// doing other work: as slowly as beside twice as many busy loops as the
// machine has cores. Where it may (root, with a CPU cgroup of version 1), it
// holds them to a share of the processor itself, so that no loop slows the
// tests that run beside this one; elsewhere it starts the loops.
class TBusyMachine {
public:
    TBusyMachine();
    ~TBusyMachine();
    TBusyMachine(const TBusyMachine &) = delete;
    TBusyMachine &operator=(const TBusyMachine &) = delete;

private:
    bool holdToAShare();

    QString FGroup;
    QString FFormerGroup;
    QList<qint64> FLoops;
};

// Answers every modal message box that appears while it lives, with the
// button of the given caption (or by rejecting the box when there is none),
// and records each box's "caption|text" and the captions of its buttons.
class TBoxAnswer : public QObject {
public:
    explicit TBoxAnswer(const QString &caption = QStringLiteral("OK"));

    QStringList texts;
    QStringList buttons;

private:
    QTimer FTimer;
};
