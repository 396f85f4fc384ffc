// The host's run loop (Steinberg::Linux::IRunLoop) as the GUI layer's run loop. It keeps every
// registration made through it, so that shutting it down (the editor closes or loses its window)
// takes all of them off the host's loop, and it accepts none afterwards.
#pragma once

#include "vstgui/lib/platform/x11platform.h"

#include "pluginterfaces/gui/iplugview.h"

#include <vector>

namespace VSTGUI {
namespace X11 {

class HostRunLoop final : public IRunLoop {
public:
    explicit HostRunLoop(Steinberg::Linux::IRunLoop* host);
    ~HostRunLoop() override;

    // Called on: main thread.
    bool registerEventHandler(int fd, IEventHandler* handler) override;
    bool unregisterEventHandler(IEventHandler* handler) override;
    bool registerTimer(uint64_t intervalMilliseconds, ITimerHandler* handler) override;
    bool unregisterTimer(ITimerHandler* handler) override;

    void shutdown();
    bool isShutDown() const { return down; }
    size_t registrationCount() const { return events.size() + timers.size(); }

private:
    class EventForwarder;
    class TimerForwarder;

    Steinberg::IPtr<Steinberg::Linux::IRunLoop> host;
    std::vector<EventForwarder*> events;
    std::vector<TimerForwarder*> timers;
    bool down = false;
};

} // namespace X11
} // namespace VSTGUI
