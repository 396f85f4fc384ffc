/*
 * Each of the five GUI hooks ignores its arguments and answers null, so no plug-in supplies a GUI
 * of its own.
 */
#include "SorbelGUIFactory.h"

void* CSorbelViewFactory::createGUI(VSTGUI_VIEW_INFO*, CPlugIn*) {
    return nullptr;
}
void* CSorbelViewFactory::destroyGUI() {
    return nullptr;
}
void* CSorbelViewFactory::timerPing() {
    return nullptr;
}
void* CSorbelViewFactory::initControls() {
    return nullptr;
}
void* CSorbelViewFactory::syncGUI() {
    return nullptr;
}
