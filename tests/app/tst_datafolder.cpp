/*
 * Checks where the program settles its data, where it marks that it is running, and what stands in
 * for a missing home folder. The folder tests build an executable folder and a configuration
 * folder under a temporary one, then compare the path SettleDataFolder returns with what lies on
 * disk. The lock tests steer CreateInstanceLock through environment variables and probe the result
 * with flock or InstanceRunning. Those variables belong to the whole process, so a value set by
 * one test is still there for the next unless it is put back.
 */
#include "app/datafolder.h"
#include "app/folders.h"
#include "app/instancelock.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

class TestDataFolder : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void writableExecutableFolderHoldsTheData();
    void leftOverProbeSendsDataToUserFolder();
    void readOnlyExecutableFolderSendsDataToUserFolder();
    void existingUserFolderIsReused();
    void instanceLockIsHeldShared();
    void instanceLockStaysInTheUsersOwnFolder_data();
    void instanceLockStaysInTheUsersOwnFolder();
    void unsetHomeFallsBackToTheAccount_data();
    void unsetHomeFallsBackToTheAccount();
};

void TestDataFolder::writableExecutableFolderHoldsTheData() {
    QTemporaryDir dir;
    const QString exe = dir.filePath(u"exe"_s);
    const QString config = dir.filePath(u"config"_s);
    QVERIFY(QDir().mkdir(exe));
    QCOMPARE(SettleDataFolder(exe, config, u"QUILLAN"_s, u"Glintpage"_s), exe + u'/');
    // The writability probe creates chk.tmp and has to take it away again, or the next start would
    // find it and move the data elsewhere.
    QVERIFY(!QFile::exists(exe + u"/chk.tmp"_s));
    // The user folder is made only when it is needed, so a portable copy leaves nothing in the
    // configuration folder.
    QVERIFY(!QFile::exists(config));
}

void TestDataFolder::leftOverProbeSendsDataToUserFolder() {
    QTemporaryDir dir;
    const QString exe = dir.filePath(u"exe"_s);
    const QString config = dir.filePath(u"config"_s);
    QVERIFY(QDir().mkpath(exe));
    QVERIFY(QDir().mkpath(config));
    QFile probe(exe + u"/chk.tmp"_s);
    QVERIFY(probe.open(QIODevice::WriteOnly));
    probe.close();
    // The folder's permissions would allow writing; the existing chk.tmp alone makes the answer
    // no.
    QVERIFY(!IsFolderWritable(exe));
    QCOMPARE(SettleDataFolder(exe, config, u"QUILLAN"_s, u"Glintpage"_s), config + u"/QUILLAN/Glintpage/"_s);
    QVERIFY(QFileInfo(config + u"/QUILLAN/Glintpage"_s).isDir());
    // The left-over file is the user's; the probe never removes it.
    QVERIFY(QFile::exists(exe + u"/chk.tmp"_s));
}

