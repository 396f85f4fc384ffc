// File selector. It asks through a desktop dialog tool (zenity or kdialog) when one is installed;
// without one, runModal answers that nothing was selected.
#pragma once

#include "vstgui/lib/vstguibase.h"

#include <string>
#include <vector>

namespace VSTGUI {

class CFrame;

class CNewFileSelector : public CBaseObject {
public:
    enum Style { kSelectFile = 0, kSelectSaveFile, kSelectDirectory };

    static CNewFileSelector* create(CFrame* parent = nullptr, Style style = kSelectFile);

    // Shows the dialog and waits; true when the user chose something.
    bool runModal();
    void setTitle(UTF8StringPtr title) { this->title = title ? title : ""; }
    void setInitialDirectory(UTF8StringPtr path) { initialDir = path ? path : ""; }
    uint32_t getNumSelectedFiles() const { return static_cast<uint32_t>(result.size()); }
    // The chosen path at index, or null.
    UTF8StringPtr getSelectedFile(uint32_t index) const;

    // Longest answer read from the dialog tool, in bytes.
    static constexpr size_t kMaxAnswer = 4096;

protected:
    CNewFileSelector(CFrame* parent, Style style) : frame(parent), style(style) {}

    CFrame* frame;
    Style style;
    std::string title;
    std::string initialDir;
    std::vector<std::string> result;
};

} // namespace VSTGUI
