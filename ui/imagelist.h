#pragma once

#include <QIcon>

// The window's one list of named images; code refers to them by these fixed indices.
enum TImageIndex : int {
    ImageExit = 0,
    ImageHelp = 1,
    ImageFeedback = 3,
    ImageAbout = 5,
    ImageFloppy48 = 45,
    ImageFolder48 = 46,
    ImageSignRight = 47,
    ImagePrinter = 49,
    ImageStop = 52,
    ImageStopGray = 53,
    ImageCut = 60,
    ImageCopy = 61,
    ImagePaste = 62,
    ImageDelete = 63,
};

// The image at an index, drawn as vector shapes so that it is sharp at any
// screen density; an index without an image gives a null icon.
QIcon AppImage(int index);

// The desktop theme's icon of that name where the theme has one, else ours
// at the index: a desktop without an icon theme still shows every icon.
QIcon ThemedAppImage(const QString &themeName, int fallback);

// The program's own icon, for its windows and the task switcher.
QIcon ApplicationIcon();
