/*
 * Binds VSTGUI controls to a VST3 edit controller's parameters and builds the editor's view from a
 * UIDescription template. A ParameterChangeListener serves every control with one tag: it is a
 * dependent of the parameter, redraws the controls when the parameter changes, and turns control
 * moves into beginEdit, performEdit and endEdit calls to the controller. VST3Editor owns a map
 * from tag to listener, filled by verifyView as each control is built and emptied before every
 * rebuild and on close, so no listener outlives the views it serves. A view change only sets a
 * flag; the rebuild runs on the next timer message.
 */
#include "vstgui/plugin-bindings/vst3editor.h"
#include "vstgui/lib/cparamdisplay.h"

#include "base/source/fstring.h"
#include "base/source/updatehandler.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace VSTGUI {

using Steinberg::Vst::ParamValue;

namespace {

// A parameter's display text for a normalized value, as UTF-8.
std::string displayText(Steinberg::Vst::Parameter* parameter, ParamValue value)
{
    // Zero-filled so the text is empty, not garbage, if toString writes nothing.
    Steinberg::Vst::String128 text = {0};
    parameter->toString(value, text);
    Steinberg::String s(text);
    s.toMultiByte(Steinberg::kCP_Utf8);
    // The conversion may leave no 8-bit text; an empty string is returned then.
    return s.text8() ? s.text8() : "";
}

} // namespace

// ---------------------------------------------------------------------------------------------
ParameterChangeListener::ParameterChangeListener(Steinberg::Vst::EditController* ec,
                                                 Steinberg::Vst::Parameter* p, CControl* control)
    : editController(ec), parameter(p)
{
    // The listener holds a reference on the parameter and is its dependent, so update() is called
    // on changes; the destructor undoes both.
    if (parameter) {
        parameter->addRef();
        parameter->addDependent(this);
    }
    // The constructor's control goes through the same path as later ones, so it is remembered and
    // shows the current value at once.
    addControl(control);
}

ParameterChangeListener::~ParameterChangeListener()
{
    // An editor closed or rebuilt in the middle of a gesture: the host's edit ends here.
    while (openEdits > 0)
        endEdit();
    // Only after the open edits end, since endEdit reads the parameter's id through getInfo.
    if (parameter) {
        parameter->removeDependent(this);
        parameter->release();
    }
    for (CControl* c : controls) {
        // The display text came from the parameter, which may go before the control does.
        if (auto* display = dynamic_cast<CParamDisplay*>(c); display && parameter)
            display->setValueToStringFunction(nullptr);
        // Drops the reference addControl took.
        c->forget();
    }
}

void ParameterChangeListener::addControl(CControl* control)
{
    // Duplicates are refused so a control is remembered once; removeControl erases only the first
    // match and relies on this.
    if (!control || containsControl(control))
        return;
    control->remember();
    controls.push_back(control);
    if (parameter) {
        // Every control of the tag is refreshed, not only the new one.
        updateControlValue(parameter->getNormalized());
    } else if (controls.size() > 1) {
        // Without a parameter the controls of one tag show the first one's value.
        control->setValueNormalized(controls.front()->getValueNormalized());
        control->invalid();
    }
}

void ParameterChangeListener::removeControl(CControl* control)
{
    // A control not in the list is left alone and not forgotten.
    for (auto it = controls.begin(); it != controls.end(); ++it) {
        if (*it == control) {
            controls.erase(it);
            control->forget();
            return;
        }
    }
}

bool ParameterChangeListener::containsControl(CControl* control) const
{
    for (CControl* c : controls)
        if (c == control)
            return true;
    return false;
}

Steinberg::Vst::ParamID ParameterChangeListener::getParameterID() const
{
    return parameter ? parameter->getInfo().id : 0xffffffff;
}

void ParameterChangeListener::beginEdit()
{
    if (!parameter)
        return;
    // Counts nested begins so the destructor can close each edit the host still has open.
    ++openEdits;
    editController->beginEdit(getParameterID());
}

void ParameterChangeListener::endEdit()
{
    // An end with no matching begin is dropped, so the count never goes below zero and the host
    // gets no extra endEdit.
    if (!parameter || openEdits == 0)
        return;
    --openEdits;
    editController->endEdit(getParameterID());
}

void ParameterChangeListener::performEdit(ParamValue value)
{
    if (parameter && parameter->getInfo().stepCount > 0) {
        // A list parameter takes only its own values, k / stepCount: the control sends the
        // position nearest to where it was dragged or turned, and a move that stays at the
        // current position sends nothing but puts the control back on it.
        const double steps = parameter->getInfo().stepCount;
        // With stepCount 4, a value of 0.6 gives round(2.4) = 2, so 0.5; a value of 1.3 is clamped
        // to 1 and stays 1.
        value = std::round(std::min(std::max(value, 0.), 1.) * steps) / steps;
        if (value == parameter->getNormalized()) {
            updateControlValue(value);
            return;
        }
    }
    if (parameter) {
        // The controller's own value is set first, so it already holds the new value when the host
        // is told.
        editController->setParamNormalized(getParameterID(), value);
        editController->performEdit(getParameterID(), value);
    } else {
        // Without a parameter the value only goes to the controls of this tag.
        updateControlValue(value);
    }
}

