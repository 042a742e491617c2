#include "app/makersite.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;

class TestMakerSite : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void onlineHelp_data();
    void onlineHelp();
};

void TestMakerSite::onlineHelp_data() {
    QTest::addColumn<QString>("site");
    QTest::addColumn<QString>("product");
    QTest::addColumn<QString>("url");
    QTest::newRow("one word") << QString() << u"Glintpage"_s
                              << u"https://glintpage.example.com/help/glintpage/"_s;
    // The name is lowercased and its blank becomes a hyphen, so "Glint Page" ends as glint-page.
    QTest::newRow("two words") << QString() << u"Glint Page"_s
                               << u"https://glintpage.example.com/help/glint-page/"_s;
    QTest::newRow("site pointed elsewhere")
        << u"http://127.0.0.1:8080/"_s << u"Glintpage"_s << u"http://127.0.0.1:8080/help/glintpage/"_s;
}

void TestMakerSite::onlineHelp() {
    QFETCH(QString, site);
    QFETCH(QString, product);
    QFETCH(QString, url);
    // An empty site column stands for the variable being unset, which also clears an inherited
    // value.
    if (site.isEmpty())
        qunsetenv("GLINTPAGE_MAKER_SITE");
    else
        qputenv("GLINTPAGE_MAKER_SITE", site.toUtf8());
    QCOMPARE(OnlineHelpUrl(product), url);
}

QTEST_APPLESS_MAIN(TestMakerSite)
#include "tst_makersite.moc"
