#pragma once

#include <QFileDialog>
#include <QObject>
#include <QStringList>

#include <functional>

class QListWidget;
class QUrl;
class QWidget;
class TBrowserEngine;

// The URL list's commands: load and save, add HTML files, the Add URL List
// window, browse, the clipboard commands, delete, and files dropped on the
// window. Keys pressed in the list reach the same commands as the menu.
class TListCommands : public QObject {
    Q_OBJECT
public:
    TListCommands(QListWidget *ListBox1, TBrowserEngine *engine,
                  std::function<QString(const QString &)> translate, QWidget *window);

    // Appends every line of a list file; the list is unchanged when it cannot be read.
    void ListeYukle(const QString &dosyaadi);
    // Appends entries to the end of the list as one update.
    void AppendEntries(const QStringList &entries);
    QStringList entries() const;
    // The list cleared, then the entries added.
    void ReplaceEntries(const QStringList &entries);
    void ButtonLoadClick();
    void ButtonSaveClick();
    void AddHtmlFilesClick();
    void AddUrlListClick();
    void BrowseUrl();
    void CutEntries();
    void CopyEntries();
    void PasteEntries();
    void DeleteEntries();
    // Files dropped on the window: each read in turn until one fails.
    void DropFiles(const QList<QUrl> &urls);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void openFileDialog(const QString &name, const QString &filter, const QString &suffix,
                        QFileDialog::FileMode mode, QFileDialog::AcceptMode accept,
                        std::function<void(const QStringList &)> chosen);

    QListWidget *ListBox1;
    TBrowserEngine *FEngine;
    std::function<QString(const QString &)> FTranslate;
    QWidget *FWindow;
};