void ParameterChangeListener::updateControlValue(ParamValue value)
{
    // Used when there is no parameter: the controls stay clickable in a 0 to 1 range.
    bool mouseEnabled = true;
    Steinberg::int32 stepCount = 0;
    float minValue = 0.f, maxValue = 1.f, defaultValue = 0.5f;
    ParamValue shown = value;
    if (parameter) {
        const Steinberg::Vst::ParameterInfo& info = parameter->getInfo();
        mouseEnabled = (info.flags & Steinberg::Vst::ParameterInfo::kIsReadOnly) == 0;
        defaultValue = static_cast<float>(info.defaultNormalizedValue);
        // For a list parameter, min, max, default and value all go through toPlain, so non-label
        // controls work on one plain scale.
        if (info.stepCount > 0) {
            stepCount = info.stepCount;
            shown = parameter->toPlain(value);
            minValue = static_cast<float>(parameter->toPlain(0.));
            maxValue = static_cast<float>(parameter->toPlain(1.));
            defaultValue = static_cast<float>(parameter->toPlain(info.defaultNormalizedValue));
        }
    }
    for (CControl* c : controls) {
        c->setMouseEnabled(mouseEnabled);
        if (parameter)
            c->setDefaultValue(defaultValue);
        // Labels show the parameter's text and keep the normalized value instead of the plain
        // range.
        if (auto* label = dynamic_cast<CTextLabel*>(c)) {
            if (parameter)
                label->setText(displayText(parameter, value).c_str());
            c->setValueNormalized(static_cast<float>(value));
        } else {
            if (stepCount > 0) {
                c->setMin(minValue);
                c->setMax(maxValue);
                c->setValue(static_cast<float>(shown));
                // One notch of the wheel is one position.
                c->setWheelInc(1.f / static_cast<float>(stepCount));
            } else {
                c->setValueNormalized(static_cast<float>(value));
            }
            // Displays draw text from the parameter's current value, not the float they are
            // passed; the lambda keeps a raw pointer, which is why the destructor clears it.
            if (auto* display = dynamic_cast<CParamDisplay*>(c); display && parameter) {
                Steinberg::Vst::Parameter* p = parameter;
                display->setValueToStringFunction(
                    [p](float, char utf8String[256], CParamDisplay*) {
                        const std::string t = displayText(p, p->getNormalized());
                        // strncpy leaves no terminator when the text is 255 bytes or longer, so
                        // one is written by hand.
                        std::strncpy(utf8String, t.c_str(), 255);
                        utf8String[255] = 0;
                        return true;
                    });
            }
        }
        c->invalid();
    }
}

void PLUGIN_API ParameterChangeListener::update(Steinberg::FUnknown* changedUnknown,
                                                Steinberg::int32 message)
{
    // The sender is not consulted: a kChanged always shows the parameter's current value.
    (void)changedUnknown;
    // Any other message is ignored.
    if (message == IDependent::kChanged && parameter)
        updateControlValue(parameter->getNormalized());
}

// ---------------------------------------------------------------------------------------------
VST3Editor::VST3Editor(Steinberg::Vst::EditController* ec, UTF8StringPtr name, UTF8StringPtr xmlFile)
    : VSTGUIEditor(ec), templateName(name ? name : "")
{
    // On a parse failure the error is kept and description stays null, so open() later refuses.
    description = new UIDescription(CResourceDescription(xmlFile));
    if (!description->parse()) {
        descriptionError = description->getLastError();
        description->forget();
        description = nullptr;
    }
    init();
}

VST3Editor::VST3Editor(UIDescription* desc, Steinberg::Vst::EditController* ec, UTF8StringPtr name)
    : VSTGUIEditor(ec), description(desc), templateName(name ? name : "")
{
    // Remembered here as well, so the destructor's forget is balanced for both constructors.
    if (description)
        description->remember();
    init();
}

