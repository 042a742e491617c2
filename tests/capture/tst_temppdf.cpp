#include "capture/temppdf.h"
#include "testfiles.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

class TestTempPdf : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void takesTempPdfAndEmptiesIt();
    void fileHeldByAnotherCopyIsNeverTouched();
    void leftOverNumberedFilesArePassedOver();
    void missingFolderGivesNoPath();
};

void TestTempPdf::takesTempPdfAndEmptiesIt() {
    QTemporaryDir dir;
    const QString folder = dir.path() + u'/';
    QVERIFY(writeAll(folder + u"temp.pdf"_s, "left over from an earlier run"));
    TTempPdf temp;
    QCOMPARE(temp.acquire(folder), folder + u"temp.pdf"_s);
    QCOMPARE(readAll(folder + u"temp.pdf"_s), QByteArray());
    temp.remove();
    QVERIFY(!QFile::exists(folder + u"temp.pdf"_s));
    QVERIFY(temp.path().isEmpty());
}

void TestTempPdf::fileHeldByAnotherCopyIsNeverTouched() {
    QTemporaryDir dir;
    const QString folder = dir.path() + u'/';
    // Another running copy: a separate process holding temp.pdf the same way.
    QProcess other;
    // flock creates the file if needed, takes an exclusive lock and then runs the command; the
    // sleep keeps the lock while the test works.
    other.start(u"flock"_s, {u"-x"_s, folder + u"temp.pdf"_s, u"-c"_s,
                             u"printf other > '%1'; sleep 30"_s.arg(folder + u"temp.pdf"_s)});
    QVERIFY(other.waitForStarted());
    // The text is written only after the lock is taken, so seeing it proves that the lock is held.
    QTRY_COMPARE(readAll(folder + u"temp.pdf"_s), QByteArray("other"));

    TTempPdf first;
    TTempPdf second;
    QCOMPARE(first.acquire(folder), folder + u"temp (2).pdf"_s);
    QCOMPARE(second.acquire(folder), folder + u"temp (3).pdf"_s);
    QCOMPARE(readAll(folder + u"temp.pdf"_s), QByteArray("other"));
    first.remove();
    QCOMPARE(readAll(folder + u"temp.pdf"_s), QByteArray("other"));
    other.kill();
    other.waitForFinished();
}

void TestTempPdf::leftOverNumberedFilesArePassedOver() {
    QTemporaryDir dir;
    const QString folder = dir.path() + u'/';
    QVERIFY(writeAll(folder + u"temp (2).pdf"_s, "someone's"));
    TTempPdf holder;
    QCOMPARE(holder.acquire(folder), folder + u"temp.pdf"_s);
    TTempPdf next;
    // Nobody has locked temp (2).pdf, yet it is skipped: only the plain name may be reused, since
    // a numbered file may belong to the user.
    QCOMPARE(next.acquire(folder), folder + u"temp (3).pdf"_s);
    QCOMPARE(readAll(folder + u"temp (2).pdf"_s), QByteArray("someone's"));
    // Once let go, the plain name is free again.
    holder.release();
    TTempPdf again;
    QCOMPARE(again.acquire(folder), folder + u"temp.pdf"_s);
}

void TestTempPdf::missingFolderGivesNoPath() {
    QTemporaryDir dir;
    TTempPdf temp;
    // acquire doesn't create the folder; an empty path is its sign of failure.
    QVERIFY(temp.acquire(dir.filePath(u"missing/"_s)).isEmpty());
}

QTEST_GUILESS_MAIN(TestTempPdf)
#include "tst_temppdf.moc"