void TestDataFolder::readOnlyExecutableFolderSendsDataToUserFolder() {
    if (geteuid() == 0)
        QSKIP("root writes into read-only folders; the left-over probe case covers the fallback");
    QTemporaryDir dir;
    const QString exe = dir.filePath(u"exe"_s);
    const QString config = dir.filePath(u"config"_s);
    QVERIFY(QDir().mkpath(exe));
    QVERIFY(QDir().mkpath(config));
    // Owner read and execute without write: the folder can be entered and listed, but the probe
    // cannot create its file there.
    QVERIFY(QFile::setPermissions(exe, QFile::ReadOwner | QFile::ExeOwner));
    QCOMPARE(SettleDataFolder(exe, config, u"QUILLAN"_s, u"Glintpage"_s), config + u"/QUILLAN/Glintpage/"_s);
    QVERIFY(QFile::setPermissions(exe, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
}

void TestDataFolder::existingUserFolderIsReused() {
    QTemporaryDir dir;
    const QString config = dir.filePath(u"config"_s);
    QVERIFY(QDir().mkpath(config + u"/QUILLAN/Glintpage"_s));
    QVERIFY(QFile(config + u"/QUILLAN/Glintpage/settings.ini"_s).open(QIODevice::WriteOnly));
    // An executable folder that does not exist counts as not writable, so this takes the fallback
    // path without touching permissions, which also works for root.
    QCOMPARE(SettleDataFolder(dir.filePath(u"missing-exe-folder"_s), config, u"QUILLAN"_s, u"Glintpage"_s),
             config + u"/QUILLAN/Glintpage/"_s);
    QVERIFY(QFile::exists(config + u"/QUILLAN/Glintpage/settings.ini"_s));
}

void TestDataFolder::instanceLockIsHeldShared() {
    QTemporaryDir dir;
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(dir.path()));
    const QString path = CreateInstanceLock(u"QUILLAN_Glintpage"_s);
    QCOMPARE(path, dir.filePath(u"QUILLAN_Glintpage"_s));
    // flock locks belong to an open file description, so this separate open competes with the lock
    // CreateInstanceLock holds even though both are in one process.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    QVERIFY(fd >= 0);
    // Another copy may share it; an exclusive lock shows that a copy runs.
    QCOMPARE(::flock(fd, LOCK_SH | LOCK_NB), 0);
    // Turning the shared lock into an exclusive one fails only while someone else holds the file,
    // which proves that CreateInstanceLock kept its descriptor open. LOCK_NB makes the call return
    // instead of waiting forever.
    QVERIFY(::flock(fd, LOCK_EX | LOCK_NB) != 0);
    ::close(fd);
    // A second copy in the same process still gets its mark.
    QCOMPARE(CreateInstanceLock(u"QUILLAN_Glintpage"_s), path);
}

// A null name means the variable is unset; the other names are entries the test creates in its
// temporary folder.
void TestDataFolder::instanceLockStaysInTheUsersOwnFolder_data() {
    QTest::addColumn<QString>("runtime");
    QTest::newRow("no runtime folder") << QString();
    QTest::newRow("runtime folder anyone may write") << u"shared"_s;
    QTest::newRow("runtime folder that is a link") << u"link"_s;
}

// Cron and su give no runtime folder of the user's own: the lock goes to the
// user's cache folder, never to a folder another account could plant a link in.
void TestDataFolder::instanceLockStaysInTheUsersOwnFolder() {
    QFETCH(QString, runtime);
    QTemporaryDir dir;
    const QString cache = dir.filePath(u"cache"_s);
    const QString shared = dir.filePath(u"shared"_s);
    QVERIFY(QDir().mkpath(shared));
    // Read, write and execute in each of Qt's four permission groups, so any account may create
    // entries here.
    QVERIFY(QFile::setPermissions(shared, QFileDevice::Permissions(0x7777)));
    // What a planted link would make root create.
    const QString victim = dir.filePath(u"victim"_s);
    // The link dangles, as victim does not exist yet. Creating the lock through it would bring
    // victim into being, which the last check looks for.
    QVERIFY(QFile::link(victim, shared + u"/QUILLAN_Glintpage"_s));
    QVERIFY(QFile::link(shared, dir.filePath(u"link"_s)));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(cache));
    if (runtime.isEmpty())
        qunsetenv("XDG_RUNTIME_DIR");
    else
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(dir.filePath(runtime)));
    // Every row expects the same path, and the cache folder has not been made beforehand, so
    // CreateInstanceLock must create it too.
    QCOMPARE(CreateInstanceLock(u"QUILLAN_Glintpage"_s), cache + u"/QUILLAN_Glintpage"_s);
    QVERIFY(InstanceRunning(u"QUILLAN_Glintpage"_s));
    QVERIFY(!QFile::exists(victim));
}

void TestDataFolder::unsetHomeFallsBackToTheAccount_data() {
    QTest::addColumn<bool>("unset");
    QTest::newRow("unset") << true;
    QTest::newRow("empty") << false;
}

// An empty HOME must be treated like an unset one. Both results are collected before HOME is
// restored, and the comparisons come last because a failing QCOMPARE returns from the function at
// once.
void TestDataFolder::unsetHomeFallsBackToTheAccount() {
    QFETCH(bool, unset);
    const QByteArray saved = qgetenv("HOME");
    if (unset)
        qunsetenv("HOME");
    else
        qputenv("HOME", "");
    EnsureHomeFolder();
    const QString desktop = TFolders::fromSystem().desktop;
    const QByteArray home = qgetenv("HOME");
    qputenv("HOME", saved);
    const QString account = QFile::decodeName(::getpwuid(::getuid())->pw_dir);
    QCOMPARE(QString::fromLocal8Bit(home), account);
    QCOMPARE(desktop, QDir(account).filePath(u"Desktop"_s));
}

QTEST_APPLESS_MAIN(TestDataFolder)
#include "tst_datafolder.moc"
