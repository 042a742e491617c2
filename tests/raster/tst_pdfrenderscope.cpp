// Rendering with the PDF library's discards turned into zero-fills gives the
// same pixels as the plain path, page for page, on documents of every kind,
// and the gate only acts where it is open.

#include "raster/pdfrenderscope.h"
#include "testfiles.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QTest>

#include <sys/mman.h>
#include <thread>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// The test table carries these as int, and samePixels casts them back before calling makePdf.
enum class TKind { Text, Images, Transparency, HugePage, Damaged };

// Writes a four-page document of the given kind to path. Every kind gets 40 lines of text per
// page, and the kind only adds to that or changes the page size. Returns false when painting
// cannot be finished or the file cannot be written back.
bool makePdf(const QString &path, TKind kind) {
    QPdfWriter writer(path);
    // At 72 dots per inch one painter unit is one point, so the last text line sits at 60 + 39 *
    // 16 = 684, within the 792 points of a Letter page.
    writer.setResolution(72);
    writer.setPageSize(kind == TKind::HugePage ? QPageSize(QSizeF(5000, 5000), QPageSize::Point)
                                               : QPageSize(QPageSize::Letter));
    QPainter p(&writer);
    for (int page = 0; page < 4; ++page) {
        // The writer starts with its first page open; a call for page 0 as well would give five
        // pages and fail the page count check.
        if (page > 0)
            writer.newPage();
        p.setFont(QFont(u"DejaVu Sans"_s, 10));
        for (int line = 0; line < 40; ++line)
            p.drawText(40, 60 + line * 16,
                       u"Page %1 line %2: pack my box with five dozen liquor jugs"_s.arg(page).arg(line));
        if (kind == TKind::Images || kind == TKind::HugePage) {
            QImage photo(300, 200, QImage::Format_RGB32);
            // The red channel shifts by 40 per page, so a picture from the wrong page would not
            // compare equal: pixel (10, 3) is (70, 15, 30) on page 0 and (110, 15, 30) on page 1.
            for (int y = 0; y < photo.height(); ++y)
                for (int x = 0; x < photo.width(); ++x)
                    photo.setPixel(x, y, qRgb((x * 7 + page * 40) % 256, (y * 5) % 256, (x * y) % 256));
            p.drawImage(QRect(100, 300, 400, 260), photo);
        }
        if (kind == TKind::Transparency) {
            QLinearGradient g(0, 0, 600, 0);
            g.setColorAt(0, QColor(255, 0, 0, 60));
            g.setColorAt(1, QColor(0, 0, 255, 200));
            p.fillRect(QRect(30, 100, 500, 400), g);
            p.setOpacity(0.4);
            p.fillRect(QRect(200, 50, 200, 600), QColor(0, 160, 0));
            // The painter keeps its opacity across pages, so without this the next page's text
            // would be drawn at 0.4.
            p.setOpacity(1);
        }
    }
    // The end of the PDF is written only when painting ends, so this must come before the file is
    // read back below.
    if (!p.end())
        return false;
    if (kind != TKind::Damaged)
        return true;
    // Cut off the cross-reference table and the end: the library must repair it.
    QByteArray bytes = readAll(path);
    bytes.truncate(bytes.lastIndexOf("xref"));
    return writeAll(path, bytes);
}

QList<QImage> renderAll(QPdfDocument &document, double scale, bool gated) {
    QList<QImage> pages;
    for (int i = 0; i < document.pageCount(); ++i) {
        const QSize size = (document.pagePointSize(i) * scale).toSize();
        if (gated) {
            // Lives for one render call only, so the gate closes again before the next page.
            const TPdfRenderScope scope;
            pages.append(document.render(i, size));
        } else {
            pages.append(document.render(i, size));
        }
    }
    return pages;
}

} // namespace

class TestPdfRenderScope : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void samePixels_data();
    void samePixels();
    void onlyPrivateAnonymousMemoryIsZeroFilled();
};

void TestPdfRenderScope::samePixels_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<double>("scale");
    QTest::newRow("text") << int(TKind::Text) << 1.0;
    QTest::newRow("images") << int(TKind::Images) << 1.0;
    QTest::newRow("transparency") << int(TKind::Transparency) << 1.0;
    // 5000 points at 0.3 gives 1500 by 1500 pixels; at full scale each page image would take about
    // 100 MB.
    QTest::newRow("huge page, drawn small") << int(TKind::HugePage) << 0.3;
    QTest::newRow("damaged") << int(TKind::Damaged) << 1.0;
}

