// What a description offers to the code that builds views from it.
#pragma once

#include "vstgui/lib/cbitmap.h"
#include "vstgui/lib/cdrawcontext.h"

namespace VSTGUI {

class IController;
class IControlListener;

class IUIDescription {
public:
    virtual ~IUIDescription() = default;
    // The description's bitmap of that name (shared, owned by the description), or null.
    virtual CBitmap* getBitmap(UTF8StringPtr name) const = 0;
    virtual CFontRef getFont(UTF8StringPtr name) const = 0;
    // Fills the colour for a colour name of the description or a text "#rrggbb"/"#rrggbbaa";
    // false, and the colour unchanged, otherwise.
    virtual bool getColor(UTF8StringPtr name, CColor& color) const = 0;
    // The tag of a control-tag name; -1 for a name the description does not know.
    virtual int32_t getTagForName(UTF8StringPtr name) const = 0;
    // The listener for controls of that tag name (the current controller's answer).
    virtual IControlListener* getControlListener(UTF8StringPtr name) const = 0;
    virtual IController* getController() const = 0;
    virtual UTF8StringPtr lookupBitmapName(const CBitmap* bitmap) const = 0;
    virtual UTF8StringPtr lookupColorName(const CColor& color) const = 0;
    virtual UTF8StringPtr lookupFontName(const CFontRef font) const = 0;
    virtual UTF8StringPtr lookupControlTagName(const int32_t tag) const = 0;
};

} // namespace VSTGUI
