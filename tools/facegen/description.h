// The description file of the faceplate: bitmaps, colours, fonts, control tags and the template
// "Editor", written from the layout.
#pragma once

#include "layout.h"

#include <string>

namespace facegen {

constexpr const char* kDescriptionFile = "Sorbel.uidesc";
constexpr const char* kTemplateName = "Editor";

std::string describe(const Layout& layout);

} // namespace facegen
