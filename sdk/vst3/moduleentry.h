// The module's load and unload doors. A Linux VST 3 host calls ModuleEntry after loading the
// shared object and ModuleExit before unloading it; bundleEntry and bundleExit do the same under
// their own names. The first entry keeps the handle the host passed in moduleHandle, records the
// bundle path in gPath and calls the module's InitModule; the last exit calls DeinitModule and
// forgets the handle.
#pragma once

// Module hooks, defined by the plug-in. Called on: main thread (from the entries below).
bool InitModule();
bool DeinitModule();

#include <string>

// The bundle holding a shared object: .../Name.vst3/Contents/<arch>/Name.so gives .../Name.vst3;
// a shared object outside that layout is its own bundle path.
std::string bundlePathOfModule(const std::string& modulePath);

// Path of the loaded bundle (the .vst3 folder), or of the shared object itself when it does not
// sit inside a bundle; empty until the first entry.
extern char gPath[2048];

// The handle the host passed to the first ModuleEntry (its dlopen handle) or bundleEntry; null
// before the first entry, after the last exit and when the host passed none. A plug-in that draws
// its own GUI receives it with the open and close messages of that GUI.
extern void* moduleHandle;

extern "C" {
__attribute__((visibility("default"))) bool ModuleEntry(void* sharedLibraryHandle);
__attribute__((visibility("default"))) bool ModuleExit();
__attribute__((visibility("default"))) bool bundleEntry(void* bundleRef);
__attribute__((visibility("default"))) bool bundleExit();
}
