// Bitmaps: PNG images loaded from the plug-in bundle's resources folder.
#pragma once

#include "vstgui/lib/vstguibase.h"

#include <string>

typedef struct _cairo_surface cairo_surface_t;

namespace VSTGUI {

class CDrawContext;

// Names a resource: a file name inside the resources folder, or a number (unused here).
class CResourceDescription {
public:
    enum Type { kIntegerType = 0, kStringType = 1 };
    CResourceDescription() = default;
    CResourceDescription(int32_t id) : type(kIntegerType), id(id) {}
    CResourceDescription(UTF8StringPtr name) : type(kStringType), name(name ? name : "") {}

    Type type = kIntegerType;
    int32_t id = 0;
    std::string name;
};

// Folder that resource names are resolved in. By default the "Resources" folder beside the
// folder of the shared object that holds this layer, found from the object's real path (links
// resolved): Contents/Resources of a VST 3 bundle.
void setResourcePath(const std::string& folder);
std::string getResourcePath();

// Full path of a resource name, or empty when the name is not a plain relative name inside the
// resources folder (absolute, "..", backslashes, control characters, or a link leading out).
std::string resolveResourcePath(const std::string& name);

class CBitmap : public CBaseObject {
public:
    // Loads the named PNG; a missing, unreadable or oversized file gives an empty bitmap.
    explicit CBitmap(const CResourceDescription& desc);
    // An empty (transparent) bitmap of the given size, clamped to the size limit.
    CBitmap(CCoord width, CCoord height);
    ~CBitmap() override;

    CCoord getWidth() const { return width; }
    CCoord getHeight() const { return height; }
    bool isLoaded() const { return surface != nullptr; }
    const CResourceDescription& getResourceDescription() const { return resourceDesc; }
    void draw(CDrawContext* context, const CRect& rect, const CPoint& offset = CPoint(0, 0),
              float alpha = 1.f);

    cairo_surface_t* getSurface() const { return surface; }

    // Largest width and height of a bitmap, in pixels.
    static constexpr int32_t kMaxSize = 16384;

private:
    CBitmap(const CBitmap&) = delete;
    CBitmap& operator=(const CBitmap&) = delete;

    CResourceDescription resourceDesc;
    cairo_surface_t* surface = nullptr;
    CCoord width = 0;
    CCoord height = 0;
};

} // namespace VSTGUI
