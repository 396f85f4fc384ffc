// vellicor-facegen: draws the amplifier's faceplate, its PNG bitmaps and the description file
// Sorbel.uidesc that places them, from the layout in layout.cpp.
//
//   vellicor-facegen <folder>           write the description and the bitmaps into <folder>
//   vellicor-facegen --check <folder>   exit 0 only when <folder> holds what would be written
//
// The committed resources/ folder is this program's output; the build copies it into the bundle
// and never runs the program. After changing the look, rerun it over resources/ (see README).
#include "cmdline.h"
#include "description.h"
#include "drawing.h"

#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

namespace {

using facegen::Surface;

cairo_status_t appendToString(void* closure, const unsigned char* data, unsigned int length)
{
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

struct Reader {
    const std::string* bytes;
    size_t at = 0;
};

cairo_status_t readFromString(void* closure, unsigned char* data, unsigned int length)
{
    auto* r = static_cast<Reader*>(closure);
    if (r->bytes->size() - r->at < length)
        return CAIRO_STATUS_READ_ERROR;
    std::memcpy(data, r->bytes->data() + r->at, length);
    r->at += length;
    return CAIRO_STATUS_SUCCESS;
}

// The pixels a surface has once written to PNG and read back.
Surface throughPng(cairo_surface_t* s)
{
    std::string png;
    cairo_surface_write_to_png_stream(s, appendToString, &png);
    Reader reader{&png};
    return Surface(cairo_image_surface_create_from_png_stream(readFromString, &reader));
}

// Pixels may differ by this much in a channel: the maths library and the drawing library's
// code paths for the machine round a few values differently; a changed look differs by far more.
constexpr int kTolerance = 2;

bool samePixels(cairo_surface_t* a, cairo_surface_t* b)
{
    if (cairo_surface_status(a) != CAIRO_STATUS_SUCCESS ||
        cairo_surface_status(b) != CAIRO_STATUS_SUCCESS)
        return false;
    const int w = cairo_image_surface_get_width(a), h = cairo_image_surface_get_height(a);
    const cairo_format_t format = cairo_image_surface_get_format(a);
    if (w != cairo_image_surface_get_width(b) || h != cairo_image_surface_get_height(b) ||
        format != cairo_image_surface_get_format(b))
        return false;
    // Without alpha the top byte of a pixel means nothing.
    const int channels = format == CAIRO_FORMAT_RGB24 ? 3 : 4;
    cairo_surface_flush(a);
    cairo_surface_flush(b);
    for (int y = 0; y < h; ++y) {
        const auto* ra = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(a) +
                                                           y * cairo_image_surface_get_stride(a));
        const auto* rb = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(b) +
                                                           y * cairo_image_surface_get_stride(b));
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < channels; ++c) {
                const int pa = (ra[x] >> (8 * c)) & 0xFF, pb = (rb[x] >> (8 * c)) & 0xFF;
                if (std::abs(pa - pb) > kTolerance)
                    return false;
            }
    }
    return true;
}

bool readText(const std::string& path, std::string& text)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

int write(const std::string& folder)
{
    const facegen::Layout& layout = facegen::layout();
    for (const facegen::Bitmap& b : facegen::drawBitmaps(layout)) {
        const std::string path = folder + "/" + b.name + ".png";
        if (cairo_surface_write_to_png(b.surface.get(), path.c_str()) != CAIRO_STATUS_SUCCESS) {
            std::fprintf(stderr, "vellicor-facegen: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    const std::string path = folder + "/" + facegen::kDescriptionFile;
    std::ofstream out(path, std::ios::binary);
    out << facegen::describe(layout);
    out.close();
    if (!out) {
        std::fprintf(stderr, "vellicor-facegen: cannot write %s\n", path.c_str());
        return 1;
    }
    return 0;
}

int check(const std::string& folder)
{
    const facegen::Layout& layout = facegen::layout();
    int failures = 0;
    std::set<std::string> expected = {facegen::kDescriptionFile};

    std::string text;
    if (!readText(folder + "/" + facegen::kDescriptionFile, text) ||
        text != facegen::describe(layout)) {
        std::fprintf(stderr, "%s/%s is not what the generator writes\n", folder.c_str(),
                     facegen::kDescriptionFile);
        ++failures;
    }
    for (const facegen::Bitmap& b : facegen::drawBitmaps(layout)) {
        const std::string file = b.name + ".png";
        expected.insert(file);
        const Surface committed(cairo_image_surface_create_from_png((folder + "/" + file).c_str()));
        const Surface fresh = throughPng(b.surface.get());
        if (!samePixels(committed.get(), fresh.get())) {
            std::fprintf(stderr, "%s/%s differs from a fresh drawing\n", folder.c_str(),
                         file.c_str());
            ++failures;
        }
    }
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        if (!expected.count(name)) {
            std::fprintf(stderr, "%s/%s is not written by the generator\n", folder.c_str(),
                         name.c_str());
            ++failures;
        }
    }
    if (error) {
        std::fprintf(stderr, "cannot list %s\n", folder.c_str());
        ++failures;
    }
    if (failures)
        std::fprintf(stderr, "rerun: vellicor-facegen %s\n", folder.c_str());
    return failures ? 1 : 0;
}

const char* kUsage =
    "usage: vellicor-facegen <folder>           write the description and the bitmaps into\n"
    "                                           <folder>\n"
    "       vellicor-facegen --check <folder>   exit 0 only when <folder> holds what would be\n"
    "                                           written\n";

} // namespace

int main(int argc, char** argv)
{
    vlk::cmdline::CommandLine args("vellicor-facegen", kUsage, {{"--check", false}});
    if (!args.parse(argc, argv))
        return args.status();
    if (args.operands().size() != 1)
        return args.refuse();
    const std::string& folder = args.operands()[0];
    return args.has("--check") ? check(folder) : write(folder);
}
