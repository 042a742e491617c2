#pragma once

#include "capture/tbatchsequencer.h"

#include <QObject>

#include <functional>
#include <memory>

class QAction;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QRadioButton;
class QSpinBox;
class QToolButton;
class TReporter;
class TStatusPanel;
class TWaczRecorder;

// The controls a batch run reads and the ones that show it.
struct TRunControls {
    QListWidget *ListBox1;
    QSpinBox *SpinEdit1;
    QComboBox *ComboBox1;
    QCheckBox *CheckBox1;
    QLineEdit *Edit2;
    QAction *ScrollToEnd1;
    QAction *VisibleAreaOnly1;
    QAction *PrintBackground1;
    QRadioButton *RadioButtonLandscape;
    QRadioButton *RadioButtonCustom;
    QLineEdit *EditFilename;
    QCheckBox *CheckBoxDatetime;
    QLineEdit *Edit1;
    QToolButton *ButtonStart;
    QAction *OpenDestinationFolder1;
    QToolButton *ButtonOpenFolder;
    TStatusPanel *StatusPanel0;
    TStatusPanel *StatusPanel1;
    QCheckBox *CheckBoxArchive;
};

// Hosts the batch run in the window: hands it the list and the capture
// settings, and shows what it reports (the Start button's caption and image,
// the status panels, the cursor, beeps, failures).
class TRunHost : public QObject, public TBatchHost {
    Q_OBJECT
public:
    // The Start button's images in the window's image list.
    static constexpr int kImageReady = 47;
    static constexpr int kImageStop = 52;
    static constexpr int kImageStopping = 53;

    // tell: a message for the user, kept with the others.
    // captureOptions: what the window's settings ask of a page beyond its format.
    TRunHost(const TRunControls &controls, const QString &dataFolder, TReporter *reporter,
             std::function<void(const QString &)> tell, std::function<TCaptureOptions()> captureOptions,
             QObject *parent = nullptr);
    ~TRunHost() override;

    // Shows what the sequencer reports from now on.
    void attach(TBatchSequencer *sequencer);

    int entryCount() const override;
    QString entryAt(int index) const override;
    TCaptureSettings captureSettings() const override;
    QString dataFolder() const override { return FDataFolder; }
    TExchangeRecorder *startArchive(QString *error) override;
    QString finishArchive(bool keep) override;

private:
    // A failed entry is marked in the list until the next run starts.
    void markFailed(int index, const QString &reason);
    void clearMarks();
    // The destination folder in the desktop's file manager.
    void openDestination();
    void showStartButton(TStartButton state);
    void setBusyCursor(bool busy);

    TRunControls FControls;
    QString FDataFolder;
    TReporter *FReporter;
    std::function<void(const QString &)> FTell;
    bool FBusyCursor = false;
    std::function<TCaptureOptions()> FCaptureOptions;
    // The archive of the run under way, when its box is ticked.
    std::unique_ptr<TWaczRecorder> FArchive;
};
