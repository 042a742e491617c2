#include "raster/pageimagefile.h"

#include "app/partfile.h"
#include "encoders/imageencoders.h"

#include <QFileInfo>

using namespace Qt::Literals::StringLiterals;

QString WritePageImage(const QImage &image, const QString &format, const QString &path) {
    // Unlike the settings file, page images are not flushed to the disk one by
    // one: a run writes hundreds of them and the flushes would cost more than
    // the pages.
    TPartFile file;
    if (!file.create(QFileInfo(path).absolutePath()))
        return u"%1: %2"_s.arg(path, file.error());
    bool written = true;
    const QString error = EncodePageImage(
        image, format, [&file, &written](const QByteArray &bytes) { return written = file.write(bytes); });
    if (!written || (error.isEmpty() && !file.commitReplacing(path, false)))
        return u"%1: %2"_s.arg(path, file.error());
    return error;
}
