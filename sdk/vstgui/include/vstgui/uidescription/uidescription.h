// A description file ("vstgui-ui-description", version 1) read with expat: bitmaps, colours,
// fonts, control tags and templates of nested views, and the building of a template's views.
//
// The file is outside input. It is read with bounds: at most kMaxFileSize bytes, kMaxElements
// elements nested at most kMaxDepth deep, no document type declarations or entities; sizes and
// coordinates are clamped to +-kMaxCoordinate; bitmap paths stay inside the resources folder; a
// template that includes itself (directly or through others) or nests views more than
// kMaxViewDepth deep is refused, and so is one that would build more than kMaxViews views (a few
// templates that each include the next several times multiply). A file that fails gives parse() false and a message in
// getLastError(), never a partial description.
#pragma once

#include "vstgui/lib/cview.h"
#include "vstgui/uidescription/icontroller.h"
#include "vstgui/uidescription/iuidescription.h"
#include "vstgui/uidescription/uiattributes.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace VSTGUI {

class UIDescription : public CBaseObject, public IUIDescription {
public:
    static constexpr size_t kMaxFileSize = 4 * 1024 * 1024;
    static constexpr int32_t kMaxElements = 20000;
    static constexpr int32_t kMaxDepth = 64;
    static constexpr int32_t kMaxViewDepth = 32;
    static constexpr int32_t kMaxViews = 4096;
    static constexpr CCoord kMaxCoordinate = 16384;

    // The file named by xmlFile in the resources folder (see setResourcePath).
    explicit UIDescription(const CResourceDescription& xmlFile);
    ~UIDescription() override;

    bool parse();
    // Parses a description held in memory instead of the file.
    bool parseText(const char* data, size_t size);
    const std::string& getLastError() const { return lastError; }

    // Builds the views of a template; null for an unknown or refused template. The controller
    // answers custom views, sub-controllers and tags while the views are built.
    CView* createView(UTF8StringPtr templateName, IController* controller);
    // The attributes of a template element ("size" among them), or null.
    const UIAttributes* getViewAttributes(UTF8StringPtr templateName) const;
    std::vector<std::string> getTemplateNames() const;

    void setController(IController* controller) { currentController = controller; }

    CBitmap* getBitmap(UTF8StringPtr name) const override;
    CFontRef getFont(UTF8StringPtr name) const override;
    bool getColor(UTF8StringPtr name, CColor& color) const override;
    int32_t getTagForName(UTF8StringPtr name) const override;
    IControlListener* getControlListener(UTF8StringPtr name) const override;
    IController* getController() const override { return currentController; }
    UTF8StringPtr lookupBitmapName(const CBitmap* bitmap) const override;
    UTF8StringPtr lookupColorName(const CColor& color) const override;
    UTF8StringPtr lookupFontName(const CFontRef font) const override;
    UTF8StringPtr lookupControlTagName(const int32_t tag) const override;

    // Reads "#rrggbb" or "#rrggbbaa".
    static bool parseColor(const std::string& text, CColor& color);

    struct Node {
        std::string name;
        UIAttributes attributes;
        std::vector<std::unique_ptr<Node>> children;
    };

private:
    UIDescription(const UIDescription&) = delete;
    UIDescription& operator=(const UIDescription&) = delete;

    bool interpret();
    const Node* findTemplate(const std::string& name) const;
    CView* createViewFromNode(const Node& node, int32_t depth);
    CView* createStandardView(const std::string& className, const UIAttributes& attributes);
    void applyAttributes(CView* view, const UIAttributes& attributes);
    CRect viewRect(const UIAttributes& attributes) const;
    bool getColorAttribute(const UIAttributes& attributes, const char* name, CColor& color) const;

    CResourceDescription xmlFile;
    std::unique_ptr<Node> root;
    std::string lastError;
    IController* currentController = nullptr;
    std::vector<std::string> templateStack;
    int32_t viewsBuilt = 0;

    struct BitmapEntry {
        std::string path;
        mutable SharedPointer<CBitmap> bitmap;
    };
    std::map<std::string, BitmapEntry> bitmaps;
    std::map<std::string, CColor> colors;
    std::map<std::string, SharedPointer<CFontDesc>> fonts;
    std::map<std::string, int32_t> controlTags;
    std::map<std::string, const Node*> templates;
};

} // namespace VSTGUI
