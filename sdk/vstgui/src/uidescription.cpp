/*
 * Loads a UI description from XML and builds views from its templates. parse reads the file under
 * a size limit and hands the text to parseText, which uses TreeBuilder and expat to build an
 * element tree within fixed bounds, and interpret then fills the name maps for bitmaps, colours,
 * fonts, control tags and templates. createView expands a template through createViewFromNode,
 * which recurses into child views and included templates, lets the current controller supply
 * custom views and sub-controllers, and uses createStandardView and applyAttributes for the
 * built-in classes. currentController, templateStack and viewsBuilt are shared state, saved or
 * reset around each build. Getters resolve names to resources, and lookup methods map resources
 * back to names.
 */
#include "vstgui/uidescription/uidescription.h"
#include "vstgui/lib/cbuttons.h"
#include "vstgui/lib/ccontrol.h"
#include "vstgui/lib/cknob.h"
#include "vstgui/lib/cparamdisplay.h"
#include "vstgui/lib/cslider.h"
#include "vstgui/lib/cvumeter.h"
#include "vstgui/lib/cxypad.h"

#include <expat.h>

#include <algorithm>
#include <initializer_list>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace VSTGUI {

namespace {

// Attribute count and length over these caps make the document malformed; sub-pixmap and LED
// counts are clamped to theirs.
constexpr size_t kMaxAttributeLength = 4096;
constexpr int32_t kMaxAttributes = 64;
constexpr int32_t kMaxSubPixmaps = 4096;
constexpr int32_t kMaxLeds = 1024;

// Builds the element tree with expat, refusing what the bounds do not allow.
struct TreeBuilder {
    // stack points at the open elements, which are owned through root; its size is the current
    // nesting depth.
    XML_Parser parser = nullptr;
    std::unique_ptr<UIDescription::Node> root;
    std::vector<UIDescription::Node*> stack;
    int32_t elements = 0;
    std::string error;

    void fail(const std::string& message)
    {
        // Only the first message is kept, and start returns early once an error is set, so nothing
        // is added after a failure.
        if (error.empty())
            error = message;
        XML_StopParser(parser, XML_FALSE);
    }

    static void XMLCALL start(void* data, const XML_Char* name, const XML_Char** atts)
    {
        auto* self = static_cast<TreeBuilder*>(data);
        if (!self->error.empty())
            return;
        // The counter rises before the test, so the element that crosses the limit is refused.
        if (++self->elements > UIDescription::kMaxElements)
            return self->fail("too many elements");
        if (static_cast<int32_t>(self->stack.size()) >= UIDescription::kMaxDepth)
            return self->fail("elements nested too deep");
        auto node = std::make_unique<UIDescription::Node>();
        node->name = name;
        int32_t count = 0;
        // atts is expat's null-terminated list of name and value pairs, so values are at odd
        // indexes.
        for (int i = 0; atts[i]; i += 2) {
            if (++count > kMaxAttributes)
                return self->fail(std::string("too many attributes in element ") + name);
            if (std::strlen(atts[i + 1]) > kMaxAttributeLength)
                return self->fail(std::string("attribute too long: ") + atts[i]);
            node->attributes.setAttribute(atts[i], atts[i + 1]);
        }
        // The raw pointer is taken before the move empties node; the element stays alive in the
        // tree.
        UIDescription::Node* raw = node.get();
        if (self->stack.empty()) {
            if (self->root)
                return self->fail("more than one root element");
            self->root = std::move(node);
        } else {
            self->stack.back()->children.push_back(std::move(node));
        }
        self->stack.push_back(raw);
    }

    static void XMLCALL end(void* data, const XML_Char* /*name*/)
    {
        auto* self = static_cast<TreeBuilder*>(data);
        // Guarded because a start handler that fails returns before pushing.
        if (!self->stack.empty())
            self->stack.pop_back();
    }

    static void XMLCALL doctype(void* data, const XML_Char*, const XML_Char*, const XML_Char*, int)
    {
        // Any DOCTYPE stops parsing, so no document with an internal subset or declared entities
        // reaches the tree.
        static_cast<TreeBuilder*>(data)->fail("document type declarations are not accepted");
    }

