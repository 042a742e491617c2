#pragma once

#include "app/partfile.h"
#include "capture/tbrowserengine.h"
#include "capture/temppdf.h"
#include "raster/rasteriser.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>

class QPdfDocument;

// What a loaded page is saved as.
enum class TSaveKind { Pdf, PageImages, Screenshot, Source, Archive };

// How a finished file is put at its name: in place of a file there (the
// batch, which a resumed run relies on), or under the first free name like
// it, never replacing one (the window).
enum class TPlacing { Replace, Unique };

// One save of the page the engine shows.
struct TSaveRequest {
    TSaveKind kind = TSaveKind::Pdf;
    // The file wanted (not for page images); with Unique, the name it is like.
    QString target;
    TPlacing placing = TPlacing::Replace;
    // Page images: folder and stem their names are made of, and the format,
    // asked afresh at every page (the window's list may change meanwhile).
    QString imageStem;
    std::function<QString()> imageFormat;
    // Print All: every page of the PDF is printed before its image is made;
    // empty on success, else why not.
    std::function<QString(const QString &pdf, int page, int count)> printPage;
    // The PDF that page images (or a source printed first) are drawn from:
    // empty, a hidden file beside the output; else "temp.pdf" in this folder,
    // shared by the program's copies (TTempPdf), which stays where it is.
    QString intermediateFolder;
    // The window's source goes through a print first.
    bool printBeforeSource = false;
    bool landscape = false;
    bool printBackground = true;
    TScreenshotRequest shot;
    // A picture of the whole page: measured first, this wide, cut at kFullPageLimit.
    int fullPageWidth = 0;
    // A picture of the first element matching selector, with padding pixels around it.
    QString selector;
    int padding = 0;
};

// What went wrong in a save, for the caller to word: the step, the file it
// was for, and the reason (the engine's, the system's, the rasteriser's).
struct TSaveFailure {
    enum TStep {
        // No file could be made to write into (target: the folder).
        WorkFile,
        // The engine could not print, picture, archive or read the page.
        Engine,
        // The engine answered with an empty picture.
        EmptyPicture,
        // The finished file could not be put at its name.
        Place,
        // A page image could not be made.
        Raster,
        // No element matches the selector of the picture.
        NoElement,
    };
    TStep step = Engine;
    QString target;
    QString detail;
    // What the save was of, and the file it wanted (empty for page images).
    TSaveKind kind = TSaveKind::Pdf;
    QString wanted;
};

// Saves the page an engine shows in one format, for the window's run and the
// batch alike: prints, pictures, sources and archives are written to a hidden
// file and put at their names whole, a served PDF is kept as it is or drawn
// page by page, and nothing unfinished is ever left under a name that looks
// like a finished file. One save at a time; a save asked for while one is
// under way replaces it, whose late answers are then nobody's.
class TPageSaver : public QObject {
    Q_OBJECT
public:
    // The tallest picture of a whole page, in pixels.
    static constexpr int kFullPageLimit = 16384;

    explicit TPageSaver(QObject *parent = nullptr);
    // Waits for a page image being written.
    ~TPageSaver() override;

    // The engine the next save is of; what the one before had under way is forgotten.
    void useEngine(TBrowserEngine *engine);
    void save(const TSaveRequest &request);
    // The page is a PDF the address served: kept as it is, or drawn page by page.
    void saveServedPdf(const TSaveRequest &request, const QByteArray &pdf);
    // What the save under way, or the last one, makes.
    TSaveKind kind() const { return FRequest.kind; }
    // Gives the save under way up: an outstanding print is abandoned, the
    // page images stop after the one being written, unfinished files go;
    // nothing more is told of it.
    void cancel();
    // The engine is gone: what it was writing goes, nothing is asked of it.
    void dropUnfinished();
    // Stops page images after the one being written; cancelled follows.
    void stopImages();

    bool busy() const { return FStep != TStep::Idle; }
    bool printing() const { return FStep == TStep::Printing; }
    bool makingImages() const;
    // Calls done once no page image is being written (at once when none is).
    void afterPageWritten(std::function<void()> done);

Q_SIGNALS:
    // The files are in place (page images in page order); note: what the
    // files do not show that a reader should know, else empty.
    void saved(const QStringList &files, const QString &note);
    void failed(const TSaveFailure &failure);
    // The PDF the page images are drawn from cannot be opened: no image was
    // made (the window counts the entry saved, without its files).
    void unreadable(const QString &message, const QString &pdf);
    // Page images stopped by stopImages(); none of them is left.
    void cancelled();
    // Page images are being made: a long document takes long.
    void imagesStarted();

private:
    enum class TStep { Idle, Printing, Picturing, Reading, Archiving, Imaging };

    void begin(const TSaveRequest &request);
    // The file the print goes to, beside the target or the intermediate PDF; empty when none can be made.
    QString printTarget();
    void printed(bool ok, const QString &error);
    void archived(const QString &error);
    void picture(const TScreenshotRequest &shot, const QString &note);
    // Pictures the element of the request's selector.
    void pictureElement();
    void pictured(bool ok, const QByteArray &png, const QString &error, const QString &note);
    void readSource();
    void makeImages(const QString &pdf);
    void imagesMade(const TRasterResult &result);
    // Puts the part file, written whole, at the target.
    void placePart();
    void placeBytes(const QByteArray &bytes, const QString &note);
    void done(const QStringList &files, const QString &note = QString());
    void fail(TSaveFailure::TStep step, const QString &target, const QString &detail);
    // Lets the intermediate PDF go: "temp.pdf" stays, a numbered one goes, so that they do not pile up.
    void releaseIntermediate();
    void dropWork();

    QPointer<TBrowserEngine> FEngine;
    TSaveRequest FRequest;
    TStep FStep = TStep::Idle;
    // Counts saves: an answer for one given up or replaced is dropped.
    int FSerial = 0;
    TPartFile FPart;
    TTempPdf FTempPdf;
    QString FPrintPath;
    QString FNote;
    QPdfDocument *FDocument;
    TRasteriser *FRasteriser;
};
