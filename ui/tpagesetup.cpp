/*
 * Keeps the page and capture settings as text in the settings store and turns them into capture
 * options on request. The two dialogs and the dark mode item write to the store, and
 * captureOptions() reads it afresh at each call, so a change counts from the next call on. No copy
 * of the values is held here, and the page setup dialog is filled partly from those same checked
 * options.
 */
#include "ui/tpagesetup.h"

#include "ui/tpagesetupdialog.h"
#include "ui/tsettingsbinding.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QInputDialog>
#include <QSpinBox>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kPaper = u"PaperSize"_s;
const QString kMargins = u"MarginsMm"_s;
const QString kScale = u"PrintScale"_s;
const QString kHeaderFooter = u"HeaderFooter"_s;
const QString kWaitFor = u"WaitFor"_s;
const QString kDarkMode = u"CaptureDarkMode"_s;

// The header names the page, the footer numbers it.
const QString kHeader = u"<div style=\"font-size:9px;width:100%;text-align:center\"><span class=\"title\">"
                        u"</span></div>"_s;
const QString kFooter =
    u"<div style=\"font-size:9px;width:100%;text-align:center\"><span class=\"pageNumber\">"
    u"</span> / <span class=\"totalPages\"></span></div>"_s;

} // namespace

TPageSetup::TPageSetup(TSettingsBinding *settings, const TPageSetupControls &controls, QObject *parent)
    : QObject(parent), FSettings(settings), FControls(controls) {
    // Set before toggled is connected, so restoring the stored state does not write it back.
    FControls.CaptureDarkMode1->setChecked(FSettings->read(kDarkMode, u"OFF"_s) == u"ON"_s);
    connect(FControls.CaptureDarkMode1, &QAction::toggled, this,
            [this](bool on) { FSettings->write(kDarkMode, on ? u"ON"_s : u"OFF"_s); });
    connect(FControls.PageSetup1, &QAction::triggered, this, &TPageSetup::PageSetup1Click);
    connect(FControls.WaitFor1, &QAction::triggered, this, &TPageSetup::WaitFor1Click);
}

TCaptureOptions TPageSetup::captureOptions() const {
    TCaptureOptions options;
    // A stored value that is none leaves the default, as every setting does.
    TakeCaptureOption(u"paper"_s, FSettings->read(kPaper, u"letter"_s), &options);
    bool ok = false;
    const double margins = FSettings->read(kMargins, QString()).toDouble(&ok);
    // Text that is no number, or lies outside 0 to 50 mm, leaves the default margins. The option
    // is in inches: 12.7 mm on each side becomes 0.5.
    if (ok && margins >= 0 && margins <= 50)
        options.margins = QMarginsF(margins, margins, margins, margins) / 25.4;
    const int scale = FSettings->read(kScale, u"100"_s).toInt(&ok);
    // Stored as a whole percentage, used as a factor: 150 becomes 1.5, while 250 is ignored and
    // the default stays.
    if (ok && scale >= 10 && scale <= 200)
        options.scale = scale / 100.0;
    if (FSettings->read(kHeaderFooter, u"OFF"_s) == u"ON"_s) {
        options.headerHtml = kHeader;
        options.footerHtml = kFooter;
    }
    options.waitForSelector = FSettings->read(kWaitFor, QString());
    if (FSettings->read(kDarkMode, u"OFF"_s) == u"ON"_s)
        options.colorScheme = u"dark"_s;
    return options;
}

void TPageSetup::PageSetup1Click() {
    // A second click brings the open dialog forward, keeping what the user has entered so far.
    if (FDialog)
        return FDialog->raise();
    FDialog = new TPageSetupDialog(FControls.window);
    FDialog->setAttribute(Qt::WA_DeleteOnClose);
    const TCaptureOptions now = captureOptions();
    // A paper's position here is its combo box index, for reading and for writing, so the order
    // must match the dialog's rows. Being static, the list can be used in the lambda after this
    // method returns.
    static const QStringList papers{u"letter"_s, u"legal"_s, u"a3"_s, u"a4"_s, u"a5"_s};
    // An unknown stored paper gives -1 from indexOf, which qMax turns into 0, letter.
    FDialog->ComboBoxPaper->setCurrentIndex(
        qMax(0, int(papers.indexOf(FSettings->read(kPaper, u"letter"_s)))));
    // Taken from the checked options, so an unusable stored value shows as the default, and
    // accepting the dialog then stores that. Inches go back to millimetres: 0.5 shows as 12.7.
    FDialog->SpinEditMargins->setValue(now.margins.top() * 25.4);
    FDialog->SpinEditScale->setValue(qRound(now.scale * 100));
    FDialog->CheckBoxHeaderFooter->setChecked(!now.headerHtml.isEmpty());
    // Nothing is written until the dialog is accepted; cancelling leaves the four settings as they
    // were.
    connect(FDialog, &QDialog::accepted, this, [this, dialog = FDialog.data()] {
        FSettings->write(kPaper, papers.value(dialog->ComboBoxPaper->currentIndex()));
        FSettings->write(kMargins, QString::number(dialog->SpinEditMargins->value()));
        FSettings->write(kScale, QString::number(dialog->SpinEditScale->value()));
        FSettings->write(kHeaderFooter, dialog->CheckBoxHeaderFooter->isChecked() ? u"ON"_s : u"OFF"_s);
    });
    // Not modal: the window's own loop runs on while it is open.
    FDialog->open();
}

void TPageSetup::WaitFor1Click() {
    auto *ask = new QInputDialog(FControls.window);
    ask->setObjectName(u"WaitForDialog"_s);
    ask->setAttribute(Qt::WA_DeleteOnClose);
    ask->setWindowTitle(u"Wait for Element"_s);
    ask->setLabelText(
        u"Capture once the page shows an element matching this CSS selector (empty: do not wait):"_s);
    ask->setTextValue(FSettings->read(kWaitFor, QString()));
    // Sent only when the input is accepted. Trimming makes an entry of spaces alone empty, which
    // means no waiting.
    connect(ask, &QInputDialog::textValueSelected, this,
            [this](const QString &selector) { FSettings->write(kWaitFor, selector.trimmed()); });
    ask->open();
}
