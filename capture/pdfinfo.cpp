/*
 * Sets title and creator in a PDF held in memory, using qpdf: the bytes are parsed, the trailer's
 * information dictionary is found or made, and the document is written to a new buffer. An
 * exception on the way leads to the input being returned.
 */
#include "capture/pdfinfo.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFWriter.hh>

#include <exception>
#include <string>

QByteArray WithPdfInfo(const QByteArray &pdf, const QString &title, const QString &creator, QString *error) {
    try {
        QPDF document;
        document.setSuppressWarnings(true);
        // qpdf reads from this memory without copying it, so pdf must outlive document.
        document.processMemoryFile("page.pdf", pdf.constData(), size_t(pdf.size()));
        QPDFObjectHandle trailer = document.getTrailer();
        QPDFObjectHandle info = trailer.getKey("/Info");
        // A missing entry reads as a null object and so gets a new dictionary too.
        if (!info.isDictionary()) {
            info = document.makeIndirectObject(QPDFObjectHandle::newDictionary());
            trailer.replaceKey("/Info", info);
        }
        // Text strings in PDFDocEncoding or UTF-16, whichever holds them.
        info.replaceKey("/Title", QPDFObjectHandle::newUnicodeString(title.toStdString()));
        info.replaceKey("/Creator", QPDFObjectHandle::newUnicodeString(creator.toStdString()));
        QPDFWriter writer(document);
        writer.setOutputMemory();
        // The objects as they were: no streams decoded or recompressed.
        writer.setStreamDataMode(qpdf_s_preserve);
        writer.write();
        const std::shared_ptr<Buffer> written = writer.getBufferSharedPointer();
        // Copies the bytes, as the writer's buffer goes with this scope.
        return QByteArray(reinterpret_cast<const char *>(written->getBuffer()),
                          qsizetype(written->getSize()));
    } catch (const std::exception &e) {
        if (error)
            *error = QString::fromUtf8(e.what());
        return pdf;
    }
}
