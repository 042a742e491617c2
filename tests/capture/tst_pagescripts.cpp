#include "capture/pagescripts.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;

class TestPageScripts : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void scriptsAsWritten();
    void searchTextIsEscaped_data();
    void searchTextIsEscaped();
};

void TestPageScripts::scriptsAsWritten() {
    const QString click = AutoClickScript(u"Read more"_s);
    // Spacing counts too: a changed blank in this opening part fails the test.
    QVERIFY(click.startsWith(
        u"var elements = document.querySelectorAll(\"a, button, [role='button']\"); for (var i "
        u"= 0; i < elements.length; i++) {   if (elements[i].innerText && "
        u"elements[i].innerText.includes(\"Read more\")) {     elements[i].click();     "
        u"break;   } }"_s));
    QVERIFY(ScrollScript().contains(u"window.scrollBy(0, 400);"_s));
    QVERIFY(ScrollScript().endsWith(u"}}, 50);"_s));
}

void TestPageScripts::searchTextIsEscaped_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("literal");
    QTest::newRow("double quote") << u"Say \"hi\""_s << u"Say \\\"hi\\\""_s;
    QTest::newRow("backslash") << u"a\\b"_s << u"a\\\\b"_s;
    QTest::newRow("line breaks") << u"a\r\nb"_s << u"a\\r\\nb"_s;
    // Older JavaScript engines treat U+2028 as a line end, which would break the literal.
    QTest::newRow("line separator") << u"a"_s + QChar(0x2028) << u"a\\u2028"_s;
    // A single quote can't end a double-quoted literal, so it needs no escape.
    QTest::newRow("single quote stays") << u"it's"_s << u"it's"_s;
    QTest::newRow("empty") << QString() << QString();
}

void TestPageScripts::searchTextIsEscaped() {
    QFETCH(QString, text);
    QFETCH(QString, literal);
    // Including the surrounding quotes in the comparison catches characters added before or after
    // the literal.
    QVERIFY(AutoClickScript(text).contains(u".includes(\""_s + literal + u"\")) {"_s));
}

QTEST_APPLESS_MAIN(TestPageScripts)
#include "tst_pagescripts.moc"
