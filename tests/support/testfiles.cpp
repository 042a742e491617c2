#include "testfiles.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QSignalSpy>
#include <QThread>

#include <csignal>
#include <sys/resource.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QPainter>
#include <QPdfWriter>

QByteArray readAll(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeAll(const QString &path, const QByteArray &bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

bool waitUntil(QSignalSpy &spy, const std::function<bool()> &done, int ms) {
    QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired() || !spy.wait(int(qMax<qint64>(1, deadline.remainingTime()))))
            return done();
    }
    return true;
}

TFileSizeLimit::TFileSizeLimit(qint64 bytes) {
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    FSaved[0] = limit.rlim_cur;
    FSaved[1] = limit.rlim_max;
    // Without this the kernel ends the process instead of failing the write.
    ::signal(SIGXFSZ, SIG_IGN);
    limit.rlim_cur = rlim_t(bytes);
    ::setrlimit(RLIMIT_FSIZE, &limit);
}

TFileSizeLimit::~TFileSizeLimit() {
    const rlimit limit{FSaved[0], FSaved[1]};
    ::setrlimit(RLIMIT_FSIZE, &limit);
}

TBoxAnswer::TBoxAnswer(const QString &caption) {
    FTimer.setInterval(20);
    connect(&FTimer, &QTimer::timeout, this, [this, caption] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        texts.append(box->windowTitle() + u'|' + box->text());
        for (QAbstractButton *b : box->buttons())
            buttons.append(b->text());
        for (QAbstractButton *b : box->buttons()) {
            if (b->text() == caption) {
                b->click();
                return;
            }
        }
        box->reject();
    });
    FTimer.start();
}

bool MakePdf(const QString &path, const QList<QSizeF> &pages) {
    QPdfWriter writer(path);
    writer.setResolution(72);
    writer.setPageMargins(QMarginsF());
    writer.setPageSize(QPageSize(pages.first(), QPageSize::Point));
    QPainter painter(&writer);
    for (qsizetype i = 0; i < pages.size(); ++i) {
        if (i > 0) {
            writer.setPageSize(QPageSize(pages[i], QPageSize::Point));
            writer.newPage();
        }
        painter.fillRect(QRectF(QPointF(0, 0), pages[i] / 2), QColor(0, 0, 255));
    }
    return painter.end();
}

QByteArray LongPage() {
    QByteArray page = "<html><head><title>Long</title></head><body>";
    for (int i = 0; i < 9000; ++i)
        page += "<p>Paragraph " + QByteArray::number(i) + " of a document of some three hundred pages.</p>";
    return page + "</body></html>";
}

TBusyLoops::TBusyLoops() {
    for (int i = 0; i < 2 * QThread::idealThreadCount(); ++i) {
        qint64 pid = 0;
        if (QProcess::startDetached(QStringLiteral("sh"),
                                    {QStringLiteral("-c"), QStringLiteral("while :; do :; done")}, QString(),
                                    &pid))
            FPids.append(pid);
    }
}

TBusyLoops::~TBusyLoops() {
    for (const qint64 pid : std::as_const(FPids))
        ::kill(pid_t(pid), SIGKILL);
}
