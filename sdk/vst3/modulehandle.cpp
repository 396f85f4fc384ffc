// The module's handle, kept by the module entry (moduleentry.cpp). Defined on its own so that code
// reading it (the own-GUI view) does not pull the entry points, and their InitModule hook, into
// programs that are not a module.
#include "vst3/moduleentry.h"

void* moduleHandle = nullptr;
