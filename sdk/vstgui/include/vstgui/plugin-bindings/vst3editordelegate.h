// What an edit controller may add to the description-file editor: custom views, sub-controllers
// and the news that the editor opened or is closing. The editor finds it by casting its
// controller; this header needs no SDK header, so a controller can derive from it anywhere.
#pragma once

#include "vstgui/uidescription/icontroller.h"

namespace VSTGUI {

class VST3Editor;
class UIAttributes;
class IUIDescription;

class VST3EditorDelegate {
public:
    virtual ~VST3EditorDelegate() = default;
    // A view for an element with a custom-view name, or null for the element's standard view.
    // Called on: main thread, while the editor builds its views.
    virtual CView* createCustomView(UTF8StringPtr /*name*/, const UIAttributes& /*attributes*/,
                                    const IUIDescription* /*description*/, VST3Editor* /*editor*/)
    {
        return nullptr;
    }
    // Called on: main thread, once the editor's views exist.
    virtual void didOpen(VST3Editor* /*editor*/) {}
    // Called on: main thread, before the editor's views are taken down.
    virtual void willClose(VST3Editor* /*editor*/) {}
    // A sub-controller for an element with a sub-controller name, or null.
    // Called on: main thread, while the editor builds its views.
    virtual IController* createSubController(UTF8StringPtr /*name*/,
                                             const IUIDescription* /*description*/,
                                             VST3Editor* /*editor*/)
    {
        return nullptr;
    }
};

} // namespace VSTGUI
