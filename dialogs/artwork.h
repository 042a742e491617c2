#pragma once

#include <QPixmap>
#include <QSize>

// The pictures of the auxiliary windows, drawn at the size and density asked
// for, so they stay sharp on every screen.

// The maker's logo: the maker's name with a glint, on transparent ground.
QPixmap MakerLogo(const QSize &size, qreal devicePixelRatio);
// The picture behind the About window's information panel.
QPixmap HiddenPicture(const QSize &size, qreal devicePixelRatio);
// A small arrow pointing down, for a button that opens a menu.
QPixmap ArrowPicture(int side, qreal devicePixelRatio);
// A cross, for a close button.
QPixmap ClosePicture(int side, qreal devicePixelRatio);
// A smiling and a frowning face, for the feedback choices.
QPixmap FacePicture(int side, qreal devicePixelRatio, bool smiling);
// A paper aeroplane, for the feedback's Send button.
QPixmap SendPicture(int side, qreal devicePixelRatio);
