/*
 * Checks that the settings file and the main window keep each other in step, in both directions. A
 * start fixture lays out a temporary program folder, writes the file and builds the window, so
 * stored values are already in the controls when a test looks at them. Table-driven tests feed in
 * lines and compare control states; others change controls and compare the resulting bytes.
 * Changes reach the file when the event loop turns, so checks that expect a write poll with the
 * QTRY macros. The theme flag, the data folder and the settings store are globals, shared by
 * successive windows.
 */
#include "app/datafolder.h"
#include "app/settingsstore.h"
#include "testfiles.h"
#include "tfakeengine.h"
#include "ui/darkmode.h"
#include "ui/tappform.h"
#include "ui/tsettingsbinding.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

// A program folder with an optional settings file, and the window built over it.
struct TStart {
    // Members are destroyed in reverse order: the window goes first, while the engine it was given
    // a pointer to still exists, and the temporary folder goes last. Keep form at the end and dir
    // at the start.
    QTemporaryDir dir;
    TFolders folders;
    TFakeEngine engine;
    std::unique_ptr<TAppForm> form;

    // Passing withFile as false is a different case from passing empty settings: the first leaves
    // no file at all, the second leaves one of zero bytes. The steps run in a fixed order, since
    // the window reads its settings while it is being built.
    explicit TStart(const QByteArray &settings = QByteArray(), bool withFile = true) {
        // The executable path comes from the build, but exeFolder points into the temporary
        // directory, so the settings file is read and written there and not beside the built
        // program.
        folders.exeFile = QStringLiteral(GLINTPAGE_EXE);
        folders.exeFolder = dir.filePath(u"program"_s);
        folders.appDataRoot = dir.filePath(u"config"_s);
        folders.desktop = dir.filePath(u"Desktop"_s);
        QDir().mkpath(folders.exeFolder);
        if (withFile)
            writeAll(settingsPath(), settings);
        // A global that an earlier data row may have left true. It is reset before the window is
        // built, so that a true value afterwards can come from this start alone.
        DarkTheme = false;
        form = std::make_unique<TAppForm>(folders, &engine);
    }
    QString settingsPath() const { return folders.exeFolder + u"/settings.ini"_s; }
    QByteArray file() const { return readAll(settingsPath()); }
};

// Puts the section header above the given lines. There is no byte order mark here, although files
// written by the program begin with one, so these tests also cover reading a file without it.
QByteArray settings(const QByteArray &lines) {
    return "[Settings]\n" + lines;
}

} // namespace

class TestAppFormSettings : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void identityAndDataFolder();
    void firstStartWritesDestinationOnly();
    void toggles_data();
    void toggles();
    void theme_data();
    void theme();
    void values_data();
    void values();
    void invalidFileStartsFromDefaults();
    void userChangesAreStoredInTheSameTurn();
    void failedWriteShowsErrorAndKeepsValue();
    void gtkThemeIsDark_data();
    void gtkThemeIsDark();
};

void TestAppFormSettings::identityAndDataFolder() {
    TStart start;
    QCOMPARE(start.form->windowTitle(), u"QUILLAN - Glintpage"_s);
    // Building the window sets both globals. The data folder ends in a slash, so file names can be
    // appended to it directly.
    QCOMPARE(DataFolder, start.folders.exeFolder + u'/');
    QCOMPARE(SettingsIni->fileName(), start.settingsPath());
}

