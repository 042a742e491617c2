#include "capture/pagelayout.h"

#include <QPageSize>

namespace {
// 0.4 in: Chromium's default margin, said as "1 cm" in its print dialog.
constexpr qreal kMarginPoints = 0.4 * 72;
} // namespace

QPageLayout DefaultPdfPageLayout(bool landscape) {
    return QPageLayout(
        QPageSize(QPageSize::Letter), landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
        QMarginsF(kMarginPoints, kMarginPoints, kMarginPoints, kMarginPoints), QPageLayout::Point);
}
