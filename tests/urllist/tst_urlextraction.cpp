/*
 * Checks how typed text becomes a list of addresses, first in the functions and then through the
 * window that uses them. Text passes through PrefixedLines and then UrlsToAdd, which either
 * searches for addresses or keeps the lines as they are. URLfromString is also tried alone on a
 * very long line. The window reports its result through the urlsAdded signal and deletes itself
 * when closed, so the tests hold it in a QPointer and wait for that to become null.
 */
#include "testfiles.h"
#include "urllist/tformaddurl.h"
#include "urllist/urlextraction.h"

#include <QApplication>
#include <QCheckBox>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using namespace Qt::Literals::StringLiterals;

class TestUrlExtraction : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void extraction_data();
    void extraction();
    void longNearAddressLineEnds();
    void addWindow_data();
    void addWindow();
    void escapeCancels();
};

void TestUrlExtraction::extraction_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("autoDetect");
    QTest::addColumn<QStringList>("entries");
    QTest::newRow("bare domain with a path is prefixed and found")
        << u"example.com/a/b?x=1"_s << true << QStringList{u"https://example.com/a/b?x=1"_s};
    QTest::newRow("prose with two addresses")
        << u"See http://a.example.org/x and https://b.example.net/y?q=2 too"_s << true
        << QStringList{u"http://a.example.org/x"_s, u"https://b.example.net/y?q=2"_s};
    // In this row and the next the address stops at the closing bracket. A full stop after the
    // bracket goes with it, and one before it stays.
    QTest::newRow("ends in ).") << u"(see https://example.com/a)."_s << true
                                << QStringList{u"https://example.com/a"_s};
    QTest::newRow("ends in .) loses only )")
        << u"https://example.com/a.)"_s << true << QStringList{u"https://example.com/a."_s};
    QTest::newRow("capital HTTP is not prefixed and is found")
        << u"HTTP://EXAMPLE.COM/"_s << true << QStringList{u"HTTP://EXAMPLE.COM/"_s};
    QTest::newRow("empty line, auto-detect on") << u"\n"_s << true << QStringList();
    QTest::newRow("empty line, auto-detect off") << u"\n"_s << false << QStringList{u"https://"_s};
    // Duplicates are kept, in the order they appear.
    QTest::newRow("same address twice")
        << u"https://a.example.com/\nhttps://a.example.com/"_s << true
        << QStringList{u"https://a.example.com/"_s, u"https://a.example.com/"_s};
    QTest::newRow("final line break adds nothing")
        << u"a.example\r\nb.example\r\n"_s << false
        << QStringList{u"https://a.example"_s, u"https://b.example"_s};
    QTest::newRow("no address") << u"nothing here"_s << true << QStringList();
    QTest::newRow("www is optional and kept")
        << u"https://www.example.com"_s << true << QStringList{u"https://www.example.com"_s};
}

void TestUrlExtraction::extraction() {
    QFETCH(QString, text);
    QFETCH(bool, autoDetect);
    QFETCH(QStringList, entries);
    QCOMPARE(UrlsToAdd(PrefixedLines(text), autoDetect), entries);
}

void TestUrlExtraction::longNearAddressLineEnds() {
    // A megabyte of near-addresses on one line whose endings are all too long
    // to be a domain's last part: every start backtracks, and the search
    // still ends, finding nothing.
    QString line = u"https://"_s;
    // Adds ten characters at a time to the first eight and stops at 1048578, after 104857 rounds.
    while (line.size() < 1024 * 1024)
        line += u"aaaaaaaaa."_s;
    QStringList found;
    URLfromString(line, found);
    QVERIFY(found.isEmpty());
    // The same line with one real address at its end shows that the search gets through the long
    // part and does not merely give up.
    URLfromString(line + u" https://b.example.com/x"_s, found);
    QCOMPARE(found, QStringList{u"https://b.example.com/x"_s});
}

void TestUrlExtraction::addWindow_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("autoDetect");
    QTest::addColumn<QStringList>("added");
    QTest::addColumn<bool>("warned");
    QTest::newRow("found") << u"example.org/x"_s << true << QStringList{u"https://example.org/x"_s} << false;
    QTest::newRow("nothing found warns") << u"no dots"_s << true << QStringList() << true;
    // Auto-detect off still adds the prefix where it is missing, so only the first line changes.
    QTest::newRow("lines as they are")
        << u"a\nhttp://b"_s << false << QStringList{u"https://a"_s, u"http://b"_s} << false;
}

void TestUrlExtraction::addWindow() {
    QFETCH(QString, text);
    QFETCH(bool, autoDetect);
    QFETCH(QStringList, added);
    QFETCH(bool, warned);
    // The translation function puts brackets around each text, so the comparison with the box
    // below proves that its title and message both went through it.
    QPointer<TFormAddUrl> window =
        new TFormAddUrl([](const QString &t) -> QString { return u"["_s + t + u"]"_s; });
    // Connected before the click, since the signal is counted straight after it.
    QSignalSpy spy(window.data(), &TFormAddUrl::urlsAdded);
    window->show();
    // Equal lengths mean that the whole text is selected when the window opens, so typing or
    // pasting replaces it.
    QCOMPARE(window->Memo1->textCursor().selectedText().size(), window->Memo1->toPlainText().size());
    window->Memo1->setPlainText(text);
    window->CheckBox1->setChecked(autoDetect);
    // Has to exist before the click, because a warning comes up while click() is still running.
    TBoxAnswer answer;
    window->BitBtn1->click();
    QCOMPARE(answer.texts, warned ? QStringList{u"[Auto-detect URLs]|[No URL found!]"_s} : QStringList());
    QCOMPARE(spy.count(), warned ? 0 : 1);
    if (!warned)
        QCOMPARE(spy.first().at(0).toStringList(), added);
    // The window closes in every case and frees itself.
    QTRY_VERIFY(window.isNull());
}

void TestUrlExtraction::escapeCancels() {
    QPointer<TFormAddUrl> window = new TFormAddUrl([](const QString &t) { return t; });
    QSignalSpy spy(window.data(), &TFormAddUrl::urlsAdded);
    window->show();
    // Sent to the text box and not to the window, so the key must also work while the box has it.
    QTest::keyClick(window->Memo1, Qt::Key_Escape);
    QTRY_VERIFY(window.isNull());
    // The spy keeps its own record and can be read after the window is gone.
    QCOMPARE(spy.count(), 0);
}

QTEST_MAIN(TestUrlExtraction)
#include "tst_urlextraction.moc"
