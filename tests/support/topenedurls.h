#pragma once

#include <QList>
#include <QObject>
#include <QUrl>

// While it lives, the addresses the program hands to the desktop (https and
// local files) are recorded here instead of being opened.
class TOpenedUrls : public QObject {
    Q_OBJECT
public:
    TOpenedUrls();
    ~TOpenedUrls() override;
    QList<QUrl> urls;

public Q_SLOTS:
    void open(const QUrl &url);
};
