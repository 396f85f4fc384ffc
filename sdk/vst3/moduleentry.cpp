/*
 * Counts module entries under one mutex that both entry-name pairs share. The first entry stores
 * the handle, records gPath and runs InitModule. The last exit runs DeinitModule and clears the
 * handle.
 */
#include "vst3/moduleentry.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <mutex>
#include <string>

// Weak, so that a framework that defines the path itself keeps its own definition.
__attribute__((weak)) char gPath[2048] = {0};

namespace {

std::mutex gEntryMutex;
int gEntryCount = 0;

// The path of this shared object, resolved.
std::string thisModulePath()
{
    Dl_info info{};
    // dladdr on ModuleEntry's own address names the shared object holding this code. realpath then
    // resolves links, and falls back to the name as dladdr gave it.
    if (dladdr(reinterpret_cast<void*>(&ModuleEntry), &info) == 0 || !info.dli_fname)
        return {};
    char resolved[PATH_MAX];
    return realpath(info.dli_fname, resolved) ? resolved : info.dli_fname;
}

bool enter(void* handle)
{
    std::lock_guard<std::mutex> lock(gEntryMutex);
    if (gEntryCount == 0) {
        // Set before InitModule runs, so the hook can already read it. A failed InitModule clears
        // it again and leaves the count at 0, so the next entry tries once more.
        moduleHandle = handle;
        std::string path = bundlePathOfModule(thisModulePath());
        // A path that does not fit is not recorded at all rather than cut.
        if (path.size() < sizeof(gPath))
            std::memcpy(gPath, path.c_str(), path.size() + 1);
        else
            gPath[0] = '\0';
        if (!InitModule()) {
            moduleHandle = nullptr;
            return false;
        }
    }
    ++gEntryCount;
    return true;
}

bool leave()
{
    std::lock_guard<std::mutex> lock(gEntryMutex);
    // An exit without a matching entry is refused and changes nothing.
    if (gEntryCount == 0)
        return false;
    if (--gEntryCount == 0) {
        DeinitModule();
        moduleHandle = nullptr;
    }
    return true;
}

} // namespace

std::string bundlePathOfModule(const std::string& modulePath)
{
    std::string bundle = modulePath;
    // Three components are cut. Example: /p/Name.vst3/Contents/x86_64-linux/Name.so loses Name.so,
    // then x86_64-linux, then Contents (which the third level requires), giving /p/Name.vst3. A
    // missing slash, or one at position 0, keeps the input.
    for (int level = 0; level < 3; ++level) {
        std::string::size_type slash = bundle.rfind('/');
        if (slash == std::string::npos || slash == 0)
            return modulePath;
        if (level == 2 && bundle.compare(slash + 1, std::string::npos, "Contents") != 0)
            return modulePath;
        bundle.erase(slash);
    }
    return bundle;
}

extern "C" {

bool ModuleEntry(void* sharedLibraryHandle)
{
    return enter(sharedLibraryHandle);
}

bool ModuleExit()
{
    return leave();
}

bool bundleEntry(void* bundleRef)
{
    return enter(bundleRef);
}

bool bundleExit()
{
    return leave();
}
}