    static void XMLCALL entity(void* data, const XML_Char*, int, const XML_Char*, int,
                               const XML_Char*, const XML_Char*, const XML_Char*, const XML_Char*)
    {
        static_cast<TreeBuilder*>(data)->fail("entity declarations are not accepted");
    }
};

CCoord clampCoordinate(double v)
{
    return std::max(-UIDescription::kMaxCoordinate, std::min(UIDescription::kMaxCoordinate, v));
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool isTrue(const UIAttributes& a, const char* name)
{
    const std::string* v = a.getAttributeValue(name);
    return v && *v == "true";
}

// Sets or clears each bit whose boolean attribute is present.
int32_t flagsFromAttributes(const UIAttributes& a, int32_t flags,
                            std::initializer_list<std::pair<const char*, int32_t>> table)
{
    bool on = false;
    for (const auto& entry : table) {
        // Example: flags 0b101 with draw-back "false" clears that bit, while an absent attribute
        // or text such as "yes" leaves its bit as it was.
        if (a.getBooleanAttribute(entry.first, on))
            flags = on ? (flags | entry.second) : (flags & ~entry.second);
    }
    return flags;
}

} // namespace

UIDescription::UIDescription(const CResourceDescription& file) : xmlFile(file) {}

UIDescription::~UIDescription() = default;

bool UIDescription::parse()
{
    lastError.clear();
    // Only a description named by a string can be resolved to a file.
    if (xmlFile.type != CResourceDescription::kStringType) {
        lastError = "no description file named";
        return false;
    }
    const std::string path = resolveResourcePath(xmlFile.name);
    if (path.empty()) {
        lastError = "no file " + xmlFile.name + " inside the resources folder " + getResourcePath();
        return false;
    }
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        lastError = "cannot open " + path;
        return false;
    }
    std::string data;
    char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof(buffer), f)) > 0) {
        // The size is checked before appending, so the buffer never grows past kMaxFileSize.
        if (data.size() + n > kMaxFileSize) {
            std::fclose(f);
            lastError = "description file larger than the limit";
            return false;
        }
        data.append(buffer, n);
    }
    std::fclose(f);
    return parseText(data.data(), data.size());
}

bool UIDescription::parseText(const char* data, size_t size)
{
    // All maps are emptied first, so a failed parse leaves an empty description and not a mix of
    // old and new entries.
    root.reset();
    bitmaps.clear();
    colors.clear();
    fonts.clear();
    controlTags.clear();
    templates.clear();
    lastError.clear();
    if (!data || size > kMaxFileSize) {
        lastError = "description larger than the limit";
        return false;
    }
    TreeBuilder builder;
    builder.parser = XML_ParserCreate("UTF-8");
    if (!builder.parser) {
        lastError = "cannot create the XML parser";
        return false;
    }
    XML_SetUserData(builder.parser, &builder);
    XML_SetElementHandler(builder.parser, &TreeBuilder::start, &TreeBuilder::end);
    XML_SetStartDoctypeDeclHandler(builder.parser, &TreeBuilder::doctype);
    XML_SetEntityDeclHandler(builder.parser, &TreeBuilder::entity);
    // The whole text is parsed in one final call.
    const XML_Status status =
        XML_Parse(builder.parser, data, static_cast<int>(size), XML_TRUE);
    // A handler's message wins because XML_StopParser also makes XML_Parse fail; only otherwise is
    // expat's own error used, with its line.
    if (status != XML_STATUS_OK && builder.error.empty()) {
        char where[64];
        std::snprintf(where, sizeof(where), " at line %lu",
                      static_cast<unsigned long>(XML_GetCurrentLineNumber(builder.parser)));
        builder.error = std::string(XML_ErrorString(XML_GetErrorCode(builder.parser))) + where;
    }
    XML_ParserFree(builder.parser);
    if (!builder.error.empty()) {
        lastError = "malformed description: " + builder.error;
        return false;
    }
    root = std::move(builder.root);
    if (!interpret()) {
        // interpret may fail after filling some maps, so they are emptied again; lastError keeps
        // interpret's message.
        root.reset();
        bitmaps.clear();
        colors.clear();
        fonts.clear();
        controlTags.clear();
        templates.clear();
        return false;
    }
    return true;
}

