/*
 * Keeps the ordered list of output format names and finds a name's place in it, ignoring case.
 */
#include "capture/outputformat.h"

using namespace Qt::Literals::StringLiterals;

const QStringList &OutputFormats() {
    static const QStringList formats = {u"PDF"_s, u"JPEG"_s, u"PNG"_s, u"TIFF"_s,
                                        u"GIF"_s, u"BMP"_s,  u"HTML"_s};
    return formats;
}

int OutputFormatIndex(const QString &uzanti) {
    QString name = uzanti.toUpper();
    // One leading dot is dropped: ".png" gives 2, ".jpg" gives -1.
    if (name.startsWith(u'.'))
        name.remove(0, 1);
    if (name.isEmpty())
        return -1;
    return static_cast<int>(OutputFormats().indexOf(name));
}
