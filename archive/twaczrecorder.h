#pragma once

#include "archive/warcfile.h"
#include "capture/exchangerecorder.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>

#include <map>
#include <memory>

class QJsonObject;
class QTemporaryFile;

// A run's archive: what its pages sent and received, and the files it made of
// each entry, as WARC records, packaged at the end as a WACZ file (the WARC
// files, their index, the list of pages and a manifest of digests). While the
// run goes, the records are written to WARC files in a hidden folder beside
// the archive, a new one past fileLimit bytes; bodies go to the disk as they
// come, past a small size. Only finish() puts the archive at its name, whole.
class TWaczRecorder : public TExchangeRecorder {
public:
    static constexpr qint64 kDefaultBodyLimit = 100LL * 1000 * 1000;
    static constexpr qint64 kDefaultFileLimit = 1000LL * 1000 * 1000;

    // The archive names the program by the application's name and version.
    explicit TWaczRecorder(const QString &target, qint64 bodyLimit = kDefaultBodyLimit,
                           qint64 fileLimit = kDefaultFileLimit);
    ~TWaczRecorder() override;

    // Makes the folder the records go to; the reason when it cannot.
    QString start();
    // Packages what was recorded and puts it at the target; the reason when it
    // could not (nothing is then left under the target's name).
    QString finish();

    qint64 bodyLimit() const override { return FBodyLimit; }
    int open(const TExchange &exchange) override;
    void append(int handle, const QByteArray &bytes) override;
    void close(int handle, TBodyEnd end) override;
    void keepFile(const QString &uri, const QString &mimeType, const QString &path) override;
    void keepPage(const QString &url, const QString &title, const QDateTime &time) override;

    const QString &target() const { return FTarget; }

private:
    // An exchange whose body is still coming: in memory while small, then on the disk.
    struct TOpen {
        TExchange exchange;
        QByteArray memory;
        std::unique_ptr<QTemporaryFile> spill;
        qint64 size = 0;
        bool cut = false;
        QCryptographicHash payload{QCryptographicHash::Sha256};
    };
    // Where a record went in its file, and its block's digest ("sha256:...").
    struct TWritten {
        qint64 offset = 0;
        qint64 length = 0;
        QByteArray digest;
    };
    // Writes a record (without a target for an empty uri) with the block
    // start + the size bytes of rest, whose digest is the payload's too when
    // blockIsPayload.
    bool writeRecord(const QByteArray &type, const QString &uri, const QDateTime &time,
                     const QList<QByteArray> &fields, const QByteArray &start, QIODevice *rest, qint64 size,
                     bool blockIsPayload, TWritten *written);
    bool nextFile();
    void index(const QString &uri, const QDateTime &time, const QJsonObject &fields);
    bool fail(const QString &why);

    QString FTarget;
    QString FSoftware;
    qint64 FBodyLimit;
    qint64 FFileLimit;
    std::unique_ptr<QTemporaryDir> FFolder;
    std::unique_ptr<TWarcFile> FWarc;
    // The WARC files done, with what the package says of each.
    struct TDone {
        QString name;
        QString path;
        qint64 size = 0;
        quint32 crc = 0;
        QByteArray sha256;
    };
    QList<TDone> FDone;
    QByteArray FWarcinfoId;
    QFile FIndex;
    QFile FPages;
    std::map<int, std::unique_ptr<TOpen>> FOpen;
    int FNextHandle = 1;
    QString FFirstPage;
    QString FError;
    QDateTime FCreated;
};
