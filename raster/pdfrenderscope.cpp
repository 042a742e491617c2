#include "raster/pdfrenderscope.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include <fcntl.h>

#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

struct TRange {
    quintptr begin;
    quintptr end;
};

thread_local int tDepth = 0;
thread_local quint64 tZeroFills = 0;
// The private anonymous writable mappings as last read from /proc/self/maps.
thread_local std::vector<TRange> tAnonymous;

// The whole of /proc/self/maps in one buffer, read with as few calls as the
// kernel allows: it is read again for every page.
const std::vector<char> &mapsText() {
    thread_local std::vector<char> text;
    // As large as the largest read so far, never empty: a read that once
    // failed must not leave nothing to read into.
    text.resize(std::max<size_t>(text.capacity(), 64 * 1024));
    size_t size = 0;
    const int fd = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        for (;;) {
            if (size == text.size())
                text.resize(text.size() * 2);
            const ssize_t n = read(fd, text.data() + size, text.size() - size);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            size += size_t(n);
        }
        close(fd);
    }
    text.resize(size);
    return text;
}

quintptr hexAt(const char *&at, const char *end) {
    quintptr value = 0;
    for (; at < end; ++at) {
        const char c = *at;
        const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (digit < 0)
            break;
        value = value * 16 + quintptr(digit);
    }
    return value;
}

const char *skipPast(const char *at, const char *end, char c) {
    while (at < end && *at != c)
        ++at;
    return at < end ? at + 1 : end;
}

// Lines of "begin-end perms offset device inode [path]".
void readMappings() {
    tAnonymous.clear();
    const std::vector<char> &text = mapsText();
    const char *at = text.data();
    const char *const end = at + text.size();
    while (at < end) {
        const char *const lineEnd = std::find(at, end, '\n');
        const quintptr begin = hexAt(at, lineEnd);
        at = skipPast(at, lineEnd, '-');
        const quintptr last = hexAt(at, lineEnd);
        at = skipPast(at, lineEnd, ' ');
        const bool privateWritable = lineEnd - at >= 4 && at[0] == 'r' && at[1] == 'w' && at[3] == 'p';
        at = skipPast(at, lineEnd, ' '); // the permissions
        at = skipPast(at, lineEnd, ' '); // the offset
        at = skipPast(at, lineEnd, ' '); // the device
        const bool noInode = at < lineEnd && *at == '0' && (at + 1 == lineEnd || at[1] == ' ');
        at = skipPast(at, lineEnd, ' ');
        while (at < lineEnd && *at == ' ')
            ++at;
        // No file behind it (inode 0, no path, or only a kernel label such as
        // "[heap]" or "[anon:...]"), private, readable and writable.
        const bool named = at < lineEnd && *at != '[';
        if (privateWritable && noInode && !named && last > begin)
            tAnonymous.push_back({begin, last});
        at = lineEnd < end ? lineEnd + 1 : end;
    }
}

bool inAnonymous(quintptr begin, quintptr end) {
    for (const TRange &r : tAnonymous) {
        if (begin >= r.begin && end <= r.end)
            return true;
    }
    return false;
}

bool privateAnonymous(void *addr, size_t length) {
    const auto begin = quintptr(addr);
    const quintptr end = begin + length;
    if (end < begin)
        return false;
    if (inAnonymous(begin, end))
        return true;
    // The allocator maps new memory as it goes: look again once.
    readMappings();
    return inAnonymous(begin, end);
}

} // namespace

TPdfRenderScope::TPdfRenderScope() {
    if (tDepth++ == 0)
        readMappings();
}

TPdfRenderScope::~TPdfRenderScope() {
    --tDepth;
}

quint64 TPdfRenderScope::zeroFills() {
    return tZeroFills;
}

// Takes the place of the C library's madvise for the whole process (the PDF
// library calls it through the dynamic linker, which finds the program's
// definition first).
extern "C" int madvise(void *addr, size_t length, int advice) {
    if (tDepth > 0 && advice == MADV_DONTNEED && length > 0 && privateAnonymous(addr, length)) {
        std::memset(addr, 0, length);
        ++tZeroFills;
        return 0;
    }
    return int(syscall(SYS_madvise, addr, length, advice));
}
