#include "dialogs/titlewidth.h"

#include <QApplication>
#include <QDialog>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QScreen>

namespace {

// Room for the window manager's icon, buttons and margins around the title.
constexpr int kDecorationWidth = 160;

} // namespace

void FitTitle(QDialog *dialog) {
    // Title bars often use a bold face of the desktop font.
    QFont font = QApplication::font();
    font.setBold(true);
    int width = QFontMetrics(font).horizontalAdvance(dialog->windowTitle()) + kDecorationWidth;
    if (const QScreen *screen = dialog->screen())
        width = qMin(width, screen->availableGeometry().width() * 4 / 5);
    // A message box sizes itself from its layout when shown, whatever its
    // minimum: the layout is given a row as wide as the title needs.
    if (qobject_cast<QMessageBox *>(dialog)) {
        if (auto *grid = qobject_cast<QGridLayout *>(dialog->layout())) {
            grid->addItem(new QSpacerItem(width - 2 * grid->contentsMargins().left(), 0, QSizePolicy::Fixed,
                                          QSizePolicy::Fixed),
                          grid->rowCount(), 0, 1, grid->columnCount());
            return;
        }
    }
    dialog->setMinimumWidth(qMax(dialog->minimumWidth(), width));
}
