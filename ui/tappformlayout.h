#pragma once

class QMainWindow;
struct TAppFormControls;

// Creates the main window's menus, controls and status bar in their places,
// with their captions, images and design states. Nothing is wired here: the
// window connects the controls to the components that do the work.
void BuildAppFormLayout(QMainWindow &window, TAppFormControls &F);
