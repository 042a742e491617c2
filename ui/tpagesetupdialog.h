#pragma once

#include <QDialog>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QSpinBox;

// File > Page Setup: the paper, the margins in millimetres, the scale in
// percent, and whether each page has a header (the page's title) and a
// footer (its page number of all).
class TPageSetupDialog : public QDialog {
    Q_OBJECT
public:
    explicit TPageSetupDialog(QWidget *parent);

    QComboBox *ComboBoxPaper;
    QDoubleSpinBox *SpinEditMargins;
    QSpinBox *SpinEditScale;
    QCheckBox *CheckBoxHeaderFooter;
};
