// The module's class factory: hands out the factory and class information it was given and
// creates instances of the registered classes. One factory per module, reachable through
// gPluginFactory while any reference to it is held.
#pragma once

#include "pluginterfaces/base/ipluginbase.h"

#include <mutex>
#include <vector>

namespace Steinberg {

class CPluginFactory : public IPluginFactory3
{
public:
    using CreateFunction = FUnknown* (*)(void* context);

    explicit CPluginFactory(const PFactoryInfo& info);
    virtual ~CPluginFactory();

    // Registers one class; false when a class with the same id is already registered.
    // Called on: main thread.
    bool registerClass(const PClassInfo2* info, CreateFunction createFunc,
                       void* context = nullptr);
    bool isClassRegistered(const FUID& cid) const;
    void removeAllClasses();

    // IPluginFactory3. Called on: main thread.
    tresult PLUGIN_API getFactoryInfo(PFactoryInfo* info) SMTG_OVERRIDE;
    int32 PLUGIN_API countClasses() SMTG_OVERRIDE;
    tresult PLUGIN_API getClassInfo(int32 index, PClassInfo* info) SMTG_OVERRIDE;
    tresult PLUGIN_API createInstance(FIDString cid, FIDString iid, void** obj) SMTG_OVERRIDE;
    tresult PLUGIN_API getClassInfo2(int32 index, PClassInfo2* info) SMTG_OVERRIDE;
    tresult PLUGIN_API getClassInfoUnicode(int32 index, PClassInfoW* info) SMTG_OVERRIDE;
    tresult PLUGIN_API setHostContext(FUnknown* context) SMTG_OVERRIDE;

    // Any thread. The last release clears gPluginFactory (under gPluginFactoryLock) before the
    // factory is deleted.
    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) SMTG_OVERRIDE;
    uint32 PLUGIN_API addRef() SMTG_OVERRIDE;
    uint32 PLUGIN_API release() SMTG_OVERRIDE;
    // One more reference unless the last one is already gone (the factory is on its way out);
    // false then. Called with gPluginFactoryLock held.
    bool addRefUnlessReleased();

private:
    struct ClassEntry
    {
        PClassInfo2 info2;
        PClassInfoW infoW;
        CreateFunction createFunc;
        void* context;
    };
    const ClassEntry* entry(int32 index) const;

    PFactoryInfo factoryInfo;
    std::vector<ClassEntry> classes;
    int32 refCount = 1;
};

// The module's factory; null until it is first built and again once its last reference is gone.
// Read and written only with gPluginFactoryLock held, so that hosts may ask for the factory and
// release it from several threads at once.
extern IPluginFactory* gPluginFactory;
extern std::mutex gPluginFactoryLock;

} // namespace Steinberg
