// Prints the time and peak memory of the list operations on large input:
//   load      a 1,000,000-line list file appended to the list
//   paste     100,000 lines of clipboard text appended to the list
//   extract   URL extraction over 10 MB of text, and over a 1 MB line built to backtrack

#include "capture/tbrowserengine.h"
#include "ui/tappform.h"
#include "ui/tlistcommands.h"
#include "urllist/listfile.h"
#include "urllist/urlextraction.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QListWidget>
#include <QTemporaryDir>

#include <cstdio>
#include <sys/resource.h>

using namespace Qt::Literals::StringLiterals;

namespace {

double peakMiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// Stands in for the browser: the list operations never reach it.
class TNoEngine : public TBrowserEngine {
public:
    bool CreateBrowser(QWidget *) override { return false; }
    bool Initialized() const override { return false; }
    int BrowserId() const override { return 0; }
    void CloseAllBrowsers() override {}
    void LoadURL(const QString &) override {}
    void ExecuteJavaScript(const QString &) override {}
    void SetPdfPrintOptions(bool, bool) override {}
    void PrintToPDF(const QString &) override {}
    void AbandonPrint() override {}
    void SetUnattended(bool) override {}
    void CaptureScreenshot(const TScreenshotRequest &, TScreenshotCallback) override {}
    void MeasurePage(TSizeCallback) override {}
    void Evaluate(const QString &, TValueCallback) override {}
    QString SetCaptureOptions(const TCaptureOptions &) override { return {}; }
    void GetSource(TSourceCallback) override {}
    void SaveArchive(const QString &) override {}
};

} // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    QTemporaryDir dir;
    TFolders folders;
    folders.exeFile = QStringLiteral(GLINTPAGE_EXE);
    folders.exeFolder = dir.path();
    folders.appDataRoot = dir.filePath(u"config"_s);
    folders.desktop = dir.filePath(u"Desktop"_s);
    TNoEngine engine;
    TAppForm form(folders, &engine);
    const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : u"load"_s;
    QElapsedTimer clock;

    if (mode == u"load"_s) {
        const QString path = dir.filePath(u"list.txt"_s);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return 1;
        for (int i = 0; i < 1000000; ++i)
            file.write("https://www.example.com/articles/" + QByteArray::number(i) + "/index.html\r\n");
        file.close();
        clock.start();
        form.listCommands()->ListeYukle(path);
        std::printf("load: 1,000,000 lines (%.1f MB) in %.2f s; %d entries; peak memory %.0f MiB\n",
                    static_cast<double>(QFileInfo(path).size()) / 1e6,
                    static_cast<double>(clock.elapsed()) / 1000.0, form.ListBox1->count(), peakMiB());
    } else if (mode == u"paste"_s) {
        QString text;
        for (int i = 0; i < 100000; ++i)
            text += u"https://www.example.com/articles/%1/index.html\r\n"_s.arg(i);
        QGuiApplication::clipboard()->setText(text);
        clock.start();
        form.Paste1->trigger();
        std::printf("paste: 100,000 lines (%.1f MB) in %.3f s; %d entries; peak memory %.0f MiB\n",
                    static_cast<double>(text.size() * 2) / 1e6, static_cast<double>(clock.elapsed()) / 1000.0,
                    form.ListBox1->count(), peakMiB());
    } else {
        QString text;
        for (int i = 0; text.size() < 10 * 1000 * 1000; ++i)
            text +=
                u"Some prose around https://www.example.com/a/%1?x=y and example.org/b, then more words.\n"_s
                    .arg(i);
        clock.start();
        const QStringList found = UrlsToAdd(PrefixedLines(text), true);
        const double prose = static_cast<double>(clock.elapsed()) / 1000.0;
        // Many starts, each with a long run of near-domains that never ends in
        // a valid last part: the engine tries every split before it gives up.
        QString unit = u"https://"_s;
        while (unit.size() < 250)
            unit += u"aaaaaaaaa."_s;
        unit += u"aaaaaaaaa "_s;
        QString line;
        while (line.size() < 1000 * 1000)
            line += unit;
        clock.restart();
        QStringList none;
        URLfromString(line, none);
        const double backtracking = static_cast<double>(clock.elapsed()) / 1000.0;
        std::printf("extract: 10 MB of prose %.2f s (%.3f s per MB, %lld addresses); 1 MB backtracking line "
                    "%.2f s per MB\n",
                    prose, prose / 10, static_cast<long long>(found.size()), backtracking);
    }
    return 0;
}
