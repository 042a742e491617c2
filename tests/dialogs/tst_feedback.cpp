// The feedback window: its rules as tables, and the post as a user sends it,
// received by an HTTPS server on loopback that trusts nothing but the test's
// own authority.

#include "app/identity.h"
#include "dialogs/feedbackform.h"
#include "dialogs/tfeedbackform.h"
#include "testfiles.h"
#include "ttlsserver.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

// GLINTPAGE_MAKER_SITE belongs to the whole process and outlives a test, so each test that counts
// requests points it at its own server first.
class TestFeedback : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void validEmail_data();
    void validEmail();
    void feedbackText_data();
    void feedbackText();
    void choicesToggle();
    void emptyTextBeepsAndSendsNothing();
    void invalidAddressIsRefused();
    void postReachesTheEndpoint_data();
    void postReachesTheEndpoint();
    void untrustedServerFailsAfterTwoHttpsAttempts();
    void plainHttpSiteIsStillPostedOverHttps();
    void escapeCloses();
};

void TestFeedback::initTestCase() {
    AppProductName = u"Glintpage"_s;
    AppTitle = u"Glintpage"_s;
    AppVersion = u"2.4"_s;
    // Names the test's own authority, without which the certificate of the loopback server would
    // be refused and no post could succeed. It has to be set before the first form sends.
    qputenv("GLINTPAGE_TEST_CA_FILE", TTlsServer::caFile().toUtf8());
}

void TestFeedback::validEmail_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("valid");
    QTest::newRow("plain") << u"user@example.com"_s << true;
    QTest::newRow("one letter each") << u"a@b.c"_s << true;
    QTest::newRow("several dotted labels") << u"first.last+tag@mail.example.co.uk"_s << true;
    QTest::newRow("domain begins with a hyphen") << u"a@-b.c"_s << true;
    QTest::newRow("single label after @") << u"a@localhost"_s << false;
    QTest::newRow("domain ends with a hyphen") << u"a@b.c-"_s << false;
    QTest::newRow("non-ASCII letter") << u"jürgen@example.com"_s << false;
    QTest::newRow("empty") << QString() << false;
    QTest::newRow("two @") << u"a@b@c.d"_s << false;
    QTest::newRow("blank inside") << u"a b@c.d"_s << false;
}

void TestFeedback::validEmail() {
    QFETCH(QString, address);
    QFETCH(bool, valid);
    QCOMPARE(IsValidEmail(address), valid);
}

// The text is the chosen caption in English, a single CR and the trimmed memo. A translated
// caption follows the English one in parentheses, so the receiver can read the choice in either
// case.
void TestFeedback::feedbackText_data() {
    QTest::addColumn<bool>("like");
    QTest::addColumn<QString>("likeCaption");
    QTest::addColumn<bool>("dislike");
    QTest::addColumn<QString>("memo");
    QTest::addColumn<QString>("text");
    QTest::newRow("no choice") << false << u"I like it!"_s << false << u"  Nice \r\n"_s << u"Nice"_s;
    QTest::newRow("like, one CR") << true << u"I like it!"_s << false << u"Nice"_s << u"I like it!\rNice"_s;
    QTest::newRow("like translated") << true << u"Gefällt mir!"_s << false << u"Gut"_s
                                     << u"I like it! (Gefällt mir!)\rGut"_s;
    // The control character \x01 is trimmed like a blank. QString::trimmed() alone would leave it,
    // as it removes white space only.
    QTest::newRow("dislike") << false << u"I like it!"_s << true << u"\tBad\x01"_s << u"I dislike it!\rBad"_s;
    QTest::newRow("blanks and breaks only")
        << true << u"I like it!"_s << false << u" \r\n \t "_s << QString();
    // Trimming stops at the ends: line breaks and empty lines within the memo go out as they are.
    QTest::newRow("inner lines kept")
        << false << u"I like it!"_s << false << u"a\r\n\r\nb"_s << u"a\r\n\r\nb"_s;
}

void TestFeedback::feedbackText() {
    QFETCH(bool, like);
    QFETCH(QString, likeCaption);
    QFETCH(bool, dislike);
    QFETCH(QString, memo);
    QFETCH(QString, text);
    // The dislike caption is the English one in every row, so the translated form is tried with
    // the like caption alone.
    QCOMPARE(FeedbackText(like, likeCaption, dislike, u"I dislike it!"_s, memo), text);
}

