#pragma once
// The FUnknown part of an object whose owner manages its life (a host-side queue, a component
// handler, a wrapper that lives as long as its host effect): references do not count, and it
// answers for FUnknown and the one interface it implements.

#include "pluginterfaces/base/funknown.h"

#define VLK_UNCOUNTED_UNKNOWN(Interface)                                                           \
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override   \
    {                                                                                              \
        QUERY_INTERFACE(iid, obj, Steinberg::FUnknown::iid, Interface)                             \
        QUERY_INTERFACE(iid, obj, Interface::iid, Interface)                                       \
        *obj = nullptr;                                                                            \
        return Steinberg::kNoInterface;                                                            \
    }                                                                                              \
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }                                   \
    Steinberg::uint32 PLUGIN_API release() override { return 1; }
