#include "chromium/devtoolsconnection.h"
#include "chromium/devtoolssession.h"
#include "chromium/devtoolstransport.h"

#include <QJsonDocument>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// The far end of a socket pair, speaking as Chromium would.
class TPeer {
public:
    TPeer() {
        int fds[2];
        QVERIFY(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) == 0);
        FOurs = fds[0];
        FTheirs = fds[1];
    }
    ~TPeer() {
        if (FTheirs >= 0)
            ::close(FTheirs);
    }
    // The end the transport takes.
    int ours() const { return FOurs; }
    void write(const QByteArray &bytes) const {
        QCOMPARE(::write(FTheirs, bytes.constData(), size_t(bytes.size())), ssize_t(bytes.size()));
    }
    void hangUp() { ::close(std::exchange(FTheirs, -1)); }
    // The next message the transport sent, waited for.
    QJsonObject nextCommand() {
        qsizetype end = -1;
        while ((end = FRead.indexOf('\0')) < 0) {
            pollfd ready{FTheirs, POLLIN, 0};
            if (::poll(&ready, 1, 5000) != 1)
                return {};
            char chunk[4096];
            const ssize_t n = ::read(FTheirs, chunk, sizeof chunk);
            if (n <= 0)
                return {};
            FRead.append(chunk, n);
        }
        const QByteArray message = FRead.left(end);
        FRead.remove(0, end + 1);
        return QJsonDocument::fromJson(message).object();
    }

private:
    int FOurs = -1;
    int FTheirs = -1;
    QByteArray FRead;
};

QByteArray reply(int id, const QByteArray &result) {
    return "{\"id\":" + QByteArray::number(id) + ",\"result\":" + result + "}" + '\0';
}

} // namespace

class TestDevToolsConnection : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void transportFramesMessages_data();
    void transportFramesMessages();
    void callsAreAnsweredOnce_data();
    void callsAreAnsweredOnce();
    void aSessionClosesAlone();
    void closedSessionAnswersAtOnce();
    void aConnectionOpenedAgainWhileLostStays();
};

void TestDevToolsConnection::transportFramesMessages_data() {
    QTest::addColumn<QList<QByteArray>>("chunks");
    QTest::addColumn<QList<QByteArray>>("messages");
    QTest::addColumn<QString>("closedWhy");

    QTest::newRow("one message in one read")
        << QList<QByteArray>{"{\"a\":1}\0"_ba} << QList<QByteArray>{"{\"a\":1}"} << QString();
    QTest::newRow("a message split across reads") << QList<QByteArray>{"{\"res", "ult\":", "2}\0"_ba}
                                                  << QList<QByteArray>{"{\"result\":2}"} << QString();
    QTest::newRow("two messages in one read") << QList<QByteArray>{"{\"a\":1}\0{\"b\":2}\0"_ba}
                                              << QList<QByteArray>{"{\"a\":1}", "{\"b\":2}"} << QString();
    QTest::newRow("the end of one and all of the next in one read")
        << QList<QByteArray>{"{\"a\"", ":1}\0{\"b\":2}\0{\"c\""_ba}
        << QList<QByteArray>{"{\"a\":1}", "{\"b\":2}"} << QString();
    QTest::newRow("what came before the peer closed is told first")
        << QList<QByteArray>{"{\"a\":1}\0"_ba, QByteArray()} << QList<QByteArray>{"{\"a\":1}"}
        << u"Chromium ended"_s;
}

void TestDevToolsConnection::transportFramesMessages() {
    QFETCH(QList<QByteArray>, chunks);
    QFETCH(QList<QByteArray>, messages);
    QFETCH(QString, closedWhy);

    TPeer peer;
    TDevToolsTransport transport(peer.ours(), peer.ours());
    QList<QByteArray> received;
    connect(&transport, &TDevToolsTransport::message, this,
            [&received](const QByteArray &message) { received.append(message); });
    QSignalSpy closed(&transport, &TDevToolsTransport::closed);
    for (qsizetype i = 0; i < chunks.size(); ++i) {
        // An empty chunk: the peer hangs up.
        if (chunks.at(i).isEmpty()) {
            peer.hangUp();
            break;
        }
        peer.write(chunks.at(i));
        // Each chunk is read on its own before the next is written.
        if (chunks.at(i).endsWith('\0'))
            QTRY_VERIFY(received.size() == chunks.mid(0, i + 1).join().count('\0'));
        else
            QTRY_VERIFY(transport.receiving());
    }
    if (closedWhy.isEmpty()) {
        QTRY_COMPARE(received, messages);
        QCOMPARE(closed.count(), 0);
        QVERIFY(transport.isOpen());
    } else {
        QTRY_COMPARE(closed.count(), 1);
        QCOMPARE(closed.at(0).at(0).toString(), closedWhy);
        QCOMPARE(received, messages);
        QVERIFY(!transport.isOpen());
    }
}

