/*
 * Keeps a bounded list of timed messages and shows it in a window that follows the log while open.
 * Each message added is stored first and then announced through Added, which open windows use to
 * append their own line. The stored text and the live lines share one format through lineOf.
 */
#include "ui/tmessagelog.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QDialogButtonBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {

QString lineOf(const TMessageLog::TMessage &message) {
    return message.time.toString(u"HH:mm:ss"_s) + u"  "_s + message.text;
}

} // namespace

TMessageLog::TMessageLog(QObject *parent) : QObject(parent) {}

void TMessageLog::add(const QString &text) {
    if (text.isEmpty())
        return;
    // Makes room before appending: with 1000 stored, the oldest goes and the new one brings the
    // count back to 1000.
    if (FMessages.size() >= kMaxMessages)
        FMessages.removeFirst();
    FMessages.append({QDateTime::currentDateTime(), text});
    Q_EMIT Added(FMessages.last());
}

// No line break follows the last message, and an empty log gives an empty string.
QString TMessageLog::lines() const {
    QStringList result;
    result.reserve(FMessages.size());
    for (const TMessage &message : FMessages)
        result.append(lineOf(message));
    return result.join(u'\n');
}

QDialog *TMessageLog::showIn(QWidget *window) const {
    auto *dialog = new QDialog(window);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setObjectName(u"Messages"_s);
    dialog->setWindowTitle(u"Messages"_s);
    dialog->resize(640, 320);
    auto *layout = new QVBoxLayout(dialog);
    auto *text = new QPlainTextEdit(dialog);
    text->setReadOnly(true);
    // Filled before the connection to Added is made, so no message appears twice.
    text->setPlainText(lines());
    text->moveCursor(QTextCursor::End);
    layout->addWidget(text);
    // Messages that come while the window is open are added to it.
    connect(this, &TMessageLog::Added, text,
            [text](const TMessage &message) { text->appendPlainText(lineOf(message)); });
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, dialog);
    QPushButton *copy = buttons->addButton(u"Copy All"_s, QDialogButtonBox::ActionRole);
    // Copies what the window shows, which can include messages the log has dropped since it
    // opened.
    connect(copy, &QPushButton::clicked, text,
            [text] { QApplication::clipboard()->setText(text->toPlainText()); });
    connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::close);
    layout->addWidget(buttons);
    // Returns at once, so messages keep arriving while the window is up.
    dialog->open();
    return dialog;
}