bool UIDescription::interpret()
{
    if (!root || root->name != "vstgui-ui-description") {
        lastError = "the root element is not vstgui-ui-description";
        return false;
    }
    const std::string* version = root->attributes.getAttributeValue("version");
    // A missing version is accepted; a present one must be exactly "1".
    if (version && *version != "1") {
        lastError = "unsupported description version " + *version;
        return false;
    }
    // Sections with other names are ignored. Any bad entry fails the whole description, and a
    // repeated name overwrites the earlier entry.
    for (const auto& section : root->children) {
        if (section->name == "bitmaps") {
            for (const auto& b : section->children) {
                const std::string* name = b->attributes.getAttributeValue("name");
                const std::string* path = b->attributes.getAttributeValue("path");
                if (b->name != "bitmap" || !name || !path) {
                    lastError = "a bitmap needs a name and a path";
                    return false;
                }
                // Only the path is stored; getBitmap loads the bitmap on first use.
                bitmaps[*name].path = *path;
            }
        } else if (section->name == "colors") {
            for (const auto& c : section->children) {
                const std::string* name = c->attributes.getAttributeValue("name");
                const std::string* rgba = c->attributes.getAttributeValue("rgba");
                // rgba wins when both are present; parseColor accepts either length for both
                // attributes.
                if (!rgba)
                    rgba = c->attributes.getAttributeValue("rgb");
                CColor color;
                if (c->name != "color" || !name || !rgba || !parseColor(*rgba, color)) {
                    lastError = "a colour needs a name and a value #rrggbb or #rrggbbaa";
                    return false;
                }
                colors[*name] = color;
            }
        } else if (section->name == "fonts") {
            for (const auto& f : section->children) {
                const std::string* name = f->attributes.getAttributeValue("name");
                const std::string* family = f->attributes.getAttributeValue("font-name");
                if (f->name != "font" || !name) {
                    lastError = "a font needs a name";
                    return false;
                }
                // A missing or unparsable size stays 12, and any size is clamped to 1 through 512.
                double size = 12;
                f->attributes.getDoubleAttribute("size", size);
                size = std::max(1., std::min(512., size));
                int32_t style = 0;
                if (isTrue(f->attributes, "bold"))
                    style |= kBoldFace;
                if (isTrue(f->attributes, "italic"))
                    style |= kItalicFace;
                // owned adopts the new font's reference, so the map holds it.
                fonts[*name] = owned(new CFontDesc(family ? family->c_str() : "sans-serif", size, style));
            }
        } else if (section->name == "control-tags") {
            for (const auto& t : section->children) {
                const std::string* name = t->attributes.getAttributeValue("name");
                int32_t tag = 0;
                if (t->name != "control-tag" || !name || !t->attributes.getIntegerAttribute("tag", tag)) {
                    lastError = "a control tag needs a name and an integer tag";
                    return false;
                }
                controlTags[*name] = tag;
            }
        } else if (section->name == "template") {
            const std::string* name = section->attributes.getAttributeValue("name");
            if (!name) {
                lastError = "a template needs a name";
                return false;
            }
            // The template keeps a raw pointer into the tree owned by root, valid until the next
            // parseText resets it.
            templates[*name] = section.get();
        }
    }
    return true;
}

bool UIDescription::parseColor(const std::string& text, CColor& color)
{
    // Example: "#ff8000" gives 255, 128, 0 with alpha 255, and "#ff800080" sets alpha to 128; the
    // loop reads (7 - 1) / 2 = 3 or (9 - 1) / 2 = 4 pairs.
    if ((text.size() != 7 && text.size() != 9) || text[0] != '#')
        return false;
    uint8_t parts[4] = {0, 0, 0, 255};
    for (size_t i = 0; i < (text.size() - 1) / 2; ++i) {
        const int hi = hexDigit(text[1 + 2 * i]);
        const int lo = hexDigit(text[2 + 2 * i]);
        if (hi < 0 || lo < 0)
            return false;
        parts[i] = static_cast<uint8_t>(hi * 16 + lo);
    }
    color = CColor(parts[0], parts[1], parts[2], parts[3]);
    return true;
}

