#pragma once

// Each Qt WebEngine view draws through a window of its own that is never
// shown (Qt Quick's offscreen window, titled "Offscreen"); assistive
// technology would list it beside the program's real windows, one more per
// pop-up. Installed before the application object is made, this lists the
// program's windows without them; what is inside the views stays reachable
// through the views themselves.
void HideEngineWindowsFromAccessibility();
