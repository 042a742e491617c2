#include "testfiles.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QMessageBox>

QByteArray readAll(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeAll(const QString &path, const QByteArray &bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

TBoxAnswer::TBoxAnswer(const QString &caption) {
    FTimer.setInterval(20);
    connect(&FTimer, &QTimer::timeout, this, [this, caption] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        texts.append(box->windowTitle() + u'|' + box->text());
        for (QAbstractButton *b : box->buttons())
            buttons.append(b->text());
        for (QAbstractButton *b : box->buttons()) {
            if (b->text() == caption) {
                b->click();
                return;
            }
        }
        box->reject();
    });
    FTimer.start();
}
