#include "raster/rasterhelper.h"

#include "encoders/imageencoders.h"
#include "raster/pageimagefile.h"
#include "raster/pdfrenderscope.h"

#include <QPdfDocument>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <poll.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

QByteArray RasterLine(const QList<QByteArray> &fields) {
    QByteArray line;
    for (const QByteArray &field : fields) {
        if (!line.isEmpty())
            line += ' ';
        // An empty field still takes its place.
        line += field.isEmpty() ? QByteArray("%") : field.toPercentEncoding();
    }
    return line + '\n';
}

QList<QByteArray> RasterFields(QByteArray line) {
    QList<QByteArray> fields;
    for (const QByteArray &field : line.trimmed().split(' '))
        fields.append(field == "%" ? QByteArray() : QByteArray::fromPercentEncoding(field));
    return fields;
}

namespace {

// The PDF library leaves transparent what the page does not paint. A page is
// white paper, so every pixel is laid on white, in place: most are untouched
// or opaque, and a second bitmap would cost a page's worth of memory and a
// pass more.
quint32 onWhite(quint32 p) {
    const quint32 alpha = p >> 24;
    const quint32 white = 255 * (255 - alpha) + 127;
    const quint32 red = (((p >> 16) & 0xFF) * alpha + white) / 255;
    const quint32 green = (((p >> 8) & 0xFF) * alpha + white) / 255;
    const quint32 blue = ((p & 0xFF) * alpha + white) / 255;
    return 0xFF000000u | (red << 16) | (green << 8) | blue;
}

#if defined(__SSE2__)
// onWhite for four pixels: each channel c becomes round((c * a + 255 * (255 -
// a)) / 255), in 16-bit lanes, the division as (t + 128 + ((t + 128) >> 8)) >> 8.
__m128i fourOnWhite(__m128i four) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i full = _mm_set1_epi16(255);
    const __m128i half = _mm_set1_epi16(128);
    const auto blend = [&](__m128i two) {
        const __m128i alpha = _mm_shufflehi_epi16(_mm_shufflelo_epi16(two, 0xFF), 0xFF);
        __m128i t =
            _mm_add_epi16(_mm_mullo_epi16(two, alpha), _mm_mullo_epi16(_mm_sub_epi16(full, alpha), full));
        t = _mm_add_epi16(t, half);
        return _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
    };
    const __m128i blended =
        _mm_packus_epi16(blend(_mm_unpacklo_epi8(four, zero)), blend(_mm_unpackhi_epi8(four, zero)));
    return _mm_or_si128(blended, _mm_set1_epi32(int(0xFF000000u)));
}
#endif

void layOnWhite(QImage &image) {
    const int width = image.width();
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<quint32 *>(image.scanLine(y));
        int x = 0;
#if defined(__SSE2__)
        // Four pixels at a time: all untouched or all opaque is the rule.
        const __m128i alphaMask = _mm_set1_epi32(int(0xFF000000u));
        for (; x + 4 <= width; x += 4) {
            auto *at = reinterpret_cast<__m128i *>(line + x);
            const __m128i four = _mm_loadu_si128(at);
            const __m128i alphas = _mm_and_si128(four, alphaMask);
            if (_mm_movemask_epi8(_mm_cmpeq_epi32(alphas, alphaMask)) == 0xFFFF)
                continue;
            if (_mm_movemask_epi8(_mm_cmpeq_epi32(alphas, _mm_setzero_si128())) == 0xFFFF)
                _mm_storeu_si128(at, _mm_set1_epi32(-1));
            else
                _mm_storeu_si128(at, fourOnWhite(four));
        }
#endif
        for (; x < width; ++x)
            line[x] = onWhite(line[x]);
    }
}

} // namespace

QImage RenderPdfPage(QPdfDocument &document, int index, const QSize &size) {
    QImage rendered;
    {
        const TPdfRenderScope keepPagesMemory;
        rendered = document.render(index, size);
    }
    if (rendered.isNull())
        return rendered;
    if (rendered.format() != QImage::Format_ARGB32)
        rendered.convertTo(QImage::Format_ARGB32);
    layOnWhite(rendered);
    rendered.reinterpretAsFormat(QImage::Format_RGB32);
    return rendered;
}

