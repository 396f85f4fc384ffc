// Hooks through which a plug-in can supply a GUI of its own instead of the description-file
// editor. CPlugIn::showGUI dispatches GUI messages 2 and 9 to 12 here. No plug-in of this system
// draws its own GUI: every hook answers null.
#pragma once

class CPlugIn;
struct VSTGUI_VIEW_INFO;

class CSorbelViewFactory {
public:
    // Called on: main thread (all five).
    static void* createGUI(VSTGUI_VIEW_INFO* info, CPlugIn* plugIn);
    static void* destroyGUI();
    static void* timerPing();
    static void* initControls();
    static void* syncGUI();
};