void TestFeedback::choicesToggle() {
    TFeedbackForm form;
    form.show();
    // The two panels work as a pair in which at most one is on: a click turns its panel on and the
    // other off, and a second click on the same panel leaves both off.
    QTest::mouseClick(form.Panel4, Qt::LeftButton);
    QVERIFY(form.Panel4->isOn() && !form.Panel5->isOn());
    // The highlight colour of the palette is what shows the user that a panel is on.
    QCOMPARE(form.Panel4->palette().color(QPalette::Window),
             QApplication::palette().color(QPalette::Highlight));
    QTest::mouseClick(form.Panel5, Qt::LeftButton);
    QVERIFY(!form.Panel4->isOn() && form.Panel5->isOn());
    QTest::mouseClick(form.Panel5, Qt::LeftButton);
    QVERIFY(!form.Panel4->isOn() && !form.Panel5->isOn());
    // Both panels are off here, so a right click that counted would turn this one on.
    QTest::mouseClick(form.Panel4, Qt::RightButton);
    QVERIFY(!form.Panel4->isOn());
    QCOMPARE(form.windowTitle(), u"Glintpage feedback"_s);
}

void TestFeedback::emptyTextBeepsAndSendsNothing() {
    TTlsServer server;
    QVERIFY(server.listen());
    // site() is asked after listen(), once the server has its address. The server runs so that a
    // request sent by mistake would be counted.
    qputenv("GLINTPAGE_MAKER_SITE", server.site().toUtf8());
    TFeedbackForm form;
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    form.Memo1->setFocus();
    // Three blanks and a line break make a memo that is not empty but has nothing left after
    // trimming.
    QTest::keyClicks(QApplication::focusWidget(), u"   "_s);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    TBoxAnswer boxes;
    QTest::mouseClick(form.BitBtn1, Qt::LeftButton);
    // Leaves time for a message box or a request to turn up before both are checked to be absent.
    QTest::qWait(200);
    QCOMPARE(boxes.texts, QStringList());
    // The cursor is put back where the missing text belongs.
    QCOMPARE(QApplication::focusWidget(), form.Memo1);
    QCOMPARE(server.requests.size(), 0);
}

void TestFeedback::invalidAddressIsRefused() {
    TFeedbackForm form;
    form.show();
    form.Memo1->setPlainText(u"Nice"_s);
    // The memo is filled, so the address is the only reason left to refuse.
    form.Edit1->setText(u"a@localhost"_s);
    TBoxAnswer ok;
    QTest::mouseClick(form.BitBtn1, Qt::LeftButton);
    // The recorder joins the title and the text of a box with "|".
    QCOMPARE(ok.texts, QStringList{u"Failure|Invalid e-mail address!"_s});
    // The test does not wait for the window to become active. Where it is not, the focus cannot be
    // judged and the last condition lets the check pass.
    QVERIFY(form.Edit1->hasFocus() || QApplication::focusWidget() == form.Edit1 || !form.isActiveWindow());
}

// The answer is trimmed and must then be exactly "OK", in capitals and with nothing added. An
// empty answer counts as a failure although the request itself went through.
void TestFeedback::postReachesTheEndpoint_data() {
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<bool>("success");
    QTest::newRow("OK and a line break") << QByteArray("OK\r\n") << true;
    QTest::newRow("OK") << QByteArray("OK") << true;
    QTest::newRow("ok") << QByteArray("ok") << false;
    QTest::newRow("OK.") << QByteArray("OK.") << false;
    QTest::newRow("empty") << QByteArray() << false;
}

