#pragma once

#include "capture/tpagesaver.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

class TExchangeRecorder;

// The name an entry's file of that kind is kept under in an archive, beside
// what its address served: "urn:pdf:ADDRESS", "urn:view:ADDRESS" (a picture),
// "urn:html:ADDRESS", "urn:mhtml:ADDRESS", "urn:image:N:ADDRESS" (the N-th
// page image, from 1).
QString ArchivedName(TSaveKind kind, const QString &address, int page = 1);

// The files a save made of an entry, and the entry among the archive's
// pages; nothing without a recorder.
void KeepInArchive(TExchangeRecorder *recorder, TSaveKind kind, const QString &address, const QString &title,
                   const QDateTime &loaded, const QStringList &files);
