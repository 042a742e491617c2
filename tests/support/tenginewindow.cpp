#include "tenginewindow.h"

#include <QFile>
#include <QLineEdit>
#include <QSpinBox>

using namespace Qt::Literals::StringLiterals;

TEngineWindow::TEngineWindow(const QByteArray &settings) {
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
    form = std::make_unique<TAppForm>(folders, &engine, 100);
    form->show();
    form->SpinEdit1->setValue(1);
    form->Edit1->setText(dir.filePath(u"out"_s));
}

QString TEngineWindow::out(const QString &name) const {
    return dir.filePath(u"out/"_s) + name;
}