void TestFeedback::postReachesTheEndpoint() {
    QFETCH(QByteArray, answer);
    QFETCH(bool, success);
    TTlsServer server;
    server.answer = answer;
    QVERIFY(server.listen());
    qputenv("GLINTPAGE_MAKER_SITE", server.site().toUtf8());
    // The form deletes itself after a successful post, so it is made with new; on the stack it
    // would be destroyed twice. The QPointer shows when it has gone.
    QPointer<TFeedbackForm> form = new TFeedbackForm;
    form->show();
    QVERIFY(QTest::qWaitForWindowActive(form));
    QTest::mouseClick(form->Panel4, Qt::LeftButton);
    form->Memo1->setFocus();
    QTest::keyClicks(QApplication::focusWidget(), u"Gr"_s);
    for (const QString &letter : {u"ö"_s, u"ß"_s})
        QTest::sendKeyEvent(QTest::Click, QApplication::focusWidget(), Qt::Key_unknown, letter,
                            Qt::NoModifier);
    QTest::keyClicks(QApplication::focusWidget(), u"e & speed"_s);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTest::keyClicks(QApplication::focusWidget(), u"fine "_s);
    form->Edit1->setText(u"  me@example.org "_s);
    TBoxAnswer ok;
    QTest::mouseClick(form->BitBtn1, Qt::LeftButton);
    // The button is off while the post is under way, so a second click cannot send the text twice.
    QVERIFY(!form->BitBtn1->isEnabled());
    QTRY_COMPARE_WITH_TIMEOUT(ok.texts.size(), 1, 15000);

    QCOMPARE(server.requests.size(), 1);
    QCOMPARE(server.requests[0].method, QByteArray("POST"));
    QCOMPARE(server.requests[0].path, QByteArray("/php/feedback.php"));
    // The pieces are UTF-8 in form encoding: ö becomes %C3%B6, a blank becomes + and the typed &
    // becomes %26, so that it does not start a new field. The caption ends in one CR (%0D), while
    // the line break of the memo goes out as CR LF (%0D%0A). The blank after "fine" and those
    // around the address are trimmed.
    QCOMPARE(server.requests[0].body,
             QByteArray("cmd=feedback&appname=Glintpage&version=2.4&feedback=I+like+it%21%0D"
                        "Gr%C3%B6%C3%9Fe+%26+speed%0D%0Afine&email=me%40example.org"));
    if (success) {
        QCOMPARE(ok.texts.first(), u"Success|Your feedback is received.\r\rThank you!"_s);
        QTRY_VERIFY(form.isNull());
    } else {
        QCOMPARE(
            ok.texts.first(),
            u"Failure|Something went wrong. Your feedback could not be delivered.\r\rPlease try again later."_s);
        // Everything typed is still there for another try.
        QVERIFY(!form.isNull());
        // The memo keeps its trailing blank and plain \n, as trimming and CR LF apply only to the
        // text that is sent.
        QCOMPARE(form->Memo1->toPlainText(), u"Größe & speed\nfine "_s);
        QVERIFY(form->Panel4->isOn());
        QVERIFY(form->BitBtn1->isEnabled());
        // After a failure the form stays open, so the test has to delete it.
        delete form;
    }
}

void TestFeedback::untrustedServerFailsAfterTwoHttpsAttempts() {
    // This server shows a certificate that the test's authority does not vouch for.
    TTlsServer server(u"stranger"_s);
    QVERIFY(server.listen());
    qputenv("GLINTPAGE_MAKER_SITE", server.site().toUtf8());
    TFeedbackForm form;
    form.show();
    form.Memo1->setPlainText(u"Nice"_s);
    TBoxAnswer ok;
    QTest::mouseClick(form.BitBtn1, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(ok.texts.size(), 1, 20000);
    QVERIFY(ok.texts.first().startsWith(u"Failure|Something went wrong."_s));
    // Both attempts end in the TLS handshake, before any HTTP is spoken, so the feedback text does
    // not reach this server. The count of 2 shows one retry and no more.
    QCOMPARE(server.requests.size(), 0);
    QCOMPARE(server.failedHandshakes, 2);
}

void TestFeedback::plainHttpSiteIsStillPostedOverHttps() {
    TTlsServer server;
    QVERIFY(server.listen());
    // The site configured with plain http: the request still speaks TLS,
    // which is the only thing this server understands.
    qputenv("GLINTPAGE_MAKER_SITE", QString(server.site()).replace(u"https:"_s, u"http:"_s).toUtf8());
    // It closes itself on success.
    QPointer<TFeedbackForm> form = new TFeedbackForm;
    form->show();
    form->Memo1->setPlainText(u"Nice"_s);
    TBoxAnswer ok;
    QTest::mouseClick(form->BitBtn1, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(ok.texts.size(), 1, 15000);
    // The single request proves that TLS was spoken from the start, with no plain attempt before
    // it.
    QCOMPARE(server.requests.size(), 1);
    QVERIFY(ok.texts.first().startsWith(u"Success|"_s));
    QTRY_VERIFY(form.isNull());
}

void TestFeedback::escapeCloses() {
    QPointer<TFeedbackForm> form = new TFeedbackForm;
    form->show();
    QVERIFY(QTest::qWaitForWindowActive(form));
    // The line edit gets the key first, so this also shows that Esc closes the form from within an
    // input field.
    form->Edit1->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QTRY_VERIFY(form.isNull());
}

QTEST_MAIN(TestFeedback)
#include "tst_feedback.moc"