const UIDescription::Node* UIDescription::findTemplate(const std::string& name) const
{
    auto it = templates.find(name);
    return it == templates.end() ? nullptr : it->second;
}

std::vector<std::string> UIDescription::getTemplateNames() const
{
    std::vector<std::string> names;
    for (const auto& t : templates)
        names.push_back(t.first);
    return names;
}

const UIAttributes* UIDescription::getViewAttributes(UTF8StringPtr name) const
{
    const Node* node = name ? findTemplate(name) : nullptr;
    return node ? &node->attributes : nullptr;
}

CView* UIDescription::createView(UTF8StringPtr templateName, IController* controller)
{
    const Node* node = templateName ? findTemplate(templateName) : nullptr;
    if (!node) {
        // An unknown or null name fails here before any state is touched.
        lastError = std::string("no template ") + (templateName ? templateName : "");
        return nullptr;
    }
    IController* saved = currentController;
    currentController = controller;
    // templateStack starts with the top template so that an include of it is refused as a cycle.
    templateStack.assign(1, templateName);
    viewsBuilt = 0;
    CView* view = createViewFromNode(*node, 0);
    templateStack.clear();
    currentController = saved;
    // Nodes past the limit come back null while their parents survive, so an overflowing build is
    // dropped as a whole here.
    if (viewsBuilt > kMaxViews) {
        // Nothing of a refused template is handed out.
        if (view)
            view->forget();
        lastError = std::string("template ") + templateName + " builds more than the limit of views";
        return nullptr;
    }
    return view;
}

CRect UIDescription::viewRect(const UIAttributes& a) const
{
    CPoint origin, extent;
    // A missing or unparsable point leaves origin or extent at their default.
    a.getPointAttribute("origin", origin);
    a.getPointAttribute("size", extent);
    // Origin is clamped to within kMaxCoordinate either way and size to 0 through kMaxCoordinate,
    // so a size of "-5,30" becomes (0, 30).
    origin(clampCoordinate(origin.x), clampCoordinate(origin.y));
    extent(std::max(0., std::min(kMaxCoordinate, extent.x)),
           std::max(0., std::min(kMaxCoordinate, extent.y)));
    return CRect(origin, extent);
}

CView* UIDescription::createViewFromNode(const Node& node, int32_t depth)
{
    // depth rises for both child views and template includes.
    if (depth > kMaxViewDepth) {
        lastError = "views nested too deep";
        return nullptr;
    }
    // The count rises before the test, so createView can see the overflow even though only null is
    // returned here.
    if (++viewsBuilt > kMaxViews)
        return nullptr;
    const UIAttributes& attributes = node.attributes;

    // A view element naming a template takes that template's views, placed at its own origin.
    if (node.name == "view") {
        if (const std::string* include = attributes.getAttributeValue("template")) {
            const Node* other = findTemplate(*include);
            if (!other) {
                lastError = "no template " + *include;
                return nullptr;
            }
            // Example: A including B, which includes A again, is refused; the null result makes
            // the parent skip that child.
            if (std::find(templateStack.begin(), templateStack.end(), *include) != templateStack.end()) {
                lastError = "template " + *include + " includes itself";
                return nullptr;
            }
            templateStack.push_back(*include);
            CView* view = createViewFromNode(*other, depth + 1);
            templateStack.pop_back();
            CPoint origin;
            // Only the including element's origin moves the view; the size stays the template's.
            if (view && attributes.getPointAttribute("origin", origin)) {
                CRect r(view->getViewSize());
                r.moveTo(clampCoordinate(origin.x), clampCoordinate(origin.y));
                view->setViewSize(r, false);
            }
            return view;
        }
    }

    IController* saved = currentController;
    IController* subController = nullptr;
    if (const std::string* name = attributes.getAttributeValue("sub-controller")) {
        // The sub-controller becomes current for this subtree only and is restored at the end.
        if (currentController)
            subController = currentController->createSubController(name->c_str(), this);
        if (subController)
            currentController = subController;
    }

    CView* view = nullptr;
    if (attributes.hasAttribute("custom-view-name") && currentController)
        view = currentController->createView(attributes, this);
    const std::string* className = attributes.getAttributeValue("class");
    if (view)
        applyAttributes(view, attributes);
    else
        view = createStandardView(className ? *className : std::string(), attributes);

    if (auto* container = dynamic_cast<CViewContainer*>(view)) {
        // Only children named view are built, and failed children are left out of the container.
        for (const auto& child : node.children) {
            if (child->name != "view")
                continue;
            if (CView* childView = createViewFromNode(*child, depth + 1))
                container->addView(childView);
        }
    }
    if (view && currentController)
        view = currentController->verifyView(view, attributes, this);

    // A sub-controller is attached to the final view; with no view it is released, by forget when
    // reference counted and by delete otherwise.
    if (subController) {
        if (view)
            view->setAttachedController(subController);
        else if (auto* ref = dynamic_cast<IReference*>(subController))
            ref->forget();
        else
            delete subController;
    }
    currentController = saved;
    return view;
}