void TestDevToolsConnection::callsAreAnsweredOnce_data() {
    // What the peer does once both calls (ids 1 and 2) are sent: the first
    // to the browser, the second to the page "A".
    QTest::addColumn<QByteArray>("peerSays");
    QTest::addColumn<bool>("hangUp");
    QTest::addColumn<int>("deadlineMs");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<QString>("lost");

    QTest::newRow("answers in any order") << reply(2, "{\"v\":\"two\"}") + reply(1, "{\"v\":\"one\"}")
                                          << false << 30000 << u"one"_s << u"two"_s << QString();
    QTest::newRow("an error is the call's alone")
        << "{\"id\":2,\"error\":{\"code\":-32000,\"message\":\"No node\"}}\0"_ba + reply(1, "{\"v\":\"one\"}")
        << false << 30000 << u"one"_s << u"error: No node"_s << QString();
    QTest::newRow("an answer to no call is dropped")
        << reply(9, "{}") + reply(1, "{\"v\":\"one\"}") + reply(2, "{\"v\":\"two\"}") << false << 30000
        << u"one"_s << u"two"_s << QString();
    QTest::newRow("bad JSON loses the connection")
        << "{\"id\":1,\"result\"\0"_ba << false << 30000
        << u"error: Chromium's answer is not the DevTools protocol: \"{\"id\":1,\"result\"\""_s
        << u"error: Chromium's answer is not the DevTools protocol: \"{\"id\":1,\"result\"\""_s
        << u"Chromium's answer is not the DevTools protocol: \"{\"id\":1,\"result\"\""_s;
    QTest::newRow("JSON that is no message loses it too")
        << "[1,2]\0"_ba << false << 30000
        << u"error: Chromium's answer is not the DevTools protocol: \"[1,2]\""_s
        << u"error: Chromium's answer is not the DevTools protocol: \"[1,2]\""_s
        << u"Chromium's answer is not the DevTools protocol: \"[1,2]\""_s;
    QTest::newRow("the pipe closing with calls pending")
        << reply(2, "{\"v\":\"two\"}") << true << 30000 << u"error: Chromium ended"_s << u"two"_s
        << u"Chromium ended"_s;
    QTest::newRow("the page's deadline passing fails that call alone")
        << reply(1, "{\"v\":\"one\"}") << false << 300 << u"one"_s
        << u"error: the page did not answer Page.second in time"_s << QString();
    QTest::newRow("the browser's deadline passing loses the connection")
        << reply(2, "{\"v\":\"two\"}") << false << 300
        << u"error: Chromium did not answer Browser.first in time"_s << u"two"_s
        << u"Chromium did not answer Browser.first in time"_s;
    QTest::newRow("a page that crashes answers nothing more")
        << "{\"method\":\"Inspector.targetCrashed\",\"sessionId\":\"A\",\"params\":{}}\0"_ba +
               reply(1, "{\"v\":\"one\"}")
        << false << 30000 << u"one"_s << u"error: the page's renderer crashed"_s << QString();
}

