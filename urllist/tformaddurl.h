#pragma once

#include <QDialog>
#include <QStringList>

#include <functional>

class QCheckBox;
class QPlainTextEdit;
class QPushButton;

// The Add URL List window: free text in, list entries out. Each use is a
// window of its own that deletes itself when closed and never blocks the
// main window.
class TFormAddUrl : public QDialog {
    Q_OBJECT
public:
    using TTranslate = std::function<QString(const QString &)>;

    TFormAddUrl(TTranslate translate, QWidget *parent = nullptr);

    QPlainTextEdit *Memo1 = nullptr;
    QCheckBox *CheckBox1 = nullptr;
    QPushButton *BitBtn1 = nullptr;
    QPushButton *BitBtn2 = nullptr;

Q_SIGNALS:
    // The entries to append to the URL list, in one block.
    void urlsAdded(const QStringList &entries);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void BitBtn1Click();

    TTranslate FTranslate;
};
