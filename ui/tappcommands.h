#pragma once

#include <QObject>
#include <QString>

#include <functional>

class QAction;
class QWidget;
class TSettingsBinding;

// The theme items, Reset to Defaults and Online Help. A change of theme or a
// reset takes effect through a restart, which is given to it so that the
// commands can be exercised without starting a real copy of the program.
class TAppCommands : public QObject {
    Q_OBJECT
public:
    struct TThemeItems {
        QAction *Automatic1;
        QAction *Dark1;
        QAction *Light1;
    };

    TAppCommands(QWidget *window, TSettingsBinding *settings, const QString &settingsFile,
                 const QString &productName, const TThemeItems &items, std::function<void()> restart);

    // Settles DarkTheme from the stored "VCL" value and ticks its item.
    void applyThemeSetting();
    void ThemeClick(const QString &value);
    void ResettoDefaults1Click();
    void Help2Click();

private:
    void showThemeChecks();

    QWidget *FWindow;
    TSettingsBinding *FSettings;
    QString FSettingsFile;
    QString FProductName;
    TThemeItems FItems;
    std::function<void()> FRestart;
    // The theme item that shows the stored choice: "Auto", "Dark", "Light" or none.
    QString FThemeTicked;
};