void TestDevToolsConnection::callsAreAnsweredOnce() {
    QFETCH(QByteArray, peerSays);
    QFETCH(bool, hangUp);
    QFETCH(int, deadlineMs);
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(QString, lost);

    TPeer peer;
    TDevToolsConnection connection;
    connection.attach(new TDevToolsTransport(peer.ours(), peer.ours()));
    QSignalSpy lostSpy(&connection, &TDevToolsConnection::lost);
    QStringList answers[2];
    const auto answer = [](QStringList *into) {
        return [into](const QJsonObject &result, const QString &error) {
            into->append(error.isEmpty() ? result.value(u"v"_s).toString() : u"error: "_s + error);
        };
    };
    connection.send(u"Browser.first"_s, {}, {}, answer(&answers[0]), deadlineMs);
    connection.send(u"Page.second"_s, {{u"x"_s, 1}}, u"A"_s, answer(&answers[1]), deadlineMs);
    const QJsonObject sent1 = peer.nextCommand();
    const QJsonObject sent2 = peer.nextCommand();
    QCOMPARE(sent1.value(u"id"_s).toInt(), 1);
    QCOMPARE(sent1.value(u"method"_s).toString(), u"Browser.first"_s);
    QVERIFY(!sent1.contains(u"sessionId"_s));
    QCOMPARE(sent2.value(u"id"_s).toInt(), 2);
    QCOMPARE(sent2.value(u"sessionId"_s).toString(), u"A"_s);
    QCOMPARE(sent2.value(u"params"_s).toObject().value(u"x"_s).toInt(), 1);

    peer.write(peerSays);
    if (hangUp)
        peer.hangUp();
    QTRY_VERIFY(!answers[0].isEmpty() && !answers[1].isEmpty());
    QCOMPARE(answers[0], QStringList{first});
    QCOMPARE(answers[1], QStringList{second});
    QCOMPARE(connection.pendingCalls(), 0);
    QCOMPARE(lostSpy.count(), lost.isEmpty() ? 0 : 1);
    if (!lost.isEmpty())
        QCOMPARE(lostSpy.at(0).at(0).toString(), lost);
    QCOMPARE(connection.isOpen(), lost.isEmpty());
    // Nothing is answered twice, whatever comes later.
    QTest::qWait(0);
    QCOMPARE(answers[0].size() + answers[1].size(), 2);
}

void TestDevToolsConnection::aSessionClosesAlone() {
    TPeer peer;
    TDevToolsConnection connection;
    connection.attach(new TDevToolsTransport(peer.ours(), peer.ours()));
    TDevToolsSession a(&connection, u"TA"_s, u"A"_s);
    TDevToolsSession b(&connection, u"TB"_s, u"B"_s);
    QSignalSpy aClosed(&a, &TDevToolsSession::closed);
    QSignalSpy bClosed(&b, &TDevToolsSession::closed);
    QSignalSpy bEvents(&b, &TDevToolsSession::event);
    QString aAnswer;
    QString bAnswer;
    a.call(u"Page.printToPDF"_s, {},
           [&aAnswer](const QJsonObject &, const QString &error) { aAnswer = u"error: "_s + error; });
    b.call(u"Runtime.evaluate"_s, {}, [&bAnswer](const QJsonObject &result, const QString &error) {
        bAnswer = error.isEmpty() ? result.value(u"v"_s).toString() : error;
    });
    QCOMPARE(peer.nextCommand().value(u"sessionId"_s).toString(), u"A"_s);
    QCOMPARE(peer.nextCommand().value(u"sessionId"_s).toString(), u"B"_s);

    // A's page goes; B's goes on, hears its own events only, and is answered.
    peer.write(
        "{\"method\":\"Target.detachedFromTarget\",\"params\":{\"sessionId\":\"A\",\"targetId\":\"TA\"}}\0"_ba
        "{\"method\":\"Page.loadEventFired\",\"sessionId\":\"A\",\"params\":{}}\0"_ba
        "{\"method\":\"Page.loadEventFired\",\"sessionId\":\"B\",\"params\":{\"timestamp\":1}}\0"_ba);
    QTRY_COMPARE(aClosed.count(), 1);
    QCOMPARE(aClosed.at(0).at(0).toString(), u"the page was closed"_s);
    QCOMPARE(aAnswer, u"error: the page was closed"_s);
    QVERIFY(!a.isOpen());
    QTRY_COMPARE(bEvents.count(), 1);
    QCOMPARE(bEvents.at(0).at(0).toString(), u"Page.loadEventFired"_s);
    QVERIFY(bAnswer.isEmpty());
    peer.write(reply(2, "{\"v\":\"still here\"}"));
    QTRY_COMPARE(bAnswer, u"still here"_s);
    QCOMPARE(bClosed.count(), 0);

    // The connection's end closes what is left, with its reason.
    connection.close(u"Chromium ended (exit code 1)"_s);
    QCOMPARE(bClosed.count(), 1);
    QCOMPARE(bClosed.at(0).at(0).toString(), u"Chromium ended (exit code 1)"_s);
}