void VST3Editor::init()
{
    // Parameters tell their listeners through the SDK's update handler.
    Steinberg::UpdateHandler::instance();
    // Null unless the controller also implements VST3EditorDelegate; then no custom views,
    // sub-controllers or open and close calls reach it.
    delegate = dynamic_cast<VST3EditorDelegate*>(getController());
    if (description) {
        CPoint size;
        const UIAttributes* attributes = description->getViewAttributes(templateName.c_str());
        if (attributes && attributes->getPointAttribute("size", size)) {
            // Each side is clamped to 0..kMaxCoordinate, so a size.x of -10 gives a width of 0.
            rect.right = rect.left + static_cast<Steinberg::int32>(std::max(0., std::min(size.x, UIDescription::kMaxCoordinate)));
            rect.bottom = rect.top + static_cast<Steinberg::int32>(std::max(0., std::min(size.y, UIDescription::kMaxCoordinate)));
        }
        limitSizeToTemplate(CPoint(rect.getWidth(), rect.getHeight()));
    }
}

void VST3Editor::limitSizeToTemplate(const CPoint& size)
{
    // A template with a size range makes the editor resizable within it; otherwise it keeps
    // the template's size whatever the host asks for.
    const UIAttributes* attributes =
        description ? description->getViewAttributes(templateName.c_str()) : nullptr;
    CPoint minimum, maximum;
    // Both minSize and maxSize are needed; a template with only one of them gets a fixed size.
    if (attributes && attributes->getPointAttribute("minSize", minimum) &&
        attributes->getPointAttribute("maxSize", maximum)) {
        const auto bounded = [](const CPoint& p) {
            return CPoint(std::min(p.x, UIDescription::kMaxCoordinate),
                          std::min(p.y, UIDescription::kMaxCoordinate));
        };
        setSizeConstraints(bounded(minimum), bounded(maximum));
    } else {
        setSizeConstraints(size, size);
    }
}

VST3Editor::~VST3Editor()
{
    // A host may release the view without removing it first: it closes as on removal.
    VST3Editor::close();
    // Clears any listeners left when close found no frame; after a real close the map is already
    // empty.
    releaseParameterListeners();
    if (description)
        description->forget();
}

ParameterChangeListener* VST3Editor::getParameterChangeListener(int32_t tag) const
{
    // -1 is the tag of unbound controls, which never get a listener.
    if (tag == -1)
        return nullptr;
    auto it = paramChangeListeners.find(tag);
    return it == paramChangeListeners.end() ? nullptr : it->second;
}

void VST3Editor::releaseParameterListeners()
{
    // The map holds one reference per listener; releasing it ends open edits and drops the
    // controls when it is the last.
    for (auto& entry : paramChangeListeners)
        entry.second->release();
    paramChangeListeners.clear();
}

bool VST3Editor::buildView()
{
    if (!frame || !description)
        return false;
    // Listeners go before the old views, so open edits end and their control references drop while
    // those controls still exist.
    releaseParameterListeners();
    frame->removeAll(true);
    CView* view = description->createView(templateName.c_str(), this);
    if (!view)
        return false;
    CRect r(view->getViewSize());
    // The template's view is placed at the frame's origin.
    r.moveTo(0, 0);
    view->setViewSize(r, false);
    frame->setSize(r.getWidth(), r.getHeight());
    // Without a size range the constraints follow the size of the view just built.
    limitSizeToTemplate(r.getSize());
    frame->addView(view);
    frame->invalid();
    // A rebuilt view may have another size: the host resizes its window to it.
    if (plugFrame && isAttached() &&
        (rect.getWidth() != static_cast<Steinberg::int32>(r.getWidth()) ||
         rect.getHeight() != static_cast<Steinberg::int32>(r.getHeight()))) {
        Steinberg::ViewRect wanted(0, 0, static_cast<Steinberg::int32>(r.getWidth()),
                                   static_cast<Steinberg::int32>(r.getHeight()));
        plugFrame->resizeView(this, &wanted);
    }
    return true;
}

bool PLUGIN_API VST3Editor::open(void* parent, const PlatformType& platformType)
{
    // A second open without a close is refused, as is a template the description lacks.
    if (frame || !description || !description->getViewAttributes(templateName.c_str()))
        return false;
    frame = new CFrame(CRect(0, 0, rect.getWidth(), rect.getHeight()), this);
    // The frame field is cleared before closing, so a later open can try again.
    if (!openFrame(frame, parent, platformType) || !buildView()) {
        CFrame* f = frame;
        frame = nullptr;
        f->close();
        return false;
    }
    if (delegate)
        delegate->didOpen(this);
    return true;
}

void PLUGIN_API VST3Editor::close()
{
    if (!frame)
        return;
    if (delegate)
        delegate->willClose(this);
    releaseParameterListeners();
    // The same clear-then-close order as open's failure path; a repeated close returns at the
    // check above.
    CFrame* f = frame;
    frame = nullptr;
    f->close();
}

bool VST3Editor::exchangeView(UTF8StringPtr name)
{
    if (!name || !description || !description->getViewAttributes(name))
        return false;
    // The name changes now; the view is rebuilt on the next timer message.
    templateName = name;
    return requestRecreateView();
}

