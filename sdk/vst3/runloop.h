// A Linux run loop on poll(), for host-side code: our command-line host's editor window and the
// VST 2 wrapper, which stands in for a host that has no run loop. It calls the event handler of
// a readable descriptor and every timer that is due; handlers may register and unregister
// handlers (themselves included) while they are called.
#pragma once

#include "pluginterfaces/gui/iplugview.h"
#include "vst3/uncountedunknown.h"

#include <chrono>
#include <cstdint>
#include <vector>

namespace Steinberg {

class PollRunLoop : public Linux::IRunLoop
{
public:
    PollRunLoop() = default;
    // Gives up the references to the handlers still registered.
    virtual ~PollRunLoop();
    PollRunLoop(const PollRunLoop&) = delete;
    PollRunLoop& operator=(const PollRunLoop&) = delete;

    // Linux::IRunLoop. A handler is registered once; a timer of 0 ms runs every millisecond.
    // Called on: main thread.
    tresult PLUGIN_API registerEventHandler(Linux::IEventHandler* handler,
                                            Linux::FileDescriptor fd) override;
    tresult PLUGIN_API unregisterEventHandler(Linux::IEventHandler* handler) override;
    tresult PLUGIN_API registerTimer(Linux::ITimerHandler* handler,
                                     Linux::TimerInterval milliseconds) override;
    tresult PLUGIN_API unregisterTimer(Linux::ITimerHandler* handler) override;

    // Waits at most timeoutMilliseconds (0: not at all, negative: until a descriptor or timer
    // is ready) and calls what is ready: handlers of readable descriptors, then due timers.
    // Answers the number of calls made. Called on: main thread.
    int runOnce(int timeoutMilliseconds);

    size_t eventHandlerCount() const { return events.size(); }
    size_t timerCount() const { return timers.size(); }
    // Ticks of repeating timers (calls after which the timer stays registered) since the loop
    // was made.
    uint64_t timerTicks() const { return ticks; }

    // A registered timer that has ticked, as this loop ran it: the period it was registered with,
    // its ticks, and how long after its registration the last one came. A tick is never early,
    // so lastTickAfter / ticks is at least the period however busy the machine.
    struct TimerRecord
    {
        std::chrono::milliseconds interval;
        uint64_t ticks;
        std::chrono::steady_clock::duration lastTickAfter;
    };
    std::vector<TimerRecord> tickedTimers() const;

    // The loop lives as long as its owner (a host window, a wrapper); references do not count.
    VLK_UNCOUNTED_UNKNOWN(Linux::IRunLoop)

private:
    using Clock = std::chrono::steady_clock;
    struct EventEntry
    {
        uint64_t id;
        Linux::IEventHandler* handler;
        Linux::FileDescriptor fd;
    };
    struct TimerEntry
    {
        uint64_t id;
        Linux::ITimerHandler* handler;
        Clock::duration interval;
        Clock::time_point due;
        Clock::time_point registered;
        uint64_t ticks;
        Clock::time_point lastTick;
    };
    void callEvents(const std::vector<EventEntry>& ready, const std::vector<short>& revents);
    int callTimers();

    std::vector<EventEntry> events;
    std::vector<TimerEntry> timers;
    uint64_t nextId = 1;
    uint64_t ticks = 0;
};

// A host window's frame for a plug-in view, with the run loop that the view finds through it
// (queryInterface). Resizing, by default, takes any size the view asks for and tells the view.
class PollPlugFrame : public IPlugFrame, public PollRunLoop
{
public:
    // Called on: main thread.
    tresult PLUGIN_API resizeView(IPlugView* view, ViewRect* newSize) override;

    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override;
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }
};

} // namespace Steinberg
