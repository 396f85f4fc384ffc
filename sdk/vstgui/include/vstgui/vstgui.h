// Everything of the GUI layer that does not need the VST 3 SDK: geometry, drawing, bitmaps,
// views, controls, timer, file selector, description files and the views built from them.
#pragma once

#include "vstgui/lib/vstguibase.h"
#include "vstgui/lib/cdrawcontext.h"
#include "vstgui/lib/cbitmap.h"
#include "vstgui/lib/cview.h"
#include "vstgui/lib/cframe.h"
#include "vstgui/lib/ccontrol.h"
#include "vstgui/lib/cparamdisplay.h"
#include "vstgui/lib/cbuttons.h"
#include "vstgui/lib/cknob.h"
#include "vstgui/lib/cslider.h"
#include "vstgui/lib/cvumeter.h"
#include "vstgui/lib/cxypad.h"
#include "vstgui/lib/cvstguitimer.h"
#include "vstgui/lib/cfileselector.h"
#include "vstgui/lib/coffscreen.h"
#include "vstgui/uidescription/uiattributes.h"
#include "vstgui/uidescription/iuidescription.h"
#include "vstgui/uidescription/icontroller.h"
#include "vstgui/uidescription/delegationcontroller.h"
#include "vstgui/uidescription/uidescription.h"
