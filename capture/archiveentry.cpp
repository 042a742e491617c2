/*
 * Gives each file saved for an entry a urn name by its kind and hands it to the recorder, then
 * adds the entry's page.
 */
#include "capture/archiveentry.h"

#include "capture/exchangerecorder.h"

#include <QMimeDatabase>

using namespace Qt::Literals::StringLiterals;

QString ArchivedName(TSaveKind kind, const QString &address, int page) {
    switch (kind) {
    case TSaveKind::Pdf:
        return u"urn:pdf:"_s + address;
    case TSaveKind::Screenshot:
        return u"urn:view:"_s + address;
    case TSaveKind::Source:
        return u"urn:html:"_s + address;
    case TSaveKind::Archive:
        return u"urn:mhtml:"_s + address;
    case TSaveKind::PageImages:
        break;
    }
    // The address goes in last: a percent escape in it, such as %1F, would otherwise be taken for
    // a marker by the next arg.
    return u"urn:image:%1:%2"_s.arg(page).arg(address);
}

void KeepInArchive(TExchangeRecorder *recorder, TSaveKind kind, const QString &address, const QString &title,
                   const QDateTime &loaded, const QStringList &files) {
    if (!recorder)
        return;
    const QMimeDatabase types;
    // Page numbers count from 1, the index from 0.
    for (qsizetype i = 0; i < files.size(); ++i)
        recorder->keepFile(ArchivedName(kind, address, int(i) + 1),
                           types.mimeTypeForFile(files.at(i), QMimeDatabase::MatchExtension).name(),
                           files.at(i));
    recorder->keepPage(address, title, loaded);
}