CView* UIDescription::createStandardView(const std::string& className, const UIAttributes& a)
{
    const CRect r = viewRect(a);
    CView* view = nullptr;
    if (className == "CView") {
        view = new CView(r);
    } else if (className == "CParamDisplay") {
        view = new CParamDisplay(r);
    } else if (className == "CTextLabel") {
        view = new CTextLabel(r);
    } else if (className == "CTextEdit") {
        view = new CTextEdit(r, nullptr, -1);
    } else if (className == "CKickButton") {
        view = new CKickButton(r, nullptr, -1, nullptr);
    } else if (className == "COnOffButton") {
        view = new COnOffButton(r, nullptr, -1);
    } else if (className == "CKnob") {
        view = new CKnob(r, nullptr, -1, nullptr, nullptr);
    } else if (className == "CAnimKnob") {
        view = new CAnimKnob(r, nullptr, -1, nullptr);
    } else if (className == "CSlider" || className == "CVerticalSlider" ||
               className == "CHorizontalSlider") {
        // Orientation, handle and its offset decide the slider's travel, so they come first.
        bool vertical = className == "CVerticalSlider";
        if (const std::string* o = a.getAttributeValue("orientation"))
            vertical = *o == "vertical";
        CBitmap* handle = nullptr;
        if (const std::string* h = a.getAttributeValue("handle-bitmap"))
            handle = getBitmap(h->c_str());
        CPoint handleOffset;
        a.getPointAttribute("handle-offset", handleOffset);
        handleOffset(clampCoordinate(handleOffset.x), clampCoordinate(handleOffset.y));
        // With no handle a 1 by 1 handle is assumed. Example, horizontal: left 10, right 210,
        // offset x 5, handle width 20 gives minPos 15 and maxPos max(15, 210 - 5 - 20) = 185.
        const CCoord hw = handle ? handle->getWidth() : 1;
        const CCoord hh = handle ? handle->getHeight() : 1;
        int32_t style = vertical ? (kVertical | kBottom) : (kHorizontal | kLeft);
        if (isTrue(a, "reverse-orientation"))
            style = vertical ? (kVertical | kTop) : (kHorizontal | kRight);
        const int32_t minPos = static_cast<int32_t>(vertical ? r.top + handleOffset.y
                                                             : r.left + handleOffset.x);
        const int32_t maxPos = static_cast<int32_t>(
            vertical ? std::max<CCoord>(minPos, r.bottom - handleOffset.y - hh)
                     : std::max<CCoord>(minPos, r.right - handleOffset.x - hw));
        auto* slider = new CSlider(r, nullptr, -1, minPos, maxPos, handle, nullptr, CPoint(0, 0), style);
        // Only the component across the travel is set from the attribute, since the offset along
        // the travel is already in minPos and maxPos.
        if (a.hasAttribute("handle-offset"))
            slider->setOffsetHandle(vertical ? CPoint(handleOffset.x, slider->getOffsetHandle().y)
                                             : CPoint(slider->getOffsetHandle().x, handleOffset.y));
        view = slider;
    } else if (className == "CVuMeter") {
        int32_t leds = 1;
        a.getIntegerAttribute("num-led", leds);
        const std::string* o = a.getAttributeValue("orientation");
        // num-led is clamped to 1 through kMaxLeds, and the meter is vertical unless orientation
        // is exactly "horizontal".
        view = new CVuMeter(r, nullptr, nullptr, std::max(1, std::min(kMaxLeds, leds)),
                            (o && *o == "horizontal") ? kHorizontal : kVertical);
    } else if (className == "CXYPad") {
        view = new CXYPad(r);
    } else {
        // A missing or unknown class gives a plain container.
        view = new CViewContainer(r);
    }
    applyAttributes(view, a);
    return view;
}

