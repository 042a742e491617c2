#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <functional>

class QAction;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;
class QSpinBox;
class QTimer;
class TMemIniFile;

// The controls whose state is a setting.
struct TSettingsControls {
    QAction *AllowDownloads1;
    QAction *PrintBackground1;
    QAction *VisibleAreaOnly1;
    QAction *ScrollToEnd1;
    QSpinBox *SpinEdit1;
    QComboBox *ComboBox1;
    QRadioButton *RadioButtonPortrait;
    QRadioButton *RadioButtonLandscape;
    QLineEdit *Edit2;
    QRadioButton *RadioButtonTitle;
    QRadioButton *RadioButtonCustom;
    QLineEdit *EditFilename;
    QCheckBox *CheckBoxDatetime;
    QLineEdit *Edit1;
    QCheckBox *CheckBoxArchive;
};

// Binds the settings file to the controls: one table of key, control and
// default reads the file into the controls once, and every change of a
// control writes its key back. Writes are gathered: the file is rewritten at
// most once per turn of the event loop, so typing a path does not rewrite it
// per keystroke. A file that cannot be written is reported once per session;
// the values stay in the store and go out with the next write that succeeds.
class TSettingsBinding : public QObject {
    Q_OBJECT
public:
    static inline const QString kSection = QStringLiteral("Settings");

    TSettingsBinding(TMemIniFile *store, const TSettingsControls &controls,
                     std::function<void(const QString &)> reportError, QObject *parent = nullptr);
    // Anything still unwritten is written.
    ~TSettingsBinding() override;

    // Reads the file into the controls; the destination folder defaults to
    // the desktop. Then every control writes its key when it changes.
    void apply(const QString &desktop);
    // Stores the value and writes the file on the next turn of the event loop.
    void write(const QString &key, const QString &value);
    QString read(const QString &key, const QString &defaultValue) const;
    bool exists(const QString &key) const;
    // Writes the file now if anything is waiting.
    void flush();

private:
    struct TRow {
        QString key;
        std::function<void()> load;
        std::function<void()> connectWriter;
    };

    QList<TRow> table(const QString &desktop);

    TMemIniFile *FStore;
    TSettingsControls FControls;
    std::function<void(const QString &)> FReportError;
    QTimer *FFlush;
    bool FDirty = false;
    bool FFailureReported = false;
};

// Selects the output format that an extension or stored format names; an
// unknown one leaves the selection as it is.
void OutputFormatAyarla(QComboBox *ComboBox1, const QString &uzanti);
