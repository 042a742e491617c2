#pragma once

#include <QString>

#include <optional>

// The desktop's colour-scheme preference from the XDG desktop portal:
// true for "prefer dark", false for anything else, nullopt when no portal answers.
std::optional<bool> PortalPrefersDark();

// Whether a GTK_THEME value names a dark variant ("Adwaita:dark").
bool GtkThemeIsDark(const QString &gtkTheme);

// True when the user's desktop asks applications for a dark look: the
// portal's answer where there is one, otherwise the GTK_THEME variable.
bool DarkModeIsActive();

// Whether the dark look is in force for this run; settled once at start-up.
extern bool DarkTheme;