bool UIDescription::getColorAttribute(const UIAttributes& a, const char* name, CColor& color) const
{
    const std::string* v = a.getAttributeValue(name);
    // The value may be a colour name or a literal "#rrggbb" or "#rrggbbaa", through getColor.
    return v && getColor(v->c_str(), color);
}

// Applies the attributes that the view's classes understand.
void UIDescription::applyAttributes(CView* view, const UIAttributes& a)
{
    if (!view)
        return;
    // Origin and size are applied separately, so giving one keeps the other; the mouseable area
    // follows the new rectangle.
    if (a.hasAttribute("origin") || a.hasAttribute("size")) {
        CRect r = view->getViewSize();
        const CRect given = viewRect(a);
        if (a.hasAttribute("origin"))
            r.moveTo(given.getTopLeft());
        if (a.hasAttribute("size"))
            r.setSize(given.getSize());
        view->setViewSize(r, false);
        view->setMouseableArea(r);
    }
    bool flag = false;
    if (a.getBooleanAttribute("transparent", flag))
        view->setTransparency(flag);
    if (a.getBooleanAttribute("mouse-enabled", flag))
        view->setMouseEnabled(flag);
    if (a.getBooleanAttribute("wants-focus", flag))
        view->setWantsFocus(flag);
    auto* vu = dynamic_cast<CVuMeter*>(view);
    if (const std::string* b = a.getAttributeValue("bitmap"))
        view->setBackground(getBitmap(b->c_str()));

    CColor color;
    if (auto* container = dynamic_cast<CViewContainer*>(view)) {
        if (getColorAttribute(a, "background-color", color))
            container->setBackgroundColor(color);
    }

    auto* control = dynamic_cast<CControl*>(view);
    if (!control)
        return;
    if (const std::string* tagName = a.getAttributeValue("control-tag")) {
        // The tag is -1 for an unknown name unless the controller supplies one.
        control->setTag(getTagForName(tagName->c_str()));
        control->setListener(getControlListener(tagName->c_str()));
    }
    double d = 0;
    if (a.getDoubleAttribute("min-value", d))
        control->setMin(static_cast<float>(d));
    if (a.getDoubleAttribute("max-value", d))
        control->setMax(static_cast<float>(d));
    if (a.getDoubleAttribute("default-value", d))
        control->setDefaultValue(static_cast<float>(d));
    CPoint offset;
    const bool hasOffset = a.getPointAttribute("background-offset", offset);

    if (auto* multi = dynamic_cast<IMultiBitmapControl*>(view)) {
        if (a.getDoubleAttribute("height-of-one-image", d))
            multi->setHeightOfOneImage(std::max(0., std::min(kMaxCoordinate, d)));
        int32_t n = 0;
        // Without an explicit count, the count is derived from the background: a 300 high bitmap
        // with 30 high images gives 10; images under 1 high are skipped to keep the division
        // bounded.
        if (a.getIntegerAttribute("sub-pixmaps", n))
            multi->setNumSubPixmaps(std::max(0, std::min(kMaxSubPixmaps, n)));
        else if (view->getBackground() && multi->getHeightOfOneImage() >= 1)
            multi->setNumSubPixmaps(std::min<int32_t>(
                kMaxSubPixmaps,
                static_cast<int32_t>(view->getBackground()->getHeight() / multi->getHeightOfOneImage())));
    }
    if (auto* kick = dynamic_cast<CKickButton*>(view)) {
        if (hasOffset)
            kick->setOffset(offset);
    }
    if (auto* knob = dynamic_cast<CKnob*>(view)) {
        if (a.getDoubleAttribute("angle-start", d))
            knob->setStartAngle(static_cast<float>(d * M_PI / 180.));
        if (a.getDoubleAttribute("angle-range", d))
            knob->setRangeAngle(static_cast<float>(d * M_PI / 180.));
        if (a.getDoubleAttribute("value-inset", d))
            knob->setInsetValue(std::max(0., std::min(kMaxCoordinate, d)));
        // Only a positive zoom factor is used.
        if (a.getDoubleAttribute("zoom-factor", d) && d > 0)
            knob->setZoomFactor(static_cast<float>(d));
        if (getColorAttribute(a, "handle-color", color))
            knob->setHandleColor(color);
        if (const std::string* h = a.getAttributeValue("handle-bitmap"))
            knob->setHandleBitmap(getBitmap(h->c_str()));
    }
    if (auto* anim = dynamic_cast<CAnimKnob*>(view)) {
        if (a.getBooleanAttribute("inverse-bitmap", flag))
            anim->setInverseBitmap(flag);
    }
    if (auto* slider = dynamic_cast<CSlider*>(view)) {
        if (const std::string* h = a.getAttributeValue("handle-bitmap"))
            if (getBitmap(h->c_str()) != slider->getHandle())
                slider->setHandle(getBitmap(h->c_str()));
        if (a.getPointAttribute("bitmap-offset", offset))
            slider->setOffset(offset);
        slider->setDrawStyle(flagsFromAttributes(a, slider->getDrawStyle(),
                                                 {{"draw-frame", CSlider::kDrawFrame},
                                                  {"draw-back", CSlider::kDrawBack},
                                                  {"draw-value", CSlider::kDrawValue},
                                                  {"draw-value-from-center", CSlider::kDrawValueFromCenter},
                                                  {"draw-value-inverted", CSlider::kDrawInverted}}));
        if (getColorAttribute(a, "frame-color", color))
            slider->setFrameColor(color);
        if (getColorAttribute(a, "back-color", color))
            slider->setBackColor(color);
        if (getColorAttribute(a, "value-color", color))
            slider->setValueColor(color);
        if (a.getDoubleAttribute("zoom-factor", d) && d > 0)
            slider->setZoomFactor(static_cast<float>(d));
    }
    if (vu) {
        if (const std::string* off = a.getAttributeValue("off-bitmap"))
            vu->setOffBitmap(getBitmap(off->c_str()));
        int32_t n = 0;
        if (a.getIntegerAttribute("num-led", n))
            vu->setNbLed(std::max(1, std::min(kMaxLeds, n)));
        // A negative step is ignored.
        if (a.getDoubleAttribute("decrease-step-value", d) && d >= 0)
            vu->setDecreaseStepValue(static_cast<float>(d));
    }
    if (auto* display = dynamic_cast<CParamDisplay*>(view)) {
        if (const std::string* f = a.getAttributeValue("font"))
            if (CFontRef font = getFont(f->c_str()))
                display->setFont(font);
        if (getColorAttribute(a, "font-color", color))
            display->setFontColor(color);
        if (getColorAttribute(a, "back-color", color))
            display->setBackColor(color);
        if (getColorAttribute(a, "frame-color", color))
            display->setFrameColor(color);
        if (getColorAttribute(a, "shadow-color", color))
            display->setShadowColor(color);
        if (a.getDoubleAttribute("round-rect-radius", d))
            display->setRoundRectRadius(std::max(0., std::min(kMaxCoordinate, d)));
        if (a.getDoubleAttribute("frame-width", d))
            display->setFrameWidth(std::max(0., std::min(kMaxCoordinate, d)));
        if (a.getPointAttribute("text-inset", offset))
            display->setTextInset(CPoint(clampCoordinate(offset.x), clampCoordinate(offset.y)));
        int32_t precision = 0;
        if (a.getIntegerAttribute("value-precision", precision))
            display->setPrecision(static_cast<uint8_t>(std::max(0, std::min(16, precision))));
        if (const std::string* align = a.getAttributeValue("text-alignment"))
            display->setHoriAlign(*align == "left" ? kLeftText
                                                   : (*align == "right" ? kRightText : kCenterText));
        display->setStyle(flagsFromAttributes(a, display->getStyle(),
                                              {{"style-3D-in", k3DIn},
                                               {"style-3D-out", k3DOut},
                                               {"style-no-frame", kNoFrame},
                                               {"style-no-text", kNoTextStyle},
                                               {"style-no-draw", kNoDrawStyle},
                                               {"style-shadow-text", kShadowText},
                                               {"style-round-rect", kRoundRectStyle}}));
    }
    if (auto* label = dynamic_cast<CTextLabel*>(view)) {
        if (const std::string* title = a.getAttributeValue("title"))
            label->setText(title->c_str());
    }
}