void TestAppFormSettings::firstStartWritesDestinationOnly() {
    TStart start(QByteArray(), false);
    // The colon belongs to the key, so the line reads "DestinationDirectory:" and then "=". The
    // other defaults checked below are shown in the window but are not put in the file.
    QTRY_COMPARE(start.file(),
                 "\xEF\xBB\xBF[Settings]\nDestinationDirectory:=" + start.folders.desktop.toUtf8() + "\n\n");
    QCOMPARE(start.form->Edit1->text(), start.folders.desktop);
    QCOMPARE(start.form->SpinEdit1->value(), 3);
    QCOMPARE(start.form->ComboBox1->currentText(), u"PDF"_s);
    QVERIFY(start.form->RadioButtonPortrait->isChecked());
    QVERIFY(start.form->RadioButtonTitle->isChecked());
    // isHidden reports the widget's own hidden flag, so this holds whether or not the window
    // itself is on screen; isVisible would depend on the parents too.
    QVERIFY(start.form->EditFilename->isHidden());
    QVERIFY(start.form->CheckBoxDatetime->isHidden());
    QCOMPARE(start.form->Edit2->text(), u"Read more"_s);
    QVERIFY(!start.form->CheckBox1->isChecked());
    QVERIFY(!start.form->AllowDownloads1->isChecked());
    QVERIFY(start.form->PrintBackground1->isChecked());
    QVERIFY(!start.form->VisibleAreaOnly1->isChecked());
    QVERIFY(start.form->ScrollToEnd1->isChecked());
}

void TestAppFormSettings::toggles_data() {
    QTest::addColumn<QByteArray>("lines");
    QTest::addColumn<QString>(
        "checked"); // A(llowDownloads) P(rintBackground) V(isibleAreaOnly) S(crollToEnd)
    QTest::newRow("design states") << QByteArray() << u"PS"_s;
    QTest::newRow("all flipped")
        << QByteArray("AllowDownloads=ON\nPrintBackground=OFF\nVisibleAreaOnly=ON\nScrollToEnd=OFF\n")
        << u"AV"_s;
    // Values are matched by case: "on" and "off" count as neither state, so both switches keep
    // their design state and the result is the same as for an empty section.
    QTest::newRow("lower case is not recognised")
        << QByteArray("AllowDownloads=on\nPrintBackground=off\n") << u"PS"_s;
    // Keys, unlike values, are matched without regard to case. The result is the design state PS
    // plus A.
    QTest::newRow("key in odd case still read") << QByteArray("allowdownloads=ON\n") << u"APS"_s;
    // "OFF" followed by a blank is not taken as OFF, so S stays on.
    QTest::newRow("blank after the value") << QByteArray("ScrollToEnd=OFF \n") << u"PS"_s;
}

void TestAppFormSettings::toggles() {
    QFETCH(QByteArray, lines);
    QFETCH(QString, checked);
    TStart start(settings(lines));
    QCOMPARE(start.form->AllowDownloads1->isChecked(), checked.contains(u'A'));
    QCOMPARE(start.form->PrintBackground1->isChecked(), checked.contains(u'P'));
    QCOMPARE(start.form->VisibleAreaOnly1->isChecked(), checked.contains(u'V'));
    QCOMPARE(start.form->ScrollToEnd1->isChecked(), checked.contains(u'S'));
}

void TestAppFormSettings::theme_data() {
    // An empty gtkTheme stands for a desktop that names no theme; an empty ticked means that none
    // of the three menu entries is checked.
    QTest::addColumn<QByteArray>("lines");
    QTest::addColumn<QByteArray>("gtkTheme");
    QTest::addColumn<bool>("dark");
    QTest::addColumn<QString>("ticked");
    QTest::newRow("absent, light desktop")
        << QByteArray() << QByteArray("Adwaita") << false << u"Automatic"_s;
    QTest::newRow("absent, dark desktop")
        << QByteArray() << QByteArray("Adwaita:dark") << true << u"Automatic"_s;
    QTest::newRow("Auto, dark desktop")
        << QByteArray("VCL=Auto\n") << QByteArray("Adwaita:dark") << true << u"Automatic"_s;
    QTest::newRow("Dark") << QByteArray("VCL=Dark\n") << QByteArray() << true << u"Dark"_s;
    QTest::newRow("Light on a dark desktop")
        << QByteArray("VCL=Light\n") << QByteArray("Adwaita:dark") << false << u"Light"_s;
    // An unknown value is not treated as Auto: the dark desktop is ignored, the window is light
    // and no entry is ticked. The empty value below ends the same way, unlike an absent key, which
    // follows the desktop.
    QTest::newRow("dark in lower case")
        << QByteArray("VCL=dark\n") << QByteArray("Adwaita:dark") << false << QString();
    QTest::newRow("empty value") << QByteArray("VCL=\n") << QByteArray() << false << QString();
}

