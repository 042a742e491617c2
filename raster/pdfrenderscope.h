#pragma once

#include <QtGlobal>

// QtPdf 6.4 opens and closes the PDFium page on every render, and PDFium's
// allocator then hands the page's memory back to the kernel
// (madvise MADV_DONTNEED) only to fault it in again for the next page: about
// 200 system calls and thousands of page faults a page, a third of the time
// a page takes. While a TPdfRenderScope lives on a thread, such a discard of
// private, anonymous, writable memory asked for on that thread is done as a
// zero-fill instead: the memory reads back as zero, as the allocator
// expects, without being given up and faulted in again. Every other call
// (other threads, other advice, file-backed or shared mappings) reaches the
// kernel unchanged, through the system call itself.
// It can go once QtPdf keeps a page open between renders.
class TPdfRenderScope {
public:
    TPdfRenderScope();
    ~TPdfRenderScope();
    TPdfRenderScope(const TPdfRenderScope &) = delete;
    TPdfRenderScope &operator=(const TPdfRenderScope &) = delete;

    // Discards done as zero-fills on this thread so far.
    static quint64 zeroFills();
};
