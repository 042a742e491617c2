/*
 * Puts the settings, output and other folders of a real main window inside one temporary folder,
 * then builds the form over the live engine, shows it and fills in its fields.
 */
#include "tenginewindow.h"

#include "engine/tengineapp.h"
#include "engines/enginechoice.h"
#include "engines/tenginefactory.h"

#include <QFile>
#include <QLineEdit>
#include <QSpinBox>

using namespace Qt::Literals::StringLiterals;

TEngineWindow::TEngineWindow(const QByteArray &settings, bool systemChromium) {
    // Written before the form exists, so the file is there when the window opens; empty settings
    // create no file.
    if (!settings.isEmpty()) {
        QFile ini(dir.filePath(u"settings.ini"_s));
        if (ini.open(QIODevice::WriteOnly))
            ini.write(settings);
    }
    TFolders folders;
    folders.exeFile = QStringLiteral(GLINTPAGE_EXE);
    folders.exeFolder = dir.path();
    folders.appDataRoot = dir.filePath(u"config"_s);
    folders.desktop = dir.filePath(u"Desktop"_s);
    folders.documents = dir.filePath(u"Documents"_s);
    TCaptureEngines engines;
    if (systemChromium) {
        engines.browserCaption = BuiltInBrowserCaption();
        // The lambda uses engine later, which holds as form, declared after engine, is destroyed
        // first.
        engines.system =
            SystemChromiumOffer(TEngineApp::DefaultOptions(folders, u"QUILLAN"_s, u"Glintpage"_s),
                                [this] { return engine.Logins(); });
    }
    form = std::make_unique<TAppForm>(folders, &engine, 100, std::function<void()>(), std::move(engines));
    form->show();
    form->SpinEdit1->setValue(1);
    form->Edit1->setText(dir.filePath(u"out"_s));
}

// Must match the folder typed into Edit1; the path is only composed, not created or checked.
QString TEngineWindow::out(const QString &name) const {
    return dir.filePath(u"out/"_s) + name;
}
