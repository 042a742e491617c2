#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

// The whole content of a file, empty when it cannot be read.
QByteArray readAll(const QString &path);
// Writes the whole file; false when it cannot.
bool writeAll(const QString &path, const QByteArray &bytes);

// Answers every modal message box that appears while it lives, with the
// button of the given caption (or by rejecting the box when there is none),
// and records each box's "caption|text" and the captions of its buttons.
class TBoxAnswer : public QObject {
public:
    explicit TBoxAnswer(const QString &caption = QStringLiteral("OK"));

    QStringList texts;
    QStringList buttons;

private:
    QTimer FTimer;
};
