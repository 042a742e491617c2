// PDFs made for the purpose, rasterised into every image format, and the
// files read back by Qt and by a second, independent decoder.

#include "encoders/imageencoders.h"
#include "raster/pageimagefile.h"
#include "raster/rasterhelper.h"
#include "raster/rasteriser.h"
#include "testfiles.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfWriter>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <cstring>

using namespace Qt::Literals::StringLiterals;

namespace {

// A PDF whose pages have the given sizes in points, each filled with a colour.
// A one-page PDF with an exact, fractional media box, written by hand since
// Qt's writer rounds page sizes to whole points.
QByteArray fractionalPagePdf(const QByteArray &width, const QByteArray &height) {
    QByteArray pdf = "%PDF-1.4\n";
    QList<qsizetype> offsets;
    const QByteArray objects[] = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + width + " " + height + "] >>",
    };
    for (int i = 0; i < 3; ++i) {
        offsets.append(pdf.size());
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const qsizetype xref = pdf.size();
    pdf += "xref\n0 4\n0000000000 65535 f \n";
    for (qsizetype offset : offsets)
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size 4 /Root 1 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

// The second process the rasteriser works with: none, unless the test runs
// in its two-process form.
QString helper() {
    return qEnvironmentVariable("GLINTPAGE_TEST_RASTER_HELPER");
}

// Runs the rasteriser over the PDF to the end, as the batch run does.
TRasterResult rasterise(const QString &pdf, const QString &outputroot, const QString &format,
                        const std::function<void(TRasteriser &)> &afterStart = {}) {
    QPdfDocument document;
    TRasteriser rasteriser(&document, nullptr, helper());
    QSignalSpy done(&rasteriser, &TRasteriser::finished);
    rasteriser.start(pdf, outputroot, [format] { return format; });
    if (afterStart)
        afterStart(rasteriser);
    if (done.isEmpty() && !done.wait(60000))
        return {TRasterResult::PageFailed, u"<no end>"_s, {}};
    return done.first().first().value<TRasterResult>();
}

// The files in a folder, hidden ones included.
QStringList filesIn(const QString &folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden);
}

// The names of the files a result says it wrote, sorted like a listing.
QStringList namesOf(const TRasterResult &result) {
    QStringList names;
    for (const QString &file : result.files)
        names.append(QFileInfo(file).fileName());
    names.sort();
    return names;
}

} // namespace

class TestRasteriser : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void everyPageInEveryFormat_data();
    void everyPageInEveryFormat();
    void pixelSizeIsTruncatedPoints();
    void pageIsLaidOnWhite();
    void unopenablePdfs_data();
    void unopenablePdfs();
    void unwritableDestinationStops();
    void fileSizeLimitGivesTheSystemsReason();
    void cancelStopsWithinOnePage();
    void deadSecondProcessFailsTheDocument();
    void secondProcessEndsWithoutItsParentOrInput();
};

void TestRasteriser::everyPageInEveryFormat_data() {
    QTest::addColumn<QString>("format");
    QTest::addColumn<QByteArray>("magick");
    QTest::newRow("JPEG") << u"JPEG"_s << QByteArray("JPEG");
    QTest::newRow("PNG") << u"PNG"_s << QByteArray("PNG");
    QTest::newRow("TIFF") << u"TIFF"_s << QByteArray("TIFF");
    QTest::newRow("GIF") << u"GIF"_s << QByteArray("GIF");
    QTest::newRow("BMP") << u"BMP"_s << QByteArray("BMP3");
}

