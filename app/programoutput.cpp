#include "app/programoutput.h"

#include <QFile>

#include <fcntl.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace {

std::FILE *programStderr = nullptr;

} // namespace

std::FILE *ProgramStderr() {
    return programStderr ? programStderr : stderr;
}

void SayLine(const QString &text) {
    QString flat = text;
    flat.replace(u"\r\n"_s, u" "_s).replace(u'\r', u' ').replace(u'\n', u' ');
    std::FILE *out = ProgramStderr();
    std::fprintf(out, "glintpage: %s\n", flat.toUtf8().constData());
    std::fflush(out);
}

bool SendStandardErrorTo(const QString &logFile) {
    if (programStderr)
        return true;
    const int log =
        ::open(QFile::encodeName(logFile).constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (log < 0)
        return false;
    // The program's copy must not leak into the processes the engine starts.
    const int saved = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    std::FILE *out = saved >= 0 ? ::fdopen(saved, "w") : nullptr;
    if (!out) {
        if (saved >= 0)
            ::close(saved);
        ::close(log);
        return false;
    }
    // Unbuffered like stderr itself: a progress line without its line end shows at once.
    std::setvbuf(out, nullptr, _IONBF, 0);
    std::fflush(stderr);
    ::dup2(log, STDERR_FILENO);
    ::close(log);
    programStderr = out;
    return true;
}
