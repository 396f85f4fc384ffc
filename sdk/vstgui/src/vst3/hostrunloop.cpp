#include "vstgui/plugin-bindings/hostrunloop.h"

#include <algorithm>

namespace VSTGUI {
namespace X11 {

using namespace Steinberg;

namespace HostRunLoopDetail {

// A handler the host's run loop calls, forwarding to one of the layer's handlers until it is
// detached. The host may hold it longer than the editor lives, so it counts its own references.
template <class HostInterface, class Target>
class Forwarder : public HostInterface {
public:
    explicit Forwarder(Target* t) : target(t) {}

    void detach() { target = nullptr; }
    Target* getTarget() const { return target; }

    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override
    {
        if (FUnknownPrivate::iidEqual(iid, HostInterface::iid) ||
            FUnknownPrivate::iidEqual(iid, FUnknown::iid)) {
            addRef();
            *obj = static_cast<HostInterface*>(this);
            return kResultTrue;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return ++refCount; }
    uint32 PLUGIN_API release() override
    {
        const uint32 left = --refCount;
        if (left == 0)
            delete this;
        return left;
    }

protected:
    virtual ~Forwarder() = default;
    // Calls the target; the forwarder stays alive through the call even when the target
    // unregisters it.
    template <class Call>
    void forward(Call call)
    {
        addRef();
        if (target)
            call(target);
        release();
    }

private:
    Target* target;
    uint32 refCount = 1;
};

// Takes the forwarder of `target` out of the list and off the host's loop.
template <class Forwarder, class Target, class Unregister>
bool removeForwarder(std::vector<Forwarder*>& list, Target* target, Unregister doUnregister)
{
    auto it = std::find_if(list.begin(), list.end(),
                           [target](Forwarder* f) { return f->getTarget() == target; });
    if (it == list.end())
        return false;
    Forwarder* forwarder = *it;
    list.erase(it);
    doUnregister(forwarder);
    forwarder->detach();
    forwarder->release();
    return true;
}

// Makes and registers a forwarder for `target`, unless the target is registered already.
template <class Forwarder, class Target, class Register>
bool addForwarder(std::vector<Forwarder*>& list, Target* target, Register doRegister)
{
    if (!target || std::any_of(list.begin(), list.end(),
                               [target](Forwarder* f) { return f->getTarget() == target; }))
        return false;
    auto* forwarder = new Forwarder(target);
    if (!doRegister(forwarder)) {
        forwarder->detach();
        forwarder->release();
        return false;
    }
    list.push_back(forwarder);
    return true;
}

} // namespace HostRunLoopDetail

using namespace HostRunLoopDetail;

class HostRunLoop::EventForwarder final : public Forwarder<Linux::IEventHandler, IEventHandler> {
public:
    using Forwarder::Forwarder;
    void PLUGIN_API onFDIsSet(Linux::FileDescriptor) override
    {
        forward([](X11::IEventHandler* h) { h->onEvent(); });
    }
};

class HostRunLoop::TimerForwarder final : public Forwarder<Linux::ITimerHandler, ITimerHandler> {
public:
    using Forwarder::Forwarder;
    void PLUGIN_API onTimer() override
    {
        forward([](X11::ITimerHandler* h) { h->onTimer(); });
    }
};

HostRunLoop::HostRunLoop(Linux::IRunLoop* loop) : host(loop) {}

HostRunLoop::~HostRunLoop() { shutdown(); }

bool HostRunLoop::registerEventHandler(int fd, IEventHandler* handler)
{
    if (down || !host || fd < 0)
        return false;
    return addForwarder(events, handler, [&](EventForwarder* f) {
        return host->registerEventHandler(f, fd) == kResultTrue;
    });
}

bool HostRunLoop::unregisterEventHandler(IEventHandler* handler)
{
    return removeForwarder(events, handler,
                           [&](EventForwarder* f) { host->unregisterEventHandler(f); });
}

bool HostRunLoop::registerTimer(uint64_t interval, ITimerHandler* handler)
{
    if (down || !host)
        return false;
    return addForwarder(timers, handler, [&](TimerForwarder* f) {
        return host->registerTimer(f, std::max<uint64_t>(interval, 1)) == kResultTrue;
    });
}

bool HostRunLoop::unregisterTimer(ITimerHandler* handler)
{
    return removeForwarder(timers, handler, [&](TimerForwarder* f) { host->unregisterTimer(f); });
}

void HostRunLoop::shutdown()
{
    down = true;
    while (!events.empty())
        unregisterEventHandler(events.back()->getTarget());
    while (!timers.empty())
        unregisterTimer(timers.back()->getTarget());
}

} // namespace X11
} // namespace VSTGUI
