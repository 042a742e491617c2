/*
 * Lays out the form with its units and limits and wires OK and Cancel to accept and reject; it
 * loads and stores no values, so whoever opens it goes through the public controls.
 */
#include "ui/tpagesetupdialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QSpinBox>

using namespace Qt::Literals::StringLiterals;

TPageSetupDialog::TPageSetupDialog(QWidget *parent)
    : QDialog(parent), ComboBoxPaper(new QComboBox(this)), SpinEditMargins(new QDoubleSpinBox(this)),
      SpinEditScale(new QSpinBox(this)), CheckBoxHeaderFooter(new QCheckBox(u"Header and footer"_s, this)) {
    setWindowTitle(u"Page Setup"_s);
    setObjectName(u"PageSetupDialog"_s);
    // Letter has index 0 and is current until another is chosen; A4 has index 3.
    ComboBoxPaper->addItems({u"Letter"_s, u"Legal"_s, u"A3"_s, u"A4"_s, u"A5"_s});
    SpinEditMargins->setRange(0, 50);
    SpinEditMargins->setDecimals(1);
    SpinEditMargins->setSuffix(u" mm"_s);
    // A spin box stops at 99 unless told otherwise, so a scale of 100 set before this line would
    // become 99.
    SpinEditScale->setRange(10, 200);
    SpinEditScale->setSuffix(u" %"_s);
    CheckBoxHeaderFooter->setToolTip(u"The page's title above, its page number of all below"_s);
    auto *form = new QFormLayout(this);
    form->addRow(u"Paper:"_s, ComboBoxPaper);
    form->addRow(u"Margins:"_s, SpinEditMargins);
    form->addRow(u"Scale:"_s, SpinEditScale);
    form->addRow(CheckBoxHeaderFooter);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(buttons);
}