void TestPdfRenderScope::samePixels() {
    QFETCH(int, kind);
    QFETCH(double, scale);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"doc.pdf"_s);
    QVERIFY(makePdf(path, TKind(kind)));
    QPdfDocument document;
    QCOMPARE(document.load(path), QPdfDocument::Error::None);
    QCOMPARE(document.pageCount(), 4);
    // The counter runs on across rows and tests, so only its growth from here means anything.
    const quint64 before = TPdfRenderScope::zeroFills();
    const QList<QImage> gated = renderAll(document, scale, true);
    // The gate was used: the library's discards became zero-fills.
    QVERIFY(TPdfRenderScope::zeroFills() > before);
    // The same open document is used for all three rounds, so a round can meet memory the earlier
    // ones left behind.
    const QList<QImage> plain = renderAll(document, scale, false);
    // Alternate once more, so neither path only ever sees fresh memory.
    const QList<QImage> gatedAgain = renderAll(document, scale, true);
    for (qsizetype i = 0; i < plain.size(); ++i) {
        // Two null images compare equal, so a failed render would otherwise pass as a match.
        QVERIFY(!plain[i].isNull());
        QVERIFY2(gated[i] == plain[i], qPrintable(u"page %1"_s.arg(i + 1)));
        QVERIFY2(gatedAgain[i] == plain[i], qPrintable(u"page %1"_s.arg(i + 1)));
    }
}

// Calls madvise directly on one page of each kind of mapping and tells a zero-fill from a real
// discard by the counter, since anonymous memory reads as zero after either.
void TestPdfRenderScope::onlyPrivateAnonymousMemoryIsZeroFilled() {
    const long pageSize = sysconf(_SC_PAGESIZE);
    auto *anonymous = static_cast<char *>(
        mmap(nullptr, size_t(pageSize), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    QVERIFY(anonymous != MAP_FAILED);
    // A private copy of a file: a real discard brings the file's bytes back,
    // which a zero-fill would not.
    QTemporaryDir dir;
    const QString path = dir.filePath(u"page.bin"_s);
    QVERIFY(writeAll(path, QByteArray(int(pageSize), 'F')));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    auto *fileBacked = static_cast<char *>(
        mmap(nullptr, size_t(pageSize), PROT_READ | PROT_WRITE, MAP_PRIVATE, file.handle(), 0));
    QVERIFY(fileBacked != MAP_FAILED);

    const quint64 before = TPdfRenderScope::zeroFills();
    {
        const TPdfRenderScope scope;
        // Both pages are dirtied first: untouched, they would already hold the values expected
        // after the discard.
        anonymous[0] = 'x';
        fileBacked[0] = 'x';
        QCOMPARE(madvise(anonymous, size_t(pageSize), MADV_DONTNEED), 0);
        QCOMPARE(madvise(fileBacked, size_t(pageSize), MADV_DONTNEED), 0);
        QCOMPARE(anonymous[0], '\0');
        QCOMPARE(fileBacked[0], 'F');
        // Two discards, one zero-fill: the file-backed page went through as a real discard and is
        // not counted.
        QCOMPARE(TPdfRenderScope::zeroFills(), before + 1);
        // Another thread is not inside the scope: its discard is a real one.
        anonymous[0] = 'y';
        // Joined at once, so the discard is complete before the byte and the counter are read.
        std::thread([&] { madvise(anonymous, size_t(pageSize), MADV_DONTNEED); }).join();
        QCOMPARE(anonymous[0], '\0');
        QCOMPARE(TPdfRenderScope::zeroFills(), before + 1);
    }
    // Outside the scope nothing is zero-filled by us.
    anonymous[0] = 'z';
    QCOMPARE(madvise(anonymous, size_t(pageSize), MADV_DONTNEED), 0);
    QCOMPARE(anonymous[0], '\0');
    QCOMPARE(TPdfRenderScope::zeroFills(), before + 1);
    munmap(anonymous, size_t(pageSize));
    munmap(fileBacked, size_t(pageSize));
}

QTEST_MAIN(TestPdfRenderScope)
#include "tst_pdfrenderscope.moc"