CBitmap* UIDescription::getBitmap(UTF8StringPtr name) const
{
    if (!name)
        return nullptr;
    auto it = bitmaps.find(name);
    if (it == bitmaps.end())
        return nullptr;
    // Loaded on first request and kept in the map, so later calls return the same object; the
    // caller does not receive a reference.
    if (!it->second.bitmap)
        it->second.bitmap = owned(new CBitmap(CResourceDescription(it->second.path.c_str())));
    return it->second.bitmap;
}

CFontRef UIDescription::getFont(UTF8StringPtr name) const
{
    if (!name)
        return nullptr;
    auto it = fonts.find(name);
    // Description fonts are checked first, so one named like a built-in font shadows it.
    if (it != fonts.end())
        return it->second;
    const std::pair<const char*, CFontRef> builtIn[] = {
        {"~ SystemFont", kSystemFont},       {"~ NormalFontVeryBig", kNormalFontVeryBig},
        {"~ NormalFontBig", kNormalFontBig}, {"~ NormalFont", kNormalFont},
        {"~ NormalFontSmall", kNormalFontSmall}, {"~ NormalFontSmaller", kNormalFontSmaller},
        {"~ NormalFontVerySmall", kNormalFontVerySmall}};
    for (const auto& f : builtIn)
        if (std::strcmp(f.first, name) == 0)
            return f.second;
    return nullptr;
}