void TestDevToolsConnection::closedSessionAnswersAtOnce() {
    TPeer peer;
    TDevToolsConnection connection;
    connection.attach(new TDevToolsTransport(peer.ours(), peer.ours()));
    QString answer;
    {
        TDevToolsSession page(&connection, u"TA"_s, u"A"_s);
        page.call(u"Page.navigate"_s, {},
                  [&answer](const QJsonObject &, const QString &error) { answer = u"error: "_s + error; });
        QCOMPARE(peer.nextCommand().value(u"method"_s).toString(), u"Page.navigate"_s);
        // The page closed closes its target and answers its open call.
        page.close();
        const QJsonObject closing = peer.nextCommand();
        QCOMPARE(closing.value(u"method"_s).toString(), u"Target.closeTarget"_s);
        QCOMPARE(closing.value(u"params"_s).toObject().value(u"targetId"_s).toString(), u"TA"_s);
        QCOMPARE(answer, u"error: the page was closed"_s);
    }
    {
        // One let go closes its target too, and forgets its calls: their callers go with it.
        bool called = false;
        auto *page = new TDevToolsSession(&connection, u"TB"_s, u"B"_s);
        page->call(u"Page.navigate"_s, {},
                   [&called](const QJsonObject &, const QString &) { called = true; });
        QCOMPARE(peer.nextCommand().value(u"method"_s).toString(), u"Page.navigate"_s);
        delete page;
        QCOMPARE(peer.nextCommand().value(u"params"_s).toObject().value(u"targetId"_s).toString(), u"TB"_s);
        peer.write(reply(3, "{}"));
        QTest::qWait(0);
        QVERIFY(!called);
    }
    TDevToolsSession crashed(&connection, u"TC"_s, u"C"_s);
    peer.write("{\"method\":\"Inspector.targetCrashed\",\"sessionId\":\"C\",\"params\":{}}\0"_ba);
    QTRY_VERIFY(!crashed.isOpen());
    answer.clear();
    crashed.call(u"Page.navigate"_s, {},
                 [&answer](const QJsonObject &, const QString &error) { answer = u"error: "_s + error; });
    // Answered after the call returns, as every answer is, and never sent.
    QVERIFY(answer.isEmpty());
    QTRY_COMPARE(answer, u"error: the page's renderer crashed"_s);
    // Only the pages' closings, which the peer never answered, wait.
    QCOMPARE(connection.pendingCalls(), 2);
}

void TestDevToolsConnection::aConnectionOpenedAgainWhileLostStays() {
    // As Chromium is started again by whoever hears first that it ended.
    TPeer first;
    TPeer second;
    TDevToolsConnection connection;
    connection.attach(new TDevToolsTransport(first.ours(), first.ours()));
    QString oldAnswer;
    QString newAnswer;
    connection.send(u"Browser.old"_s, {}, {},
                    [&oldAnswer](const QJsonObject &, const QString &error) { oldAnswer = error; });
    QCOMPARE(first.nextCommand().value(u"method"_s).toString(), u"Browser.old"_s);
    connect(&connection, &TDevToolsConnection::lost, this, [&](const QString &why) {
        connection.close(why + u" (exit code 9)"_s, [&] {
            connection.attach(new TDevToolsTransport(second.ours(), second.ours()));
            connection.send(u"Browser.new"_s, {}, {},
                            [&newAnswer](const QJsonObject &result, const QString &error) {
                                newAnswer = error.isEmpty() ? result.value(u"v"_s).toString() : error;
                            });
        });
    });
    first.hangUp();
    QTRY_COMPARE(oldAnswer, u"Chromium ended (exit code 9)"_s);
    QVERIFY(connection.isOpen());
    QCOMPARE(second.nextCommand().value(u"method"_s).toString(), u"Browser.new"_s);
    second.write(reply(2, "{\"v\":\"answered\"}"));
    QTRY_COMPARE(newAnswer, u"answered"_s);
}

QTEST_GUILESS_MAIN(TestDevToolsConnection)
#include "tst_devtoolsconnection.moc"