bool VST3Editor::requestRecreateView()
{
    // Only sets a flag, so the rebuild never runs inside the caller's own event handling.
    doCreateView = true;
    return true;
}

CMessageResult VST3Editor::notify(CBaseObject* sender, IdStringPtr message)
{
    // The flag is cleared before building, so a rebuild asked for during buildView runs on a later
    // tick.
    if (message == CVSTGUITimer::kMsgTimer && doCreateView) {
        doCreateView = false;
        buildView();
    }
    return VSTGUIEditor::notify(sender, message);
}

// Every size change is accepted.
bool VST3Editor::beforeSizeChange(const CRect& /*newSize*/, const CRect& /*oldSize*/) { return true; }

void VST3Editor::frameResized(const CRect& newSize)
{
    // The template's view fills the frame.
    if (CView* view = frame ? frame->getView(0) : nullptr)
        view->setViewSize(newSize);
}

void VST3Editor::valueChanged(CControl* control)
{
    // Controls without a listener, such as tag -1, send nothing.
    ParameterChangeListener* pcl = getParameterChangeListener(control->getTag());
    ParamValue value = 0.;
    if (pcl && editValue(control, pcl, value))
        pcl->performEdit(value);
}

bool VST3Editor::editValue(CControl* control, ParameterChangeListener* pcl, ParamValue& value)
{
    // Controls other than text edits send their normalized value unchanged.
    value = control->getValueNormalized();
    auto* textEdit = dynamic_cast<CTextEdit*>(control);
    if (!textEdit || !pcl->getParameter() || !getController())
        return true;
    Steinberg::String text(textEdit->getText());
    text.toWideString(Steinberg::kCP_Utf8);
    // The typed text is parsed by the controller; on success value holds the parsed normalized
    // value.
    if (getController()->getParamValueByString(pcl->getParameterID(),
                                               const_cast<Steinberg::Vst::TChar*>(text.text16()),
                                               value) == Steinberg::kResultTrue)
        return true;
    // Text that does not parse puts the controls, the text edit included, back on the parameter's
    // value and sends no edit.
    pcl->update(nullptr, Steinberg::IDependent::kChanged);
    return false;
}

void VST3Editor::controlBeginEdit(CControl* control)
{
    if (ParameterChangeListener* pcl = getParameterChangeListener(control->getTag()))
        pcl->beginEdit();
}

void VST3Editor::controlEndEdit(CControl* control)
{
    if (ParameterChangeListener* pcl = getParameterChangeListener(control->getTag()))
        pcl->endEdit();
}

void VST3Editor::controlTagWillChange(CControl* control)
{
    // The control leaves its old tag's listener before the tag changes; controlTagDidChange binds
    // it under the new one.
    if (ParameterChangeListener* pcl = getParameterChangeListener(control->getTag()))
        pcl->removeControl(control);
}

void VST3Editor::controlTagDidChange(CControl* control)
{
    // Only controls that report to this editor are bound, as in verifyView.
    if (control->getListener() == this)
        bindControl(control);
}

void VST3Editor::bindControl(CControl* control)
{
    const int32_t tag = control->getTag();
    if (tag == -1)
        return;
    if (ParameterChangeListener* pcl = getParameterChangeListener(tag)) {
        pcl->addControl(control);
        return;
    }
    // A negative tag other than -1, such as -5, gets a listener with no parameter, so its controls
    // only mirror each other.
    Steinberg::Vst::Parameter* parameter =
        (tag >= 0 && getController())
            ? getController()->getParameterObject(static_cast<Steinberg::Vst::ParamID>(tag))
            : nullptr;
    // The listener takes its own references to parameter and control; the map keeps the one
    // reference the listener starts with.
    paramChangeListeners[tag] = new ParameterChangeListener(getController(), parameter, control);
}

CView* VST3Editor::createView(const UIAttributes& attributes, const IUIDescription* desc)
{
    const std::string* name = attributes.getAttributeValue("custom-view-name");
    // Only views naming a custom view are offered to the delegate.
    if (!delegate || !name)
        return nullptr;
    return delegate->createCustomView(name->c_str(), attributes, desc, this);
}

CView* VST3Editor::verifyView(CView* view, const UIAttributes& /*attributes*/,
                              const IUIDescription* /*description*/)
{
    auto* control = dynamic_cast<CControl*>(view);
    // Each control reporting to this editor is bound by its tag as it is built.
    if (control && control->getListener() == this)
        bindControl(control);
    return view;
}

IController* VST3Editor::createSubController(UTF8StringPtr name, const IUIDescription* desc)
{
    return delegate ? delegate->createSubController(name, desc, this) : nullptr;
}

} // namespace VSTGUI