bool UIDescription::getColor(UTF8StringPtr name, CColor& color) const
{
    if (!name)
        return false;
    auto it = colors.find(name);
    if (it != colors.end()) {
        color = it->second;
        return true;
    }
    // A name not in the map is tried as a literal colour, so "#102030" works without an entry.
    return parseColor(name, color);
}

int32_t UIDescription::getTagForName(UTF8StringPtr name) const
{
    if (!name)
        return -1;
    auto it = controlTags.find(name);
    const int32_t tag = it == controlTags.end() ? -1 : it->second;
    // The controller may override the tag, given the description's tag or -1.
    return currentController ? currentController->getTagForName(name, tag) : tag;
}

IControlListener* UIDescription::getControlListener(UTF8StringPtr name) const
{
    return currentController ? currentController->getControlListener(name) : nullptr;
}

UTF8StringPtr UIDescription::lookupBitmapName(const CBitmap* bitmap) const
{
    // Reverse lookups scan in map order and return the first match; a bitmap that has not been
    // loaded yet never matches.
    for (const auto& b : bitmaps)
        if (bitmap && b.second.bitmap.get() == bitmap)
            return b.first.c_str();
    return nullptr;
}

UTF8StringPtr UIDescription::lookupColorName(const CColor& color) const
{
    for (const auto& c : colors)
        if (c.second == color)
            return c.first.c_str();
    return nullptr;
}

UTF8StringPtr UIDescription::lookupFontName(const CFontRef font) const
{
    for (const auto& f : fonts)
        if (f.second.get() == font)
            return f.first.c_str();
    return nullptr;
}

UTF8StringPtr UIDescription::lookupControlTagName(const int32_t tag) const
{
    for (const auto& t : controlTags)
        if (t.second == tag)
            return t.first.c_str();
    return nullptr;
}

} // namespace VSTGUI