void TestRasteriser::everyPageInEveryFormat() {
    QFETCH(QString, format);
    QFETCH(QByteArray, magick);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(u"temp.pdf"_s);
    QVERIFY(MakePdf(pdf, {QSizeF(612, 792), QSizeF(612, 792), QSizeF(792, 612)}));
    const TRasterResult result = rasterise(pdf, dir.filePath(u"News"_s), format);
    QCOMPARE(result.status, TRasterResult::Ok);
    const QString extension = ImageExtension(format);
    // The result names the files as they are on disk (".jpg", not ".jpeg").
    QCOMPARE(namesOf(result), (QStringList{u"News-000001"_s + extension, u"News-000002"_s + extension,
                                           u"News-000003"_s + extension}));
    const QString identify = QStandardPaths::findExecutable(u"identify"_s);
    for (int page = 1; page <= 3; ++page) {
        const QString path = dir.filePath(u"News-%1%2"_s.arg(page, 6, 10, QChar(u'0')).arg(extension));
        QImageReader reader(path);
        const QImage image = reader.read();
        QVERIFY2(!image.isNull(), qPrintable(path + u": "_s + reader.errorString()));
        QCOMPARE(image.size(), page == 3 ? QSize(792, 612) : QSize(612, 792));
        // Blue in the top-left quarter, white elsewhere, within the encoders' loss.
        const QColor blue = image.pixelColor(10, 10);
        const QColor white = image.pixelColor(image.width() - 10, image.height() - 10);
        QVERIFY2(blue.blue() > 200 && blue.red() < 60, qPrintable(blue.name()));
        QVERIFY2(white.red() > 230 && white.green() > 230 && white.blue() > 230, qPrintable(white.name()));
        // One pixel per point: 72 dots per inch in every format that can say so.
        if (format != u"GIF"_s) {
            QCOMPARE(qRound(image.dotsPerMeterX() * 0.0254), 72);
            QCOMPARE(qRound(image.dotsPerMeterY() * 0.0254), 72);
        }
        if (format == u"TIFF"_s) {
            // LZW (5) with the horizontal predictor (2), read from the first directory.
            const QByteArray tiff = readAll(path);
            QVERIFY(tiff.startsWith("II*"));
            const auto ifd = qFromLittleEndian<quint32>(tiff.constData() + 4);
            const auto entries = qFromLittleEndian<quint16>(tiff.constData() + ifd);
            QMap<quint16, quint16> tags;
            for (quint16 i = 0; i < entries; ++i) {
                const char *entry = tiff.constData() + ifd + 2 + 12 * i;
                tags.insert(qFromLittleEndian<quint16>(entry), qFromLittleEndian<quint16>(entry + 8));
            }
            QCOMPARE(tags.value(259), quint16(5));
            QCOMPARE(tags.value(317), quint16(2));
        }
        if (format == u"BMP"_s) {
            QFile bmp(path);
            QVERIFY(bmp.open(QIODevice::ReadOnly));
            const QByteArray header = bmp.read(54);
            QCOMPARE(qFromLittleEndian<quint16>(header.constData() + 28), quint16(32));
            QCOMPARE(bmp.size(), 54 + qint64(image.width()) * image.height() * 4);
            // The bottom row first: its left end is white paper, opaque.
            QCOMPARE(bmp.read(4), QByteArray(4, char(0xFF)));
            // The top row last: its left end is the blue quarter.
            QVERIFY(bmp.seek(54 + qint64(image.width()) * (image.height() - 1) * 4));
            QCOMPARE(bmp.read(4).toHex(), QByteArray("ff0000ff"));
        }
        if (!identify.isEmpty()) {
            QProcess second;
            second.start(identify, {u"-format"_s, u"%m %w %h"_s, path});
            QVERIFY(second.waitForFinished(30000));
            QCOMPARE(second.readAllStandardOutput(),
                     magick + (page == 3 ? QByteArray(" 792 612") : QByteArray(" 612 792")));
            if (format == u"JPEG"_s) {
                second.start(identify, {u"-format"_s, u"%Q %[interlace]"_s, path});
                QVERIFY(second.waitForFinished(30000));
                QCOMPARE(second.readAllStandardOutput(), QByteArray("90 None"));
            }
            if (format == u"TIFF"_s) {
                second.start(identify, {u"-format"_s, u"%C"_s, path});
                QVERIFY(second.waitForFinished(30000));
                QCOMPARE(second.readAllStandardOutput(), QByteArray("LZW"));
            }
        }
    }
    QVERIFY(!QFile::exists(dir.filePath(u"News-000004"_s) + extension));
    QCOMPARE(filesIn(dir.path()).size(), 4);
}

void TestRasteriser::pixelSizeIsTruncatedPoints() {
    QTemporaryDir dir;
    const QString pdf = dir.filePath(u"a4.pdf"_s);
    QVERIFY(writeAll(pdf, fractionalPagePdf("595.3", "841.9")));
    QCOMPARE(rasterise(pdf, dir.filePath(u"a"_s), u"PNG"_s).status, TRasterResult::Ok);
    QCOMPARE(QImage(dir.filePath(u"a-000001.png"_s)).size(), QSize(595, 841));
}

