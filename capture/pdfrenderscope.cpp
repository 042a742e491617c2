#include "capture/pdfrenderscope.h"

#include <cstdio>
#include <cstring>
#include <vector>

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

void readMappings() {
    tAnonymous.clear();
    FILE *maps = std::fopen("/proc/self/maps", "re");
    if (!maps)
        return;
    char line[512];
    while (std::fgets(line, sizeof line, maps)) {
        unsigned long begin = 0;
        unsigned long end = 0;
        char perms[5] = {};
        unsigned long offset = 0;
        unsigned major = 0;
        unsigned minor = 0;
        unsigned long inode = 0;
        int consumed = 0;
        if (std::sscanf(line, "%lx-%lx %4s %lx %x:%x %lu %n", &begin, &end, perms, &offset, &major, &minor,
                        &inode, &consumed) < 7)
            continue;
        // No file behind it (inode 0, no path, or only a kernel label such as
        // "[heap]" or "[anon:...]"), private, readable and writable.
        const char *path = line + consumed;
        const bool named = path[0] != '\0' && path[0] != '\n' && path[0] != '[';
        if (inode == 0 && !named && perms[0] == 'r' && perms[1] == 'w' && perms[3] == 'p')
            tAnonymous.push_back({quintptr(begin), quintptr(end)});
    }
    std::fclose(maps);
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
