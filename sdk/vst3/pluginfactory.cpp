/*
 * A factory whose reference count starts at 1 for its creator. The release that brings the count
 * to 0 clears gPluginFactory under gPluginFactoryLock, if it still points at this factory, and
 * then deletes it. Classes sit in a vector in registration order, and that order gives the indexes
 * of the class-information calls. createInstance finds a class by linear search on its id, calls
 * its create function with its context and hands out only the reference queryInterface adds.
 */
#include "vst3/pluginfactory.h"

#include <cstring>

namespace Steinberg {

IPluginFactory* gPluginFactory = nullptr;
std::mutex gPluginFactoryLock;

CPluginFactory::CPluginFactory(const PFactoryInfo& info) : factoryInfo(info) {}

CPluginFactory::~CPluginFactory() = default;

uint32 PLUGIN_API CPluginFactory::addRef()
{
    return static_cast<uint32>(FUnknownPrivate::atomicAdd(refCount, 1));
}

uint32 PLUGIN_API CPluginFactory::release()
{
    // atomicAdd answers the count it produced, so only the release that produced 0 goes on to
    // delete.
    const int32 left = FUnknownPrivate::atomicAdd(refCount, -1);
    if (left != 0)
        return static_cast<uint32>(left);
    {
        // A GetPluginFactory that holds the lock sees the count at 0 and builds a new factory.
        std::lock_guard<std::mutex> lock(gPluginFactoryLock);
        // A newer factory may already stand in gPluginFactory; it is left in place.
        if (gPluginFactory == this)
            gPluginFactory = nullptr;
    }
    delete this;
    return 0;
}

bool CPluginFactory::addRefUnlessReleased()
{
    int32 count = __atomic_load_n(&refCount, __ATOMIC_ACQUIRE);
    // A failed compare-exchange reloads count, so the loop retries with the current value until it
    // adds one or sees 0. For example, 2 becomes 3 and answers true, while 0 is never raised back.
    while (count > 0)
        if (__atomic_compare_exchange_n(&refCount, &count, count + 1, false, __ATOMIC_ACQ_REL,
                                        __ATOMIC_ACQUIRE))
            return true;
    return false;
}

tresult PLUGIN_API CPluginFactory::queryInterface(const TUID iid, void** obj)
{
    QUERY_INTERFACE(iid, obj, FUnknown::iid, IPluginFactory)
    QUERY_INTERFACE(iid, obj, IPluginFactory::iid, IPluginFactory)
    QUERY_INTERFACE(iid, obj, IPluginFactory2::iid, IPluginFactory2)
    QUERY_INTERFACE(iid, obj, IPluginFactory3::iid, IPluginFactory3)
    *obj = nullptr;
    return kNoInterface;
}

bool CPluginFactory::registerClass(const PClassInfo2* info, CreateFunction createFunc,
                                   void* context)
{
    // Null info, a null function or a duplicate class id leaves the list unchanged.
    if (!info || !createFunc || isClassRegistered(FUID::fromTUID(info->cid)))
        return false;
    ClassEntry e{};
    e.info2 = *info;
    // The wide form is built once here from the ASCII information, so getClassInfoUnicode only
    // copies it.
    e.infoW.fromAscii(*info);
    e.createFunc = createFunc;
    e.context = context;
    classes.push_back(e);
    return true;
}

bool CPluginFactory::isClassRegistered(const FUID& cid) const
{
    for (const ClassEntry& e : classes)
        if (FUnknownPrivate::iidEqual(e.info2.cid, cid.toTUID()))
            return true;
    return false;
}

void CPluginFactory::removeAllClasses()
{
    classes.clear();
}

const CPluginFactory::ClassEntry* CPluginFactory::entry(int32 index) const
{
    if (index < 0 || index >= static_cast<int32>(classes.size()))
        return nullptr;
    // The pointer lasts only until the vector changes: registerClass may reallocate it and
    // removeAllClasses empties it.
    return &classes[static_cast<size_t>(index)];
}

tresult PLUGIN_API CPluginFactory::getFactoryInfo(PFactoryInfo* info)
{
    if (!info)
        return kInvalidArgument;
    *info = factoryInfo;
    return kResultOk;
}

int32 PLUGIN_API CPluginFactory::countClasses()
{
    return static_cast<int32>(classes.size());
}

tresult PLUGIN_API CPluginFactory::getClassInfo(int32 index, PClassInfo* info)
{
    const ClassEntry* e = entry(index);
    if (!info)
        return kInvalidArgument;
    if (!e)
        return kInvalidArgument;
    // Only the fields PClassInfo has are copied from the stored PClassInfo2.
    std::memcpy(info->cid, e->info2.cid, sizeof(TUID));
    info->cardinality = e->info2.cardinality;
    std::memcpy(info->category, e->info2.category, sizeof(info->category));
    std::memcpy(info->name, e->info2.name, sizeof(info->name));
    return kResultOk;
}

tresult PLUGIN_API CPluginFactory::getClassInfo2(int32 index, PClassInfo2* info)
{
    const ClassEntry* e = entry(index);
    if (!info || !e)
        return kInvalidArgument;
    *info = e->info2;
    return kResultOk;
}

tresult PLUGIN_API CPluginFactory::getClassInfoUnicode(int32 index, PClassInfoW* info)
{
    const ClassEntry* e = entry(index);
    if (!info || !e)
        return kInvalidArgument;
    *info = e->infoW;
    return kResultOk;
}

tresult PLUGIN_API CPluginFactory::createInstance(FIDString cid, FIDString iid, void** obj)
{
    if (!obj)
        return kInvalidArgument;
    *obj = nullptr;
    if (!cid || !iid)
        return kInvalidArgument;
    for (const ClassEntry& e : classes) {
        if (!FUnknownPrivate::iidEqual(e.info2.cid, cid))
            continue;
        FUnknown* instance = e.createFunc(e.context);
        if (!instance)
            return kOutOfMemory;
        // The new object's first reference is ours; the caller keeps the one that
        // queryInterface adds.
        tresult result = instance->queryInterface(iid, obj);
        instance->release();
        if (result != kResultOk)
            *obj = nullptr;
        return result;
    }
    return kNoInterface;
}

tresult PLUGIN_API CPluginFactory::setHostContext(FUnknown* /*context*/)
{
    // The host's context is ignored.
    return kNotImplemented;
}

} // namespace Steinberg