void TestAppFormSettings::theme() {
    QFETCH(QByteArray, lines);
    QFETCH(QByteArray, gtkTheme);
    QFETCH(bool, dark);
    QFETCH(QString, ticked);
    // The variable has to be set before the window is built, because the theme is chosen then. It
    // is removed straight after, ahead of the comparisons, since a failing QCOMPARE returns from
    // the function and would leave it set for later tests.
    qputenv("GTK_THEME", gtkTheme);
    TStart start(settings(lines));
    qunsetenv("GTK_THEME");
    QCOMPARE(DarkTheme, dark);
    QCOMPARE(start.form->Automatic1->isChecked(), ticked == u"Automatic"_s);
    QCOMPARE(start.form->Dark1->isChecked(), ticked == u"Dark"_s);
    QCOMPARE(start.form->Light1->isChecked(), ticked == u"Light"_s);
}

void TestAppFormSettings::values_data() {
    QTest::addColumn<QByteArray>("lines");
    QTest::addColumn<int>("delay");
    QTest::addColumn<QString>("format");
    QTest::addColumn<bool>("landscape");
    QTest::addColumn<QString>("clickText");
    QTest::addColumn<bool>("custom");
    QTest::addColumn<QString>("customName");
    QTest::addColumn<bool>("datetime");
    // Rows with an empty value here make no claim about the file.
    QTest::addColumn<QByteArray>("writtenBack"); // a line the file must hold afterwards, if any

    // Out of range is corrected in both places: 0 becomes 1 in the control, and the file then
    // holds Delay=1.
    QTest::newRow("Delay=0 is clamped and written back")
        << QByteArray("Delay=0\n") << 1 << u"PDF"_s << false << u"Read more"_s << false << u"Screenshot"_s
        << false << QByteArray("Delay=1\n");
    // Text that is no number is handled differently from a number out of range: the control shows
    // the default 3, and the file keeps "abc".
    QTest::newRow("Delay=abc") << QByteArray("Delay=abc\n") << 3 << u"PDF"_s << false << u"Read more"_s
                               << false << u"Screenshot"_s << false << QByteArray("Delay=abc\n");
    QTest::newRow("Delay above the range")
        << QByteArray("Delay=1999999999\n") << 999999999 << u"PDF"_s << false << u"Read more"_s << false
        << u"Screenshot"_s << false << QByteArray("Delay=999999999\n");
    // A leading dot and lower case are accepted for the format, so ".png" selects PNG. "jpg" in
    // the next row matches no entry, because the list says JPEG; PDF stays selected and the stored
    // text is left alone.
    QTest::newRow("OutputFormat=.png") << QByteArray("OutputFormat=.png\n") << 3 << u"PNG"_s << false
                                       << u"Read more"_s << false << u"Screenshot"_s << false << QByteArray();
    QTest::newRow("OutputFormat=jpg")
        << QByteArray("OutputFormat=jpg\n") << 3 << u"PDF"_s << false << u"Read more"_s << false
        << u"Screenshot"_s << false << QByteArray("OutputFormat=jpg\n");
    QTest::newRow("Orientation=landscape")
        << QByteArray("Orientation=landscape\n") << 3 << u"PDF"_s << false << u"Read more"_s << false
        << u"Screenshot"_s << false << QByteArray();
    QTest::newRow("Orientation=Landscape")
        << QByteArray("Orientation=Landscape\n") << 3 << u"PDF"_s << true << u"Read more"_s << false
        << u"Screenshot"_s << false << QByteArray();
    // A key that is present but empty counts as a stored value, so the box is empty and does not
    // fall back to "Read more".
    QTest::newRow("empty ClickLinkText")
        << QByteArray("ClickLinkText=\n") << 3 << u"PDF"_s << false << QString() << false << u"Screenshot"_s
        << false << QByteArray("ClickLinkText=\n");
    // The stored name and the date tick are applied in Custom mode only. With Title, the hidden
    // controls keep "Screenshot" and an unticked box despite the two lines.
    QTest::newRow("custom name ignored in title mode")
        << QByteArray("CustomFilename=Shot\nOutputFilename=Title\nCustomFilenameDatetime=ON\n") << 3
        << u"PDF"_s << false << u"Read more"_s << false << u"Screenshot"_s << false << QByteArray();
    QTest::newRow("custom name with date and time")
        << QByteArray("CustomFilename=Shot\nOutputFilename=Custom\nCustomFilenameDatetime=ON\n") << 3
        << u"PDF"_s << false << u"Read more"_s << true << u"Shot"_s << true
        << QByteArray("CustomFilenameDatetime=ON\n");
    QTest::newRow("custom without a stored name")
        << QByteArray("OutputFilename=Custom\nCustomFilenameDatetime=on\n") << 3 << u"PDF"_s << false
        << u"Read more"_s << true << u"Screenshot"_s << false << QByteArray("OutputFilename=Custom\n");
    QTest::newRow("OutputFilename=custom in lower case")
        << QByteArray("OutputFilename=custom\n") << 3 << u"PDF"_s << false << u"Read more"_s << false
        << u"Screenshot"_s << false << QByteArray();
}

