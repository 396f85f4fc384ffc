// File selector. On Linux it asks through a desktop dialog program, zenity or kdialog, looked up
// on the PATH when the dialog is needed (neither is needed to build or load the plug-in); when
// neither is installed, runModal fails and getLastError says so.
#pragma once

#include "vstgui/lib/vstguibase.h"

#include <string>
#include <vector>

namespace VSTGUI {

class CFrame;

// A file type the dialog offers: a description and an extension without the dot.
struct CFileExtension {
    std::string description;
    std::string extension;
};

class CNewFileSelector : public CBaseObject {
public:
    enum Style { kSelectFile = 0, kSelectSaveFile, kSelectDirectory };

    static CNewFileSelector* create(CFrame* parent = nullptr, Style style = kSelectFile);

    // Shows the dialog and waits for the user's answer (the dialog is modal: the caller's
    // thread waits); true when the user chose something.
    bool runModal();
    void setTitle(UTF8StringPtr title) { this->title = title ? title : ""; }
    void setInitialDirectory(UTF8StringPtr path) { initialDir = path ? path : ""; }
    // Offers only files of the types added (all files when none is).
    void addFileExtension(const CFileExtension& extension);
    uint32_t getNumSelectedFiles() const { return static_cast<uint32_t>(result.size()); }
    // The chosen path at index, or null.
    UTF8StringPtr getSelectedFile(uint32_t index) const;
    // Why the last runModal chose nothing: empty when the user cancelled (or chose something).
    const std::string& getLastError() const { return lastError; }

    // Longest answer read from the dialog program, in bytes.
    static constexpr size_t kMaxAnswer = 4096;

protected:
    CNewFileSelector(CFrame* parent, Style style) : frame(parent), style(style) {}

    CFrame* frame;
    Style style;
    std::string title;
    std::string initialDir;
    std::vector<CFileExtension> extensions;
    std::vector<std::string> result;
    std::string lastError;
};

// Asks the user for a file to open through the dialog above; true and the absolute path when
// one was chosen. Called on: main thread.
bool chooseFileToOpen(std::string& path, UTF8StringPtr title = nullptr,
                      const std::vector<CFileExtension>& extensions = {});

} // namespace VSTGUI
