#include "ui/tsettingsbinding.h"

#include "app/apperror.h"
#include "app/inistore.h"
#include "capture/outputformat.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>

using namespace Qt::Literals::StringLiterals;

namespace {

QString onOff(bool on) {
    return on ? u"ON"_s : u"OFF"_s;
}

} // namespace

void OutputFormatAyarla(QComboBox *ComboBox1, const QString &uzanti) {
    // The index found is used as a row of the list, so both must keep the same order. A negative
    // one means an unknown format and is skipped, because setCurrentIndex(-1) would leave the list
    // with nothing chosen.
    const int index = OutputFormatIndex(uzanti);
    if (index >= 0)
        ComboBox1->setCurrentIndex(index);
}

TSettingsBinding::TSettingsBinding(TMemIniFile *store, const TSettingsControls &controls,
                                   std::function<void(const QString &)> reportError, QObject *parent)
    : QObject(parent), FStore(store), FControls(controls), FReportError(std::move(reportError)),
      FFlush(new QTimer(this)) {
    FFlush->setSingleShot(true);
    // An interval of 0 fires once control is back in the event loop, so several writes made in one
    // go, as when apply loads the controls, end in one save of the file.
    FFlush->setInterval(0);
    connect(FFlush, &QTimer::timeout, this, &TSettingsBinding::flush);
}

// A change still waiting for the timer is saved here, since the timer goes with this object.
TSettingsBinding::~TSettingsBinding() {
    // Whoever would hear of a failure may be gone by now.
    FFailureReported = true;
    flush();
}

QString TSettingsBinding::read(const QString &key, const QString &defaultValue) const {
    return FStore->readString(kSection, key, defaultValue);
}

bool TSettingsBinding::exists(const QString &key) const {
    return FStore->valueExists(kSection, key);
}

void TSettingsBinding::write(const QString &key, const QString &value) {
    FStore->writeString(kSection, key, value);
    FDirty = true;
    // Starting a timer that is already waiting restarts it, so there is never more than one save
    // pending.
    FFlush->start();
}

void TSettingsBinding::flush() {
    // When the destructor calls this directly, a save still pending is cancelled, as this one
    // covers it.
    FFlush->stop();
    if (!FDirty)
        return;
    try {
        FStore->updateFile();
        // Reached only when updateFile has not thrown; after a failure FDirty stays true.
        FDirty = false;
    } catch (const TAppError &e) {
        // Still dirty: the next change tries again, with every value kept.
        if (!FFailureReported)
            FReportError(e.message());
        // Stays set even after a later save succeeds: three failed saves give one message, not
        // three.
        FFailureReported = true;
    }
}