void TestAppFormSettings::values() {
    QFETCH(QByteArray, lines);
    QFETCH(int, delay);
    QFETCH(QString, format);
    QFETCH(bool, landscape);
    QFETCH(QString, clickText);
    QFETCH(bool, custom);
    QFETCH(QString, customName);
    QFETCH(bool, datetime);
    QFETCH(QByteArray, writtenBack);
    // A stored destination keeps the first-start default from being written. It follows the row's
    // lines, which therefore sit directly under the section header.
    TStart start(settings(lines + "DestinationDirectory:=/srv/out\n"));
    TAppForm &f = *start.form;
    QCOMPARE(f.SpinEdit1->value(), delay);
    QCOMPARE(f.ComboBox1->currentText(), format);
    QCOMPARE(f.RadioButtonLandscape->isChecked(), landscape);
    QCOMPARE(f.RadioButtonPortrait->isChecked(), !landscape);
    QCOMPARE(f.Edit2->text(), clickText);
    QCOMPARE(f.RadioButtonCustom->isChecked(), custom);
    QCOMPARE(f.EditFilename->isHidden(), !custom);
    QCOMPARE(f.CheckBoxDatetime->isHidden(), !custom);
    QCOMPARE(f.EditFilename->text(), customName);
    QCOMPARE(f.CheckBoxDatetime->isChecked(), datetime);
    QCOMPARE(f.Edit1->text(), u"/srv/out"_s);
    // The leading newline ties the match to the start of a line, and the trailing one in the data
    // ties it to the end, so "Delay=1" cannot match inside "Delay=12".
    if (!writtenBack.isEmpty())
        QTRY_VERIFY2(start.file().contains(QByteArray("\n" + writtenBack)), start.file().constData());
}

void TestAppFormSettings::invalidFileStartsFromDefaults() {
    // The byte E9 followed by "t" is not valid UTF-8. One bad line discards the whole file, so the
    // valid Delay=7 is not used either and the control shows 3.
    const QByteArray junk = settings("Delay=7\nCustomFilename=\xE9t\xE9\n");
    TStart start(junk);
    QCOMPARE(start.form->SpinEdit1->value(), 3);
    // The rejected file is kept byte for byte under the added suffix before a fresh one takes its
    // place.
    QCOMPARE(readAll(start.settingsPath() + u".bad"_s), junk);
    QTRY_COMPARE(start.file(),
                 "\xEF\xBB\xBF[Settings]\nDestinationDirectory:=" + start.folders.desktop.toUtf8() + "\n\n");
}