// What the page leaves unpainted is white paper, and translucent paint is
// seen over it: half-opaque red is pink, not dark red or black. The page is
// 202 pixels wide, so that the last two pixels of a row (past the last group
// of four) are laid on white too.
void TestRasteriser::pageIsLaidOnWhite() {
    QTemporaryDir dir;
    const QString pdf = dir.filePath(u"translucent.pdf"_s);
    {
        QPdfWriter writer(pdf);
        writer.setResolution(72);
        writer.setPageMargins(QMarginsF());
        writer.setPageSize(QPageSize(QSizeF(202, 100), QPageSize::Point));
        QPainter painter(&writer);
        painter.fillRect(QRect(0, 0, 50, 100), QColor(255, 0, 0, 128));
        painter.fillRect(QRect(50, 0, 50, 100), QColor(0, 0, 0));
        painter.fillRect(QRect(150, 0, 52, 100), QColor(0, 0, 255, 128));
        QVERIFY(painter.end());
    }
    QCOMPARE(rasterise(pdf, dir.filePath(u"t"_s), u"BMP"_s).status, TRasterResult::Ok);
    const QImage image(dir.filePath(u"t-000001.bmp"_s));
    QCOMPARE(image.size(), QSize(202, 100));
    const QColor pink = image.pixelColor(25, 50);
    QCOMPARE(pink.red(), 255);
    QVERIFY2(qAbs(pink.green() - 127) <= 2 && qAbs(pink.blue() - 127) <= 2, qPrintable(pink.name()));
    QCOMPARE(image.pixelColor(75, 50), QColor(0, 0, 0));
    QCOMPARE(image.pixelColor(125, 50), QColor(255, 255, 255));
    for (const int x : {175, 201}) {
        const QColor lightBlue = image.pixelColor(x, 50);
        QCOMPARE(lightBlue.blue(), 255);
        QVERIFY2(qAbs(lightBlue.red() - 127) <= 2 && qAbs(lightBlue.green() - 127) <= 2,
                 qPrintable(u"%1 at %2"_s.arg(lightBlue.name()).arg(x)));
    }
}

void TestRasteriser::unopenablePdfs_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("exists");
    QTest::newRow("missing") << QByteArray() << false;
    QTest::newRow("empty") << QByteArray() << true;
    QTest::newRow("not a PDF") << QByteArray("<html>not a pdf</html>") << true;
    QTest::newRow("truncated") << QByteArray("%PDF-1.4\n1 0 obj\n<< /Type /Catalog") << true;
}

void TestRasteriser::unopenablePdfs() {
    QFETCH(QByteArray, content);
    QFETCH(bool, exists);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(u"temp.pdf"_s);
    if (exists)
        QVERIFY(writeAll(pdf, content));
    const TRasterResult result = rasterise(pdf, dir.filePath(u"x"_s), u"PNG"_s);
    QCOMPARE(result.status, TRasterResult::OpenFailed);
    QVERIFY(!result.message.isEmpty());
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), exists ? 1 : 0);
}

void TestRasteriser::unwritableDestinationStops() {
    QTemporaryDir dir;
    const QString pdf = dir.filePath(u"temp.pdf"_s);
    QVERIFY(MakePdf(pdf, {QSizeF(100, 100), QSizeF(100, 100)}));
    QPdfDocument document;
    TRasteriser rasteriser(&document, nullptr, helper());
    QSignalSpy done(&rasteriser, &TRasteriser::finished);
    rasteriser.start(pdf, dir.filePath(u"gone/x"_s), [] { return u"JPEG"_s; });
    QVERIFY(done.wait());
    const auto result = done.takeFirst().first().value<TRasterResult>();
    QCOMPARE(result.status, TRasterResult::PageFailed);
    QCOMPARE(result.files, QStringList());
    QVERIFY2(result.message.contains(u"gone"_s), qPrintable(result.message));
    // The PDF was let go: it can be replaced and opened again.
    QVERIFY(MakePdf(pdf, {QSizeF(50, 50)}));
    rasteriser.start(pdf, dir.filePath(u"y"_s), [] { return u"GIF"_s; });
    QVERIFY(done.wait());
    QCOMPARE(done.takeFirst().first().value<TRasterResult>().status, TRasterResult::Ok);
}

void TestRasteriser::fileSizeLimitGivesTheSystemsReason() {
    QTemporaryDir dir;
    const QString pdf = dir.filePath(u"temp.pdf"_s);
    QVERIFY(MakePdf(pdf, {QSizeF(600, 800)}));
    // A file-size limit makes the write stop part-way, as a full disk does,
    // and the system names the reason.
    TRasterResult result;
    {
        const TFileSizeLimit limit(4096);
        result = rasterise(pdf, dir.filePath(u"page"_s), u"BMP"_s);
    }
    QCOMPARE(result.status, TRasterResult::PageFailed);
    QVERIFY2(result.message.endsWith(QString::fromLocal8Bit(std::strerror(EFBIG))),
             qPrintable(result.message));
    // Nothing is left: neither a short page nor its part file.
    QCOMPARE(filesIn(dir.path()), QStringList{u"temp.pdf"_s});
}

