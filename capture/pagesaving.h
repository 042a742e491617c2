#pragma once

#include "capture/tbrowserengine.h"

#include <QByteArray>
#include <QString>

// How a loaded page is saved: the rules the window's run (TBatchSequencer)
// and the batch (TBatchRunner) share, so that both write the same file for
// the same page. Where the two differ, they differ by design; each class says
// how.

// A page that turns out to be a file: a served PDF is taken when the output
// has pages (a PDF, or page images drawn from it); any other file, and a PDF
// for an output that needs a page (a screenshot, the source, an archive), is
// refused.
TServedFile AnswerServedFile(const QString &mimeType, bool outputHasPages);

// The served file the engine kept, when it is a PDF: its bytes go to *bytes.
// The reason it cannot be taken, or empty.
QString ReadServedPdf(const QString &path, QByteArray *bytes);

// The page's source as the HTML output: UTF-8 with a byte-order mark, put at
// target whole, replacing what is there. The reason it could not, or empty.
QString WritePageSource(const QString &html, const QString &target);
