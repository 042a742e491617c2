// The unattended batch through the real program: pages from a loopback
// server, the report read back and compared with the files on disk.

#include "batch/batchreport.h"

#include "testfiles.h"
#include "tinstall.h"
#include "tloopbackserver.h"

#include <QTcpServer>
#include <QtTest>

using namespace Qt::Literals::StringLiterals;

class TestBatchCommandLine : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void usageErrorsExitWithTwo_data();
    void usageErrorsExitWithTwo();
    void runsAListInParallelAndResumes();
    void shardTakesItsShare();

private:
    // Runs the program; its exit code, and its stderr in *errors.
    int run(TInstall &install, const QStringList &arguments, QByteArray *errors = nullptr);
};

int TestBatchCommandLine::run(TInstall &install, const QStringList &arguments, QByteArray *errors) {
    QProcess process;
    install.start(process, arguments);
    if (!finished(process, 120000))
        return -1;
    if (errors)
        *errors = process.readAllStandardError();
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
}

void TestBatchCommandLine::usageErrorsExitWithTwo_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("code");
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("help") << QStringList{u"--help"_s} << 0 << QByteArray();
    QTest::newRow("bad jobs") << QStringList{u"--batch=l"_s, u"--output-dir=o"_s, u"--jobs=0"_s} << 2
                              << QByteArray("glintpage: --jobs: '0' is not a whole number from 1 to 64\n");
    QTest::newRow("no such list") << QStringList{u"--batch=nothere.txt"_s, u"--output-dir=o"_s} << 2
                                  << QByteArray("glintpage: --batch: the list nothere.txt does not exist\n");
}

void TestBatchCommandLine::usageErrorsExitWithTwo() {
    QFETCH(QStringList, arguments);
    QFETCH(int, code);
    QFETCH(QByteArray, text);
    TInstall install;
    QVERIFY(install.setUp("[Settings]\n"));
    QByteArray errors;
    QCOMPARE(run(install, arguments, &errors), code);
    QCOMPARE(errors, text);
}

void TestBatchCommandLine::runsAListInParallelAndResumes() {
    TLoopbackServer server;
    QVERIFY(server.listen());
    for (const char *name : {"a", "b", "c"})
        server.setPage("/"_ba + name, "<html><head><title>Page "_ba + name + "</title></head><body>" + name +
                                          "</body></html>");
    // A port nothing listens on: the connection is refused.
    QTcpServer closed;
    QVERIFY(closed.listen(QHostAddress::LocalHost));
    const QString refused = u"http://127.0.0.1:%1/"_s.arg(closed.serverPort());
    closed.close();
    TInstall install;
    QVERIFY(install.setUp("[Settings]\n"));
    const QStringList entries = {server.url(u"/a"_s), u""_s,   server.url(u"/missing"_s),
                                 server.url(u"/b"_s), refused, server.url(u"/c"_s)};
    QVERIFY(writeAll(install.dir.filePath(u"list.txt"_s), entries.join(u'\n').toUtf8() + '\n'));
    const QStringList arguments = {u"--batch=list.txt"_s,   u"--output-dir=out"_s, u"--format=html"_s,
                                   u"--delay=0"_s,          u"--jobs=2"_s,         u"--retries=0"_s,
                                   u"--report=report.csv"_s};
    QByteArray errors;
    QCOMPARE(run(install, arguments, &errors), 1);

    QList<TReportRow> rows = DecodeReport(readAll(install.dir.filePath(u"report.csv"_s)), false);
    std::sort(rows.begin(), rows.end(), [](const auto &l, const auto &r) { return l.index < r.index; });
    QCOMPARE(rows.size(), 5);
    const QStringList statuses = {u"ok"_s, u"failed"_s, u"ok"_s, u"failed"_s, u"ok"_s};
    for (int i = 0; i < 5; ++i) {
        const TReportRow &row = rows.at(i);
        QCOMPARE(row.index, i + 1);
        QCOMPARE(row.status, statuses.at(i));
        if (row.status != u"ok"_s) {
            QVERIFY(row.files.isEmpty());
            QVERIFY(!row.error.isEmpty());
            continue;
        }
        // Named by position and title; the bytes on disk are the ones reported.
        QCOMPARE(row.files.size(), 1);
        const QString file = install.dir.filePath(row.files.first());
        QCOMPARE(QFileInfo(file).fileName(), u"%1 %2.html"_s.arg(i + 1, 6, 10, QChar(u'0')).arg(row.title));
        QCOMPARE(QFileInfo(file).size(), row.bytes);
        QVERIFY(readAll(file).contains(QByteArray("<title>" + row.title.toUtf8() + "</title>")));
    }
    QCOMPARE(rows.at(1).httpStatus, 404);
    QVERIFY2(rows.at(3).error.contains(u"CONNECTION_REFUSED"_s), qPrintable(rows.at(3).error));
    QCOMPARE(install.outFiles().size(), 3);

    // The missing page appears; a resumed run does only what was not ok.
    server.setPage("/missing", "<html><head><title>Found</title></head><body>found</body></html>");
    QCOMPARE(run(install, arguments + QStringList{u"--resume"_s}, &errors), 1);
    rows = DecodeReport(readAll(install.dir.filePath(u"report.csv"_s)), false);
    QCOMPARE(rows.size(), 7);
    QList<TReportRow> redone = rows.mid(5);
    std::sort(redone.begin(), redone.end(), [](const auto &l, const auto &r) { return l.index < r.index; });
    QCOMPARE(redone.at(0).index, 2);
    QCOMPARE(redone.at(0).status, u"ok"_s);
    QCOMPARE(redone.at(1).index, 4);
    QCOMPARE(redone.at(1).status, u"failed"_s);
    QCOMPARE(install.outFiles().size(), 4);
}

void TestBatchCommandLine::shardTakesItsShare() {
    TLoopbackServer server;
    QVERIFY(server.listen());
    QStringList entries;
    for (int i = 1; i <= 5; ++i) {
        server.setPage("/" + QByteArray::number(i),
                       "<html><head><title>P" + QByteArray::number(i) + "</title></head></html>");
        entries.append(server.url(u"/%1"_s.arg(i)));
    }
    TInstall install;
    QVERIFY(install.setUp("[Settings]\n"));
    QVERIFY(writeAll(install.dir.filePath(u"list.txt"_s), entries.join(u'\n').toUtf8()));
    QCOMPARE(run(install, {u"--batch=list.txt"_s, u"--output-dir=out"_s, u"--format=html"_s, u"--delay=0"_s,
                           u"--shard=2/2"_s}),
             0);
    QCOMPARE(install.outFiles(), (QStringList{u"000002 P2.html"_s, u"000004 P4.html"_s}));
}

QTEST_GUILESS_MAIN(TestBatchCommandLine)
#include "tst_batchcommandline.moc"