void TestRasteriser::cancelStopsWithinOnePage() {
    QTemporaryDir dir;
    const QString pdf = dir.filePath(u"temp.pdf"_s);
    QVERIFY(MakePdf(pdf, QList<QSizeF>(40, QSizeF(612, 792))));
    const TRasterResult result = rasterise(pdf, dir.filePath(u"p"_s), u"PNG"_s, [](TRasteriser &r) {
        // Cancelled once the first page has been drawn and handed to the writer.
        QTimer::singleShot(0, &r, [&r] { r.cancel(); });
    });
    QCOMPARE(result.status, TRasterResult::Cancelled);
    // A stopped document takes back what it wrote: no page stands as if the document were whole.
    QCOMPARE(result.files, QStringList());
    QCOMPARE(filesIn(dir.path()), QStringList{u"temp.pdf"_s});

    // Stopped in the middle, with the second process busy and pages waiting
    // there: no page after the one being begun is asked for, and none of the
    // pages written is left, nor a part file.
    QTemporaryDir middle;
    QPdfDocument document;
    TRasteriser rasteriser(&document, nullptr, helper());
    QSignalSpy done(&rasteriser, &TRasteriser::finished);
    int asked = 0;
    rasteriser.start(pdf, middle.filePath(u"m"_s), [&] {
        if (++asked == 12)
            rasteriser.cancel();
        return u"PNG"_s;
    });
    QVERIFY(done.wait(60000));
    const auto stopped = done.first().first().value<TRasterResult>();
    QCOMPARE(stopped.status, TRasterResult::Cancelled);
    QCOMPARE(asked, 12);
    QCOMPARE(stopped.files, QStringList());
    QCOMPARE(filesIn(middle.path()), QStringList());
}

void TestRasteriser::deadSecondProcessFailsTheDocument() {
    if (helper().isEmpty())
        QSKIP("runs in the two-process form of this test");
    QTemporaryDir dir;
    const QString pdf = dir.filePath(u"temp.pdf"_s);
    // Large pages, so that the document is far from done when the process dies.
    QVERIFY(MakePdf(pdf, QList<QSizeF>(60, QSizeF(3000, 3000))));
    const QString root = dir.filePath(u"p"_s);
    const TRasterResult result = rasterise(pdf, root, u"PNG"_s, [&](TRasteriser &) {
        // Once a few pages are on disk, the second process is killed.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(root + u"-000004.png"_s), 30000);
        QProcess::execute(u"pkill"_s,
                          {u"-KILL"_s, u"-P"_s, QString::number(QCoreApplication::applicationPid()), u"-f"_s,
                           u"glintpage-raster"_s});
    });
    QCOMPARE(result.status, TRasterResult::PageFailed);
    QVERIFY2(result.message.contains(u"second rendering process ended unexpectedly"_s),
             qPrintable(result.message));
    // The pages written before it died are taken back with the document.
    QCOMPARE(result.files, QStringList());
    QCOMPARE(filesIn(dir.path()).filter(u".png"_s), QStringList());
}

// The second process outlives nobody: started for a parent that is gone, it
// ends at once; its input ended, it drops the pages still asked for.
void TestRasteriser::secondProcessEndsWithoutItsParentOrInput() {
    if (helper().isEmpty())
        QSKIP("runs in the two-process form of this test");
    QCOMPARE(QProcess::execute(helper(), {u"1"_s}), 1);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(u"temp.pdf"_s);
    QVERIFY(MakePdf(pdf, QList<QSizeF>(8, QSizeF(3000, 3000))));
    QProcess process;
    process.start(helper(), {QString::number(QCoreApplication::applicationPid())});
    QVERIFY(process.waitForStarted());
    process.write(RasterLine({"open", pdf.toUtf8()}));
    for (int i = 0; i < 8; ++i)
        process.write(RasterLine({"page", QByteArray::number(i), "PNG",
                                  dir.filePath(u"p-%1.png"_s.arg(i)).toUtf8(), "3000", "3000"}));
    process.closeWriteChannel();
    QVERIFY(process.waitForFinished(60000));
    QCOMPARE(process.exitCode(), 0);
    QVERIFY2(QDir(dir.path()).entryList({u"p-*.png"_s}, QDir::Files).size() < 8,
             qPrintable(QDir(dir.path()).entryList(QDir::Files).join(u' ')));
}

QTEST_MAIN(TestRasteriser)
#include "tst_rasteriser.moc"
