// A sub-controller that passes everything it does not handle to its parent controller.
#pragma once

#include "vstgui/uidescription/icontroller.h"

namespace VSTGUI {

// Subclasses override only the calls they handle and call these versions for the rest; each one
// here passes the call to the parent controller or, when that pointer is null, gives a fixed
// answer.
class DelegationController : public IController {
public:
    // The parent is stored, not owned: nothing here releases it, so it must outlive this
    // controller.
    explicit DelegationController(IController* controller) : controller(controller) {}

    void valueChanged(CControl* control) override
    {
        if (controller)
            controller->valueChanged(control);
    }
    int32_t controlModifierClicked(CControl* control, CButtonState button) override
    {
        // Without a parent a modifier click returns 0.
        return controller ? controller->controlModifierClicked(control, button) : 0;
    }
    void controlBeginEdit(CControl* control) override
    {
        if (controller)
            controller->controlBeginEdit(control);
    }
    void controlEndEdit(CControl* control) override
    {
        if (controller)
            controller->controlEndEdit(control);
    }
    void controlTagWillChange(CControl* control) override
    {
        if (controller)
            controller->controlTagWillChange(control);
    }
    void controlTagDidChange(CControl* control) override
    {
        if (controller)
            controller->controlTagDidChange(control);
    }
    int32_t getTagForName(UTF8StringPtr name, int32_t registeredTag) const override
    {
        // Without a parent the tag the description registered stands unchanged, the same answer
        // IController's default gives.
        return controller ? controller->getTagForName(name, registeredTag) : registeredTag;
    }
    IControlListener* getControlListener(UTF8StringPtr name) override
    {
        // Unlike IController's default, which answers with itself, a controller without a parent
        // names no listener and returns null.
        return controller ? controller->getControlListener(name) : nullptr;
    }
    CView* createView(const UIAttributes& attributes, const IUIDescription* description) override
    {
        return controller ? controller->createView(attributes, description) : nullptr;
    }
    CView* verifyView(CView* view, const UIAttributes& attributes,
                      const IUIDescription* description) override
    {
        // Without a parent the view is kept as it was built.
        return controller ? controller->verifyView(view, attributes, description) : view;
    }
    IController* createSubController(UTF8StringPtr name, const IUIDescription* description) override
    {
        return controller ? controller->createSubController(name, description) : nullptr;
    }

protected:
    // May be null; every forwarding call checks it first.
    IController* controller;
};

} // namespace VSTGUI
