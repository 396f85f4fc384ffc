// The Processor's editor half: the host's editor view, and the delegate hooks through which the
// description-file editor asks for the framework's custom views and pad sub-controllers while it
// builds its views from the description.
//
// The description is outside input: every attribute is tested before use, numbers are read with
// bounds, and a bitmap name that could leave the resources folder gives no bitmap.
#include "binding/VSTProcessor.h"

#include "KickButtonSb.h"
#include "PadControllerSb.h"
#include "SorbelCustomView.h"
#include "TextLabelEditSb.h"
#include "VST3EditorSb.h"
#include "VuMeterSb.h"
#include "WaveFileChooser.h"
#include "XYPadSb.h"

#include "vstgui/uidescription/uidescription.h"

#include <dlfcn.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// Pulled in wherever the editor library is linked, so that the Processor's editor half joins
// every program that has the Processor, whatever the order of the libraries.
extern "C" {
extern const int vlkProcessorEditorHalf;
const int vlkProcessorEditorHalf = 1;
}

namespace {
// cairo (with its pixel library) builds process-wide state when it is loaded and never frees
// it. Hosts load and unload plug-ins; the drawing libraries the bundle brings stay loaded for
// the rest of the process instead of being unloaded with it, and their state with them.
const bool gDrawingLibrariesKept =
    dlopen("libcairo.so.2", RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE) != nullptr;
} // namespace

