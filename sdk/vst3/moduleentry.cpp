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

// The bundle holding this shared object: .../Name.vst3/Contents/<arch>/Name.so gives
// .../Name.vst3. A shared object outside that layout is its own path.
std::string bundlePathOfThisModule()
{
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&ModuleEntry), &info) == 0 || !info.dli_fname)
        return {};
    char resolved[PATH_MAX];
    std::string path = realpath(info.dli_fname, resolved) ? resolved : info.dli_fname;
    std::string bundle = path;
    for (int level = 0; level < 3; ++level) {
        std::string::size_type slash = bundle.rfind('/');
        if (slash == std::string::npos || slash == 0)
            return path;
        if (level == 2 && bundle.compare(slash + 1, std::string::npos, "Contents") != 0)
            return path;
        bundle.erase(slash);
    }
    return bundle;
}

bool enter()
{
    std::lock_guard<std::mutex> lock(gEntryMutex);
    if (gEntryCount == 0) {
        std::string path = bundlePathOfThisModule();
        // A path that does not fit is not recorded at all rather than cut.
        if (path.size() < sizeof(gPath))
            std::memcpy(gPath, path.c_str(), path.size() + 1);
        else
            gPath[0] = '\0';
        if (!InitModule())
            return false;
    }
    ++gEntryCount;
    return true;
}

bool leave()
{
    std::lock_guard<std::mutex> lock(gEntryMutex);
    if (gEntryCount == 0)
        return false;
    if (--gEntryCount == 0)
        DeinitModule();
    return true;
}

} // namespace

extern "C" {

bool ModuleEntry(void* /*sharedLibraryHandle*/)
{
    return enter();
}

bool ModuleExit()
{
    return leave();
}

bool bundleEntry(void* /*bundleRef*/)
{
    return enter();
}

bool bundleExit()
{
    return leave();
}
}