void TestAppFormSettings::userChangesAreStoredInTheSameTurn() {
    TStart start(settings("DestinationDirectory:=/srv/out\n"));
    TAppForm &f = *start.form;
    // The order of these actions matters for the expected bytes, as new keys are appended in the
    // order in which they first change. PrintBackground starts on and AllowDownloads off, so one
    // trigger each gives OFF and ON.
    f.PrintBackground1->trigger();
    f.AllowDownloads1->trigger();
    f.SpinEdit1->setValue(12);
    QTest::keyClick(f.ComboBox1, Qt::Key_Down);
    f.RadioButtonLandscape->click();
    f.Edit2->setText(u"Weiterlesen"_s);
    f.RadioButtonCustom->click();
    f.EditFilename->setText(u"Bild"_s);
    f.CheckBoxDatetime->click();
    f.Edit1->setText(u"/srv/other"_s);
    QCOMPARE(f.ComboBox1->currentText(), u"JPEG"_s);
    // Written once the event loop turns: every change of the turn in one write.
    QCOMPARE(start.file(), QByteArray("[Settings]\nDestinationDirectory:=/srv/out\n"));
    // DestinationDirectory was changed last but keeps its place at the top, because an existing
    // key is updated where it stands.
    QTRY_COMPARE(start.file(), QByteArray("\xEF\xBB\xBF[Settings]\n"
                                          "DestinationDirectory:=/srv/other\n"
                                          "PrintBackground=OFF\n"
                                          "AllowDownloads=ON\n"
                                          "Delay=12\n"
                                          "OutputFormat=JPEG\n"
                                          "Orientation=Landscape\n"
                                          "ClickLinkText=Weiterlesen\n"
                                          "OutputFilename=Custom\n"
                                          "CustomFilename=Bild\n"
                                          "CustomFilenameDatetime=ON\n\n"));
    // Setting the format in code, as a stored value does, writes nothing.
    OutputFormatAyarla(f.ComboBox1, u"html"_s);
    QCOMPARE(f.ComboBox1->currentText(), u"HTML"_s);
    QVERIFY(start.file().contains("OutputFormat=JPEG\n"));
}

void TestAppFormSettings::failedWriteShowsErrorAndKeepsValue() {
    TStart start(settings("DestinationDirectory:=/srv/out\n"));
    // With its folder gone the file cannot be written, which is how the failure is produced.
    QVERIFY(QDir(start.folders.exeFolder).removeRecursively());
    {
        // The error box is modal: it is answered from inside its own event loop.
        TBoxAnswer answer;
        start.form->SpinEdit1->setValue(9);
        QTRY_COMPARE(answer.texts.size(), 1);
        QVERIFY2(answer.texts.first().contains(start.settingsPath()), qPrintable(answer.texts.first()));
        // Typing on: each keystroke is a change, but the failure is told once.
        start.form->Edit2->setFocus();
        // The short wait after each key lets the event loop turn, so each letter gets its own
        // chance to store and fail. Three more failures must still leave one box.
        for (const QChar c : u"abc"_s) {
            QTest::keyClick(start.form->Edit2, c.toLatin1());
            QTest::qWait(5);
        }
        QCOMPARE(answer.texts.size(), 1);
    }
    QCOMPARE(start.form->SpinEdit1->value(), 9);

    // Every value waited in the store for the next write that succeeds.
    QVERIFY(QDir().mkpath(start.folders.exeFolder));
    // Another change is what starts the next write. It carries the waiting values along: Delay=9
    // and the text with "abc" typed at its end come first, and Orientation, changed last, follows
    // them.
    start.form->RadioButtonLandscape->click();
    QTRY_COMPARE(start.file(), QByteArray("\xEF\xBB\xBF[Settings]\nDestinationDirectory:=/srv/out\nDelay=9\n"
                                          "ClickLinkText=Read moreabc\nOrientation=Landscape\n\n"));
}

// Only the part after the colon selects the dark variant; "-dark" is part of the theme's own name
// and does not count.
void TestAppFormSettings::gtkThemeIsDark_data() {
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("dark");
    QTest::newRow("Adwaita:dark") << u"Adwaita:dark"_s << true;
    QTest::newRow("Adwaita") << u"Adwaita"_s << false;
    QTest::newRow("empty") << QString() << false;
    QTest::newRow("Adwaita-dark is a theme name, not the variant") << u"Adwaita-dark"_s << false;
}

void TestAppFormSettings::gtkThemeIsDark() {
    QFETCH(QString, value);
    QFETCH(bool, dark);
    QCOMPARE(GtkThemeIsDark(value), dark);
}

QTEST_MAIN(TestAppFormSettings)
#include "tst_appformsettings.moc"
