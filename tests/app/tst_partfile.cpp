// Files put in place only when complete: part files, their placing, and the
// leftovers of copies that died.

#include "app/partfile.h"
#include "testfiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstring>
#include <sys/file.h>
#include <sys/stat.h>
#include <utime.h>

using namespace Qt::Literals::StringLiterals;

namespace {

QStringList filesIn(const QString &folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

// Makes a part file look as if it had been left a while ago.
bool age(const QString &path) {
    utimbuf old{};
    old.actime = old.modtime = time(nullptr) - 3600;
    return ::utime(QFile::encodeName(path).constData(), &old) == 0;
}

} // namespace

class TestPartFile : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void nothingUnderTheNameUntilCommitted();
    void commitNewNeverReplaces();
    void uncommittedPartIsRemoved();
    void leftoversOfDeadCopiesAreCleared();
    void fullDeviceNamesTheReason();
    void failedCreateSaysWhy();
};

void TestPartFile::nothingUnderTheNameUntilCommitted() {
    QTemporaryDir dir;
    const QString target = dir.filePath(u"page.html"_s);
    QVERIFY(writeAll(target, "old"));
    TPartFile part;
    QVERIFY(part.create(dir.path()));
    QVERIFY(QFileInfo(part.path()).fileName().startsWith(u'.'));
    QVERIFY(part.write("new "));
    QVERIFY(part.write("content"));
    QCOMPARE(readAll(target), QByteArray("old"));
    QVERIFY(part.commitReplacing(target, true));
    QCOMPARE(readAll(target), QByteArray("new content"));
    QCOMPARE(filesIn(dir.path()), QStringList{u"page.html"_s});
    // The replaced file keeps the permissions it had (the umask's), not the part file's 0600.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    QCOMPARE(QFileInfo(target).permissions() & QFileDevice::ReadOther,
             (mask & S_IROTH) ? 0 : QFileDevice::ReadOther);
}

void TestPartFile::commitNewNeverReplaces() {
    QTemporaryDir dir;
    QVERIFY(writeAll(dir.filePath(u"a.pdf"_s), "first"));
    QStringList offered{dir.filePath(u"a.pdf"_s), dir.filePath(u"a (2).pdf"_s)};
    TPartFile part;
    QVERIFY(part.create(dir.path()));
    QVERIFY(part.write("second"));
    QString placed;
    // The first name offered is taken, as if another copy had just written it.
    QVERIFY(part.commitNew([&offered] { return offered.takeFirst(); }, &placed));
    QCOMPARE(placed, dir.filePath(u"a (2).pdf"_s));
    QCOMPARE(readAll(dir.filePath(u"a.pdf"_s)), QByteArray("first"));
    QCOMPARE(readAll(placed), QByteArray("second"));
    QCOMPARE(filesIn(dir.path()), (QStringList{u"a (2).pdf"_s, u"a.pdf"_s}));
}

void TestPartFile::uncommittedPartIsRemoved() {
    QTemporaryDir dir;
    {
        TPartFile part;
        QVERIFY(part.create(dir.path()));
        QVERIFY(part.write("half"));
        QCOMPARE(filesIn(dir.path()).size(), 1);
    }
    QCOMPARE(filesIn(dir.path()), QStringList());
}

void TestPartFile::leftoversOfDeadCopiesAreCleared() {
    QTemporaryDir dir;
    // A part file nobody holds, left an hour ago, and one a running copy holds.
    const QString dead = dir.filePath(u".glintpage-dead01.part"_s);
    const QString held = dir.filePath(u".glintpage-held01.part"_s);
    const QString young = dir.filePath(u".glintpage-young1.part"_s);
    QVERIFY(writeAll(dead, "x") && writeAll(held, "y") && writeAll(young, "z"));
    QVERIFY(age(dead) && age(held));
    QFile holder(held);
    QVERIFY(holder.open(QIODevice::ReadOnly));
    QCOMPARE(::flock(holder.handle(), LOCK_EX), 0);
    TPartFile::clearLeftovers(dir.path());
    QCOMPARE(filesIn(dir.path()), (QStringList{u".glintpage-held01.part"_s, u".glintpage-young1.part"_s}));
}

void TestPartFile::fullDeviceNamesTheReason() {
    // /dev/full answers every write with "no space left", as a full disk does.
    QCOMPARE(WriteFileInPlace(u"/dev/full"_s, QByteArray(100, 'x')), SystemErrorText(ENOSPC));
    QTemporaryDir dir;
    QCOMPARE(WriteFileInPlace(dir.filePath(u"ok.pdf"_s), "%PDF"), QString());
    QCOMPARE(readAll(dir.filePath(u"ok.pdf"_s)), QByteArray("%PDF"));
}

void TestPartFile::failedCreateSaysWhy() {
    TPartFile part;
    QVERIFY(!part.create(u"/nonexistent/folder"_s));
    QCOMPARE(part.error(), SystemErrorText(ENOENT));
    QVERIFY(!part.write("x"));
}

QTEST_GUILESS_MAIN(TestPartFile)
#include "tst_partfile.moc"
