/*
 * Builds a modeless window that turns the text in its box into list entries. Add prefixes the
 * lines, puts them back in the box and, if the check box is set, reduces them to the addresses
 * found. It then emits the entries or warns that there are none, and closes the window in both
 * cases.
 */
#include "urllist/tformaddurl.h"

#include "urllist/urlextraction.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

TFormAddUrl::TFormAddUrl(TTranslate translate, QWidget *parent)
    : QDialog(parent), FTranslate(std::move(translate)) {
    // Closing deletes the object, so it must be created with new, and a plain pointer to it is
    // invalid afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(u"Add URL List"_s);
    setModal(false);
    resize(318, 369);

    Memo1 = new QPlainTextEdit(this);
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setPlainText(u"https://www.example.com/\nhttps://www.example.org/\nhttps://www.example.net/"_s);
    CheckBox1 = new QCheckBox(u"Auto-detect URLs in text"_s, this);
    CheckBox1->setChecked(true);
    BitBtn1 = new QPushButton(u"Add"_s, this);
    BitBtn2 = new QPushButton(u"Cancel"_s, this);
    for (QPushButton *b : {BitBtn1, BitBtn2}) {
        b->setFixedSize(113, 25);
        // Buttons in a QDialog are auto-default; without this, Enter on the check box would press
        // one.
        b->setAutoDefault(false);
    }

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    buttons->addStretch(1);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Memo1, 1);
    layout->addWidget(CheckBox1);
    layout->addLayout(buttons);

    connect(BitBtn1, &QPushButton::clicked, this, &TFormAddUrl::BitBtn1Click);
    // Escape anywhere in the window, the text box included, is Cancel: QDialog rejects on it.
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}

void TFormAddUrl::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    // With everything selected, the first keystroke or paste replaces the sample addresses.
    Memo1->selectAll();
    Memo1->setFocus();
}

void TFormAddUrl::BitBtn1Click() {
    QGuiApplication::setOverrideCursor(Qt::BusyCursor);
    const QStringList lines = PrefixedLines(Memo1->toPlainText());
    Memo1->setPlainText(lines.join(u'\n'));
    const QStringList entries = UrlsToAdd(lines, CheckBox1->isChecked());
    // Restored before the message box, which would otherwise run under the busy cursor.
    QGuiApplication::restoreOverrideCursor();
    // Only auto-detection can end in the warning; without it the lines are emitted whatever they
    // hold.
    if (entries.isEmpty() && CheckBox1->isChecked())
        QMessageBox::warning(this, FTranslate(u"Auto-detect URLs"_s), FTranslate(u"No URL found!"_s));
    else
        Q_EMIT urlsAdded(entries);
    close();
}