namespace {

// The helper's input: whole lines, read from the descriptor as they come.
class TLineReader {
public:
    explicit TLineReader(int fd) : FFd(fd) {}
    // Reads what is there (waiting for it when wait is true); false at the end.
    bool fill(bool wait) {
        pollfd p{FFd, POLLIN, 0};
        if (!wait && poll(&p, 1, 0) <= 0)
            return true;
        char chunk[8192];
        const ssize_t n = read(FFd, chunk, sizeof chunk);
        if (n <= 0)
            return false;
        FBuffer.append(chunk, qsizetype(n));
        return true;
    }
    bool takeLine(QByteArray &line) {
        const qsizetype end = FBuffer.indexOf('\n');
        if (end < 0)
            return false;
        line = FBuffer.left(end + 1);
        FBuffer.remove(0, end + 1);
        return true;
    }

private:
    int FFd;
    QByteArray FBuffer;
};

// The helper's encoding worker: one drawn page at a time is written on its
// thread while the next is drawn on the helper's own.
class TPageWriter {
public:
    using TReply = std::function<void(const QList<QByteArray> &)>;
    explicit TPageWriter(TReply reply) : FReply(std::move(reply)), FThread([this] { run(); }) {}
    // Writes what was handed over, then ends the thread.
    ~TPageWriter() {
        {
            const std::lock_guard<std::mutex> lock(FMutex);
            FEnding = true;
        }
        FChanged.notify_all();
        FThread.join();
    }

    // Hands a drawn page over, once the one before it is written.
    void write(QList<QByteArray> fields, QImage page) {
        std::unique_lock<std::mutex> lock(FMutex);
        FChanged.wait(lock, [this] { return !FHolding; });
        FFields = std::move(fields);
        FPage = std::move(page);
        FHolding = true;
        lock.unlock();
        FChanged.notify_all();
    }

private:
    void run() {
        std::unique_lock<std::mutex> lock(FMutex);
        for (;;) {
            FChanged.wait(lock, [this] { return FHolding || FEnding; });
            if (!FHolding)
                return;
            const QList<QByteArray> f = FFields;
            const QImage page = FPage;
            lock.unlock();
            const QString error = WritePageImage(page, QString::fromUtf8(f[2]), QString::fromUtf8(f[3]));
            if (error.isEmpty())
                FReply({"done", f[1]});
            else
                FReply({"fail", f[1], error.toUtf8()});
            lock.lock();
            FPage = {};
            FHolding = false;
            FChanged.notify_all();
        }
    }

    TReply FReply;
    std::mutex FMutex;
    std::condition_variable FChanged;
    QList<QByteArray> FFields;
    QImage FPage;
    bool FHolding = false;
    bool FEnding = false;
    std::thread FThread; // last: it starts once everything above is set up
};

} // namespace

int RunRasterHelper(int in, FILE *out) {
    QPdfDocument document;
    std::mutex replying;
    const auto reply = [out, &replying](const QList<QByteArray> &fields) {
        const std::lock_guard<std::mutex> lock(replying);
        std::fputs(RasterLine(fields).constData(), out);
        std::fflush(out);
    };
    TLineReader reader(in);
    std::deque<QList<QByteArray>> pages;
    bool open = true;
    quint64 cancels = 0;
    // Every message already sent is read before the next page is begun, so
    // a "cancel" overtakes the pages queued before it.
    const auto readMessages = [&](bool wait) {
        open = open && reader.fill(wait);
        QByteArray line;
        while (reader.takeLine(line)) {
            const QList<QByteArray> f = RasterFields(line);
            if (f.value(0) == "page" && f.size() == 6) {
                pages.push_back(f);
            } else if (f.value(0) == "cancel") {
                ++cancels;
                for (const QList<QByteArray> &page : pages)
                    reply({"cancelled", page[1]});
                pages.clear();
            } else if (f.value(0) == "open" && f.size() == 2) {
                if (document.load(QString::fromUtf8(f[1])) == QPdfDocument::Error::None)
                    reply({"opened", QByteArray::number(document.pageCount())});
                else
                    reply({"fail", "-1", "the document could not be opened"});
            } else if (f.value(0) == "close") {
                document.close();
            }
        }
    };
    TPageWriter writer(reply);
    // The end of the input is the end of the program: the pages it asked for
    // are nobody's any more.
    while (open) {
        readMessages(pages.empty());
        if (pages.empty())
            continue;
        const QList<QByteArray> f = pages.front();
        pages.pop_front();
        const int index = f[1].toInt();
        const quint64 cancelsBefore = cancels;
        QImage page = RenderPdfPage(document, index, QSize(f[4].toInt(), f[5].toInt()));
        // A stop that came while it was drawn drops it.
        readMessages(false);
        if (cancels != cancelsBefore)
            reply({"cancelled", f[1]});
        else if (page.isNull())
            reply({"fail", f[1], u"page %1 could not be drawn"_s.arg(index + 1).toUtf8()});
        else
            writer.write(f, std::move(page));
    }
    return 0;
}