QList<TSettingsBinding::TRow> TSettingsBinding::table(const QString &desktop) {
    const TSettingsControls &c = FControls;
    QList<TRow> rows;
    // The menu switches: "ON" or "OFF"; anything else keeps the design state.
    // They write on triggered, which only a user's choice sends.
    const std::pair<QAction *, QString> toggles[] = {{c.AllowDownloads1, u"AllowDownloads"_s},
                                                     {c.PrintBackground1, u"PrintBackground"_s},
                                                     {c.VisibleAreaOnly1, u"VisibleAreaOnly"_s},
                                                     {c.ScrollToEnd1, u"ScrollToEnd"_s}};
    for (const auto &[item, key] : toggles) {
        rows.append({key,
                     [this, item = item, key = key] {
                         const QString value = read(key, QString());
                         if (value == u"OFF"_s || value == u"ON"_s)
                             item->setChecked(value == u"ON"_s);
                     },
                     [this, item = item, key = key] {
                         connect(item, &QAction::triggered, this,
                                 [this, key](bool on) { write(key, onOff(on)); });
                     }});
    }
    // The remaining controls write whenever their text or state changes, also
    // from code, so that applying the settings writes back what differs from
    // the design state; the format list writes only on a user's choice.
    rows.append({u"Delay"_s,
                 [this, c] { c.SpinEdit1->setValue(FStore->readInteger(kSection, u"Delay"_s, 3)); },
                 [this, c] {
                     connect(c.SpinEdit1, &QSpinBox::valueChanged, this,
                             [this](int v) { write(u"Delay"_s, QString::number(v)); });
                 }});
    rows.append({u"OutputFormat"_s,
                 [this, c] { OutputFormatAyarla(c.ComboBox1, read(u"OutputFormat"_s, QString())); },
                 [this, c] {
                     connect(c.ComboBox1, &QComboBox::activated, this,
                             [this, c] { write(u"OutputFormat"_s, c.ComboBox1->currentText()); });
                 }});
    rows.append({u"ArchiveRun"_s,
                 [this, c] { c.CheckBoxArchive->setChecked(read(u"ArchiveRun"_s, QString()) == u"ON"_s); },
                 [this, c] {
                     connect(c.CheckBoxArchive, &QCheckBox::toggled, this,
                             [this](bool on) { write(u"ArchiveRun"_s, onOff(on)); });
                 }});
    rows.append({u"Orientation"_s,
                 [this, c] {
                     if (read(u"Orientation"_s, QString()) == u"Landscape"_s)
                         c.RadioButtonLandscape->setChecked(true);
                 },
                 [this, c] {
                     for (const auto &[button, value] : {std::pair{c.RadioButtonPortrait, u"Portrait"_s},
                                                         std::pair{c.RadioButtonLandscape, u"Landscape"_s}})
                         connect(button, &QRadioButton::toggled, this, [this, value = value](bool on) {
                             if (on)
                                 write(u"Orientation"_s, value);
                         });
                 }});
    rows.append({u"ClickLinkText"_s,
                 [this, c] {
                     if (exists(u"ClickLinkText"_s))
                         c.Edit2->setText(read(u"ClickLinkText"_s, QString()));
                 },
                 [this, c] {
                     connect(c.Edit2, &QLineEdit::textChanged, this,
                             [this](const QString &t) { write(u"ClickLinkText"_s, t); });
                 }});
    // The name box and "Include Datetime" are read, and shown, in custom mode only.
    rows.append({u"OutputFilename"_s,
                 [this, c] {
                     if (read(u"OutputFilename"_s, QString()) != u"Custom"_s)
                         return;
                     c.RadioButtonCustom->setChecked(true);
                     c.EditFilename->setText(read(u"CustomFilename"_s, u"Screenshot"_s));
                     if (read(u"CustomFilenameDatetime"_s, QString()) == u"ON"_s)
                         c.CheckBoxDatetime->setChecked(true);
                 },
                 [this, c] {
                     for (const auto &[button, value] : {std::pair{c.RadioButtonTitle, u"Title"_s},
                                                         std::pair{c.RadioButtonCustom, u"Custom"_s}})
                         connect(button, &QRadioButton::toggled, this, [this, c, value = value](bool on) {
                             if (!on)
                                 return;
                             const bool custom = value == u"Custom"_s;
                             c.EditFilename->setVisible(custom);
                             c.CheckBoxDatetime->setVisible(custom);
                             write(u"OutputFilename"_s, value);
                         });
                     connect(c.EditFilename, &QLineEdit::textChanged, this,
                             [this](const QString &t) { write(u"CustomFilename"_s, t); });
                     connect(c.CheckBoxDatetime, &QCheckBox::toggled, this,
                             [this](bool on) { write(u"CustomFilenameDatetime"_s, onOff(on)); });
                 }});
    rows.append({u"DestinationDirectory:"_s,
                 [this, c, desktop] { c.Edit1->setText(read(u"DestinationDirectory:"_s, desktop)); },
                 [this, c] {
                     connect(c.Edit1, &QLineEdit::textChanged, this,
                             [this](const QString &t) { write(u"DestinationDirectory:"_s, t); });
                 }});
    return rows;
}

void TSettingsBinding::apply(const QString &desktop) {
    // Meant to run once per object: a second call would connect another set of writers, and each
    // change would be written twice.
    const QList<TRow> rows = table(desktop);
    // The writers are connected first, as the controls' change handlers are
    // in place when the settings are read into them.
    for (const TRow &row : rows)
        row.connectWriter();
    for (const TRow &row : rows)
        row.load();
}