namespace Steinberg {
namespace Vst {
namespace Vodu2VST3 {

using namespace VSTGUI;

namespace {

constexpr const char* kTemplateName = "Editor";
constexpr const char* kDescriptionFile = "Sorbel.uidesc";
// Meter detectors step once per tick of the editor's 50 ms timer.
constexpr float kMeterRate = 20.0f;

const std::string* attribute(const UIAttributes& attributes, const char* name)
{
    return attributes.getAttributeValue(name);
}

// A decimal integer as strtol reads it (0 without digits), limited to the range of int32.
int32_t readInteger(const char* text)
{
    const long v = std::strtol(text, nullptr, 10);
    return static_cast<int32_t>(std::min<long>(std::max<long>(v, INT32_MIN), INT32_MAX));
}

int32_t readInteger(const std::string* text)
{
    return text && !text->empty() ? readInteger(text->c_str()) : 0;
}

// A coordinate of the description: within the range a description may use.
CCoord boundedCoordinate(CCoord v)
{
    return std::max(-UIDescription::kMaxCoordinate, std::min(UIDescription::kMaxCoordinate, v));
}

// The number after the first `marker` in a view name, read like atof; 0 without the marker.
double numberAfter(const std::string& name, const char* marker)
{
    const size_t at = name.find(marker);
    return at == std::string::npos ? 0.0 : std::strtod(name.c_str() + at + 2, nullptr);
}

bool contains(const std::string& text, const char* part)
{
    return text.find(part) != std::string::npos;
}

// A bitmap name stays a plain file name of the resources folder.
bool isPlainName(const std::string& name)
{
    if (name.find('/') != std::string::npos || name.find('\\') != std::string::npos ||
        name.find("..") != std::string::npos)
        return false;
    return std::none_of(name.begin(), name.end(),
                        [](char c) { return static_cast<unsigned char>(c) < 0x20; });
}

// The bitmap of the PNG resource named by the text and ".png"; the caller holds its creation
// reference and the view it is given takes its own.
SharedPointer<CBitmap> resourceBitmap(const std::string* name)
{
    if (!name || !isPlainName(*name))
        return {};
    return VSTGUI::owned(new CBitmap(CResourceDescription((*name + ".png").c_str())));
}

// The resource file name of a bitmap attribute for a plug-in's own view: the text and ".png",
// or "" for a missing, empty or unsafe name.
std::string resourceFileName(const std::string* name)
{
    return name && !name->empty() && isPlainName(*name) ? *name + ".png" : std::string();
}

// The view's rectangle: "origin" and "size", each (0, 0) when missing or without a comma; a
// negative size gives an empty rectangle.
CRect viewRect(const UIAttributes& attributes)
{
    CPoint origin, extent;
    if (const std::string* text = attribute(attributes, "origin"))
        Processor::parseSize(*text, origin);
    if (const std::string* text = attribute(attributes, "size"))
        Processor::parseSize(*text, extent);
    extent(std::max(0., extent.x), std::max(0., extent.y));
    return CRect(origin, extent);
}

// Send modes of the four kick-button names, or -1 for another name.
int kickButtonMode(const std::string& name)
{
    if (name == "SorbelKickButton" || name == "SorbelKickButtonU")
        return CKickButtonSb::kSendRelease;
    if (name == "SorbelKickButtonDU")
        return CKickButtonSb::kSendPressAndRelease;
    if (name == "SorbelKickButtonD")
        return CKickButtonSb::kSendPress;
    return -1;
}

CView* makeKickButton(const std::string& name, const UIAttributes& attributes,
                      const IUIDescription* description)
{
    int32_t tag = -1;
    IControlListener* listener = nullptr;
    if (const std::string* tagName = attribute(attributes, "control-tag")) {
        tag = description->getTagForName(tagName->c_str());
        listener = description->getControlListener(tagName->c_str());
    }
    const SharedPointer<CBitmap> background = resourceBitmap(attribute(attributes, "bitmap"));
    CPoint offset;
    if (const std::string* text = attribute(attributes, "background-offset"))
        Processor::parseSize(*text, offset);
    auto* button = new CKickButtonSb(viewRect(attributes), listener, tag, background, offset);
    button->setMouseMode(static_cast<uint32_t>(kickButtonMode(name)));
    return button;
}

CView* makePad(const std::string& name, const UIAttributes& attributes,
               const IUIDescription* description)
{
    CColor colours[3] = {kWhiteCColor, kWhiteCColor, kWhiteCColor};
    const char* colourNames[3] = {"back-color", "frame-color", "font-color"};
    for (int i = 0; i < 3; ++i)
        if (const std::string* text = attribute(attributes, colourNames[i]))
            description->getColor(text->c_str(), colours[i]);

    auto* pad = new CXYPadSb(viewRect(attributes));
    pad->joystickMode = name == "Joystick";
    pad->setBackColor(colours[0]);
    pad->setFrameColor(colours[1]);
    pad->setFontColor(colours[2]);
    // A negative line width or radius would stop all drawing of the frame.
    if (const std::string* text = attribute(attributes, "frame-width"))
        pad->setFrameWidth(std::max(0., boundedCoordinate(readInteger(text))));
    if (const std::string* text = attribute(attributes, "round-rect-radius"))
        pad->setRoundRectRadius(std::max(0., boundedCoordinate(readInteger(text))));
    const std::pair<const char*, int32_t> styleBits[] = {{"style-round-rect", kRoundRectStyle},
                                                         {"style-no-frame", kNoFrame}};
    for (const auto& [flag, bit] : styleBits) {
        const std::string* text = attribute(attributes, flag);
        const bool on = text && *text == "true";
        pad->setStyle(on ? (pad->getStyle() | bit) : (pad->getStyle() & ~bit));
    }
    return pad;
}

// A units label or edit for the plug-in's control at the position the tag names; null when the
// tag names none.
CView* makeUnitsView(bool edit, const UIAttributes& attributes, const IUIDescription* description,
                     CPlugIn& plugIn)
{
    SharedPointer<CBitmap> background;
    const std::string* bitmapName = attribute(attributes, "bitmap");
    if (bitmapName && !bitmapName->empty())
        background = resourceBitmap(bitmapName);
    int32_t tag = -1;
    IControlListener* listener = nullptr;
    if (const std::string* tagName = attribute(attributes, "control-tag")) {
        tag = description->getTagForName(tagName->c_str());
        if (edit)
            listener = description->getControlListener(tagName->c_str());
    }
    CUICtrl* ctrl = plugIn.getUICtrlByListIndex(static_cast<unsigned>(tag));
    if (!ctrl)
        return nullptr;
    const std::string* title = attribute(attributes, "title");
    const CRect rect = viewRect(attributes);
    const UTF8StringPtr text = title ? title->c_str() : nullptr;

    // The units are trimmed of trailing blanks for the view and in the plug-in's descriptor.
    std::vector<char> units(ctrl->units, ctrl->units + std::strlen(ctrl->units) + 1);
    CView* view = nullptr;
    if (edit) {
        auto* unitsEdit = new CTextEditSb(rect, listener, tag, text, background, 0);
        unitsEdit->setUnitsString(units.data());
        view = unitsEdit;
    } else {
        auto* label = new CTextLabelSb(rect, text, background, 0);
        label->setUnitsString(units.data());
        view = label;
    }
    if (std::strcmp(units.data(), ctrl->units) != 0)
        ctrl->setUnits(units.data());
    return view;
}

// Sets a meter's detector from the plug-in's controls named like its control tag (the last one
// stands); a needle meter only takes a control that has a meter.
void setUpDetector(CVuMeterSb& meter, const std::string& tagName, bool needle, CPlugIn& plugIn)
{
    const int count = plugIn.getControlCount();
    for (int i = 0; i < count; ++i) {
        const CUICtrl* ctrl = plugIn.getUICtrlByListIndex(static_cast<unsigned>(i));
        if (!ctrl || tagName != ctrl->label || (needle && !ctrl->pMeter))
            continue;
        meter.initDetector(kMeterRate, ctrl->meterAttackMs, ctrl->meterReleaseMs, true,
                           ctrl->meterMode, ctrl->meterLog);
    }
}

// An LED or needle meter; null when the element lacks one of the attributes a meter needs.
CView* makeMeter(const std::string& name, bool needle, const UIAttributes& attributes,
                 CPlugIn& plugIn)
{
    const std::string* ledText = attribute(attributes, "num-led");
    const std::string* onName = attribute(attributes, "bitmap");
    const std::string* offName = attribute(attributes, "off-bitmap");
    if (!attribute(attributes, "size") || !attribute(attributes, "origin") || !onName ||
        !offName || !ledText)
        return nullptr;
    const SharedPointer<CBitmap> on = resourceBitmap(onName);
    const SharedPointer<CBitmap> off = resourceBitmap(offName);
    const bool inverted = needle ? contains(name, "InvertedAnalogMeterView")
                                 : name == "InvertedMeterView";
    auto* meter = new CVuMeterSb(viewRect(attributes), on, off, readInteger(ledText), inverted,
                                 needle, kVertical);
    if (needle) {
        meter->setHtOneImage(numberAfter(name, "_H"));
        meter->setImageCount(std::strtod(ledText->c_str(), nullptr));
        meter->setZero_dB_Frame(numberAfter(name, "_Z"));
    }
    if (const std::string* tagName = attribute(attributes, "control-tag"))
        setUpDetector(*meter, *tagName, needle, plugIn);
    return meter;
}

// Reads the parameter ids of a pad sub-controller's name: x after "_X" up to "_Y", y after "_Y"
// (both markers searched from the start of the name, each id read like atoi).
enum class IdRule { kFound, kMissingMarker, kWrongOrder };
IdRule padIds(const std::string& name, ParamID& x, ParamID& y)
{
    const size_t posX = name.find("_X");
    const size_t posY = name.find("_Y");
    if (posX == std::string::npos || posY == std::string::npos)
        return IdRule::kMissingMarker;
    if (posX >= posY)
        return IdRule::kWrongOrder;
    x = static_cast<ParamID>(readInteger(name.substr(posX + 2, posY - posX - 2).c_str()));
    y = static_cast<ParamID>(readInteger(name.c_str() + posY + 2));
    return IdRule::kFound;
}

// The ids of a "Joystick_" or "TrackPad_" name; a "Joystick_" name whose markers stand in the
// wrong order may still be a "TrackPad_" name.
bool padControllerIds(const std::string& name, ParamID& x, ParamID& y)
{
    if (contains(name, "Joystick_")) {
        const IdRule rule = padIds(name, x, y);
        if (rule != IdRule::kWrongOrder)
            return rule == IdRule::kFound;
    }
    return contains(name, "TrackPad_") && padIds(name, x, y) == IdRule::kFound;
}

// Runs a delegate hook; a failure (out of memory) gives no view rather than reaching the host.
template <class Make>
auto orNull(Make make) -> decltype(make())
{
    try {
        return make();
    } catch (...) {
        return nullptr;
    }
}

} // namespace

bool Processor::parseSize(const std::string& text, CPoint& point)
{
    const size_t comma = text.find(',');
    if (comma == std::string::npos)
        return false;
    point.x = boundedCoordinate(static_cast<CCoord>(readInteger(text.c_str())));
    point.y = boundedCoordinate(static_cast<CCoord>(readInteger(text.c_str() + comma + 1)));
    return true;
}

IPlugView* PLUGIN_API Processor::createView(FIDString name)
{
    if (!m_plugIn || !name || std::strcmp(name, ViewType::kEditor) != 0 || !m_plugIn->m_hasEditor)
        return nullptr;
    return orNull([this]() -> IPlugView* {
        // With an editor, the WAV reader can ask the user for a file.
        installWaveFileChooser();
        // The plug-in reads only the message and the answer of this block.
        VSTGUI_VIEW_INFO query{};
        query.message = VIEW_MSG_QUERY_OWN_GUI;
        query.hasOwnGui = false;
        m_plugIn->showGUI(&query);
        if (query.hasOwnGui) {
            ViewRect size(0, 0, 100, 100);
            auto* view = new CSorbelCustomView(this, &size);
            view->setPlugIn(m_plugIn);
            return view;
        }
        auto* editor = new VST3EditorSb(this, kTemplateName, kDescriptionFile);
        if (!editor->getUIDescription()) {
            // Offering a view that cannot attach would leave the host an empty window: no view
            // tells the host there is no editor (a VST 2 host sees no editor flag), and the
            // user reads why.
            std::fprintf(stderr, "Vellicor: no editor: %s\n", editor->getDescriptionError().c_str());
            editor->release();
            return nullptr;
        }
        editor->setKnobMode(m_plugIn->m_optionInts[2]);
        editor->setPlugIn(m_plugIn);
        return editor;
    });
}

void Processor::didOpen(VSTGUI::VST3Editor* editor)
{
    if (m_plugIn && editor)
        sendEditorNotice(VIEW_MSG_EDITOR_OPENED);
}

void Processor::willClose(VSTGUI::VST3Editor* /*editor*/)
{
    if (m_plugIn)
        sendEditorNotice(VIEW_MSG_EDITOR_CLOSING);
}

CView* Processor::createCustomView(UTF8StringPtr name, const UIAttributes& attributes,
                                   const IUIDescription* description, VST3Editor* /*editor*/)
{
    if (!m_plugIn || !name || !description)
        return nullptr;
    return orNull([&]() -> CView* {
        const std::string viewName(name);
        if (kickButtonMode(viewName) >= 0)
            return makeKickButton(viewName, attributes, description);
        if (viewName == "TrackPad" || viewName == "Joystick")
            return makePad(viewName, attributes, description);
        if (viewName == "UnitsEdit" && m_unitsViewsOn)
            return makeUnitsView(true, attributes, description, *m_plugIn);
        if (viewName == "UnitsLabel" && m_unitsViewsOn)
            return makeUnitsView(false, attributes, description, *m_plugIn);
        // A meter element that lacks what a meter needs goes on down the list.
        if (contains(viewName, "AnalogMeterView"))
            if (CView* meter = makeMeter(viewName, true, attributes, *m_plugIn))
                return meter;
        if (viewName == "InvertedMeterView" || viewName == "MeterView")
            if (CView* meter = makeMeter(viewName, false, attributes, *m_plugIn))
                return meter;
        if (viewName.empty())
            return nullptr;
        return customViewFromPlugIn(name, attributes, description);
    });
}

CView* Processor::customViewFromPlugIn(UTF8StringPtr name, const UIAttributes& attributes,
                                       const IUIDescription* description)
{
    m_guiInfo.message = VIEW_MSG_CUSTOM_VIEW;
    m_guiInfo.spareText = "";
    m_guiInfo.editor = nullptr;
    m_guiInfo.window = nullptr;
    m_guiInfo.listener = nullptr;
    m_guiInfo.moduleHandle = nullptr;
    m_guiInfo.sparePointer = nullptr;
    m_guiInfo.hasOwnGui = false;
    m_guiInfo.guiWidth = 0;
    m_guiInfo.guiHeight = 0;
    m_guiInfo.viewName = name;

    m_guiInfo.controlTag = -1;
    const std::string* tagName = attribute(attributes, "control-tag");
    if (tagName && !tagName->empty()) {
        m_guiInfo.controlTag = description->getTagForName(tagName->c_str());
        m_guiInfo.listener = description->getControlListener(tagName->c_str());
    }

    // Coordinates are bounded, so they fit the block's integers.
    const CRect rect = viewRect(attributes);
    m_guiInfo.viewRect[0] = static_cast<int32_t>(rect.left);
    m_guiInfo.viewRect[1] = static_cast<int32_t>(rect.top);
    m_guiInfo.viewRect[2] = static_cast<int32_t>(rect.bottom);
    m_guiInfo.viewRect[3] = static_cast<int32_t>(rect.right);
    CPoint offset;
    if (const std::string* text = attribute(attributes, "background-offset"))
        parseSize(*text, offset);
    m_guiInfo.offset[0] = static_cast<int32_t>(offset.x);
    m_guiInfo.offset[1] = static_cast<int32_t>(offset.y);

    // Texts and colours that the block points to live until the plug-in has answered.
    const std::string bitmapFile = resourceFileName(attribute(attributes, "bitmap"));
    const std::string handleFile = resourceFileName(attribute(attributes, "handle-bitmap"));
    const std::string offFile = resourceFileName(attribute(attributes, "off-bitmap"));
    m_guiInfo.bitmapFile = bitmapFile.c_str();
    m_guiInfo.handleBitmapFile = handleFile.c_str();
    m_guiInfo.offBitmapFile = offFile.c_str();
    const std::string* orientation = attribute(attributes, "orientation");
    m_guiInfo.orientation = orientation ? orientation->c_str() : "";

    CColor colours[3] = {kWhiteCColor, kWhiteCColor, kWhiteCColor};
    CColor** fields[3] = {&m_guiInfo.backColor, &m_guiInfo.frameColor, &m_guiInfo.fontColor};
    const char* colourNames[3] = {"back-color", "frame-color", "font-color"};
    for (int i = 0; i < 3; ++i) {
        const std::string* text = attribute(attributes, colourNames[i]);
        *fields[i] = nullptr;
        if (text && !text->empty()) {
            description->getColor(text->c_str(), colours[i]);
            *fields[i] = &colours[i];
        }
    }
    m_guiInfo.frameWidth = readInteger(attribute(attributes, "frame-width"));
    m_guiInfo.roundRectRadius = readInteger(attribute(attributes, "round-rect-radius"));
    const std::string* roundRect = attribute(attributes, "style-round-rect");
    const std::string* noFrame = attribute(attributes, "style-no-frame");
    m_guiInfo.roundRect = roundRect && *roundRect == "true";
    m_guiInfo.noFrame = noFrame && *noFrame == "true";
    m_guiInfo.frameHeight = readInteger(attribute(attributes, "height-of-one-image"));
    m_guiInfo.subPixmaps = readInteger(attribute(attributes, "sub-pixmaps"));

    // The answer to message 3 is the plug-in's view, which passes to the editor.
    return static_cast<CView*>(sendGuiInfo());
}

IController* Processor::createSubController(UTF8StringPtr name,
                                            const IUIDescription* /*description*/,
                                            VST3Editor* editor)
{
    if (!m_plugIn || !name)
        return nullptr;
    return orNull([&]() -> IController* {
        const std::string controllerName(name);
        const bool vectorJoystick = controllerName == "VectorJoystick";
        ParamID x = kParamJoystickX, y = kParamJoystickY;
        if (!vectorJoystick && !padControllerIds(controllerName, x, y))
            return nullptr;
        // A pad controller needs both parameters; ids that name none make no controller.
        Parameter* xParameter = getParameterObject(x);
        Parameter* yParameter = getParameterObject(y);
        if (!xParameter || !yParameter)
            return nullptr;
        if (vectorJoystick)
            return new PadController(editor, this, xParameter, yParameter);
        return new CPadControllerSb(editor, this, xParameter, yParameter);
    });
}

} // namespace Vodu2VST3
} // namespace Vst
} // namespace Steinberg
