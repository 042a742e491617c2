#include "ui/tappcommands.h"

#include "app/makersite.h"
#include "ui/darkmode.h"
#include "ui/dialoghelpers.h"
#include "ui/tsettingsbinding.h"

#include <QAction>
#include <QDesktopServices>
#include <QFile>
#include <QUrl>

using namespace Qt::Literals::StringLiterals;

TAppCommands::TAppCommands(QWidget *window, TSettingsBinding *settings, const QString &settingsFile,
                           const QString &productName, const TThemeItems &items,
                           std::function<void()> restart)
    : QObject(window), FWindow(window), FSettings(settings), FSettingsFile(settingsFile),
      FProductName(productName), FItems(items), FRestart(std::move(restart)) {
    const std::pair<QAction *, QString> themes[] = {
        {items.Automatic1, u"Auto"_s}, {items.Dark1, u"Dark"_s}, {items.Light1, u"Light"_s}};
    for (const auto &[item, value] : themes)
        connect(item, &QAction::triggered, this, [this, value = value] { ThemeClick(value); });
}

void TAppCommands::applyThemeSetting() {
    const QString theme = FSettings->exists(u"VCL"_s) ? FSettings->read(u"VCL"_s, QString()) : u"Auto"_s;
    if (theme == u"Dark"_s)
        DarkTheme = true;
    else if (theme == u"Auto"_s)
        DarkTheme = DarkModeIsActive();
    // Any other value ticks nothing and keeps the light look.
    if (theme == u"Dark"_s || theme == u"Light"_s || theme == u"Auto"_s)
        FThemeTicked = theme;
    showThemeChecks();
}

void TAppCommands::showThemeChecks() {
    FItems.Automatic1->setChecked(FThemeTicked == u"Auto"_s);
    FItems.Dark1->setChecked(FThemeTicked == u"Dark"_s);
    FItems.Light1->setChecked(FThemeTicked == u"Light"_s);
}

void TAppCommands::ThemeClick(const QString &value) {
    // A checkable item flips itself when chosen; the checks show the stored choice only.
    showThemeChecks();
    // The look already in force is not chosen again.
    if ((value == u"Dark"_s && DarkTheme) || (value == u"Light"_s && !DarkTheme))
        return;
    if (!ConfirmYesNo(FWindow, u"Restart Application?"_s))
        return;
    if (value != u"Auto"_s)
        DarkTheme = value == u"Dark"_s;
    FThemeTicked = value;
    showThemeChecks();
    FSettings->write(u"VCL"_s, value);
    // The new copy reads the file at once.
    FSettings->flush();
    FRestart();
}

void TAppCommands::ResettoDefaults1Click() {
    if (!ConfirmYesNo(FWindow, u"Restart Application?"_s))
        return;
    // Nothing waiting may bring the file back.
    FSettings->flush();
    QFile::remove(FSettingsFile);
    FRestart();
}

void TAppCommands::Help2Click() {
    // Any failure to open it is ignored.
    QDesktopServices::openUrl(QUrl(OnlineHelpUrl(FProductName)));
}
