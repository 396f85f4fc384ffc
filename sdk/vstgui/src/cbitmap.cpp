#include "vstgui/lib/cbitmap.h"
#include "vstgui/lib/cdrawcontext.h"

#include <cairo.h>
#include <dlfcn.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace VSTGUI {

namespace {

std::string& resourceFolder()
{
    static std::string folder;
    return folder;
}

std::string canonical(const std::string& path)
{
    char buffer[PATH_MAX];
    if (!realpath(path.c_str(), buffer))
        return std::string();
    return buffer;
}

// The "Resources" folder beside the folder of the shared object (or executable) that holds this
// code: Contents/Resources for a module in Contents/x86_64-linux. dladdr names the object by the
// path the host loaded it from, which may be a link to the .so alone (the usual VST 2 install)
// or relative to the host's directory at that moment, so the path is resolved before its
// folders are taken; moduleResourceFolder does that once, as the module loads. A path that
// does not resolve even then is taken as given.
std::string defaultResourceFolder()
{
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&defaultResourceFolder), &info) == 0 || !info.dli_fname)
        return std::string();
    std::string path = canonical(info.dli_fname);
    if (path.empty())
        path = info.dli_fname;
    for (int level = 0; level < 2; ++level) {
        const size_t slash = path.rfind('/');
        if (slash == std::string::npos)
            return std::string();
        path.erase(slash);
    }
    return path + "/Resources";
}

// The module's resource folder, worked out when it is first asked for, which is as the module
// loads (below): before the host can change its directory, or replace or remove the file, any
// of which would send a later resolution of the loader's path elsewhere or nowhere.
const std::string& moduleResourceFolder()
{
    static const std::string folder = defaultResourceFolder();
    return folder;
}
[[maybe_unused]] const std::string& gFolderAtLoad = moduleResourceFolder();

bool readBigEndian32(const unsigned char* p, uint32_t& out)
{
    out = (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
    return true;
}

// Reads the PNG signature and header chunk; true when the image is a PNG within the size limit.
bool pngHeaderAcceptable(const std::string& path)
{
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return false;
    unsigned char head[24];
    const size_t n = std::fread(head, 1, sizeof(head), f);
    std::fclose(f);
    static const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (n != sizeof(head) || std::memcmp(head, signature, 8) != 0 ||
        std::memcmp(head + 12, "IHDR", 4) != 0)
        return false;
    uint32_t w = 0, h = 0;
    readBigEndian32(head + 16, w);
    readBigEndian32(head + 20, h);
    return w > 0 && h > 0 && w <= uint32_t(CBitmap::kMaxSize) && h <= uint32_t(CBitmap::kMaxSize);
}

} // namespace

void setResourcePath(const std::string& folder) { resourceFolder() = folder; }

std::string getResourcePath()
{
    if (resourceFolder().empty())
        return moduleResourceFolder();
    return resourceFolder();
}

std::string resolveResourcePath(const std::string& name)
{
    if (name.empty() || name.size() > 255 || name[0] == '/')
        return std::string();
    for (unsigned char c : name)
        if (c < 0x20 || c == '\\' || c == 0x7f)
            return std::string();
    // No path element may be "..".
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string::npos)
            end = name.size();
        if (name.compare(start, end - start, "..") == 0)
            return std::string();
        start = end + 1;
    }
    const std::string folder = canonical(getResourcePath());
    if (folder.empty())
        return std::string();
    const std::string full = canonical(folder + "/" + name);
    // A link inside the folder must not lead out of it.
    if (full.size() <= folder.size() || full.compare(0, folder.size(), folder) != 0 ||
        full[folder.size()] != '/')
        return std::string();
    return full;
}

CBitmap::CBitmap(const CResourceDescription& desc) : resourceDesc(desc)
{
    if (desc.type != CResourceDescription::kStringType)
        return;
    const std::string path = resolveResourcePath(desc.name);
    if (path.empty() || !pngHeaderAcceptable(path))
        return;
    cairo_surface_t* s = cairo_image_surface_create_from_png(path.c_str());
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        return;
    }
    surface = s;
    width = cairo_image_surface_get_width(s);
    height = cairo_image_surface_get_height(s);
}

CBitmap::CBitmap(CCoord w, CCoord h)
{
    const int iw = static_cast<int>(std::min<CCoord>(std::max<CCoord>(w, 0), kMaxSize));
    const int ih = static_cast<int>(std::min<CCoord>(std::max<CCoord>(h, 0), kMaxSize));
    if (iw == 0 || ih == 0)
        return;
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, iw, ih);
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        return;
    }
    surface = s;
    width = iw;
    height = ih;
}

CBitmap::~CBitmap()
{
    if (surface)
        cairo_surface_destroy(surface);
}

void CBitmap::draw(CDrawContext* context, const CRect& rect, const CPoint& offset, float alpha)
{
    if (context)
        context->drawBitmap(this, rect, offset, alpha);
}

} // namespace VSTGUI
