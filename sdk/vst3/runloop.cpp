/*
 * A poll loop for event handlers (one per descriptor) and timers, each holding a reference from
 * registration until unregistration or the loop's destruction. Each runOnce waits in poll no
 * longer than the earliest timer, calls the handlers of descriptors with events and then every due
 * timer, and answers how many it called. Callbacks may register or unregister handlers: both
 * passes work on copies and find live entries again by the fresh id each registration gets.
 * PollPlugFrame passes resize requests to the view and also answers queries for the run loop.
 */
#include "vst3/runloop.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <climits>

namespace Steinberg {

PollRunLoop::~PollRunLoop()
{
    for (EventEntry& e : events)
        e.handler->release();
    for (TimerEntry& t : timers)
        t.handler->release();
}

tresult PLUGIN_API PollRunLoop::registerEventHandler(Linux::IEventHandler* handler,
                                                     Linux::FileDescriptor fd)
{
    if (!handler || fd < 0)
        return kInvalidArgument;
    // A handler is registered only once, whatever its descriptor. A second registration answers
    // kResultFalse and keeps the first descriptor.
    for (const EventEntry& e : events)
        if (e.handler == handler)
            return kResultFalse;
    handler->addRef();
    events.push_back({nextId++, handler, fd});
    return kResultTrue;
}

tresult PLUGIN_API PollRunLoop::unregisterEventHandler(Linux::IEventHandler* handler)
{
    for (auto it = events.begin(); it != events.end(); ++it) {
        if (it->handler == handler) {
            events.erase(it);
            handler->release();
            return kResultTrue;
        }
    }
    return kResultFalse;
}

tresult PLUGIN_API PollRunLoop::registerTimer(Linux::ITimerHandler* handler,
                                              Linux::TimerInterval milliseconds)
{
    if (!handler)
        return kInvalidArgument;
    for (const TimerEntry& t : timers)
        if (t.handler == handler)
            return kResultFalse;
    handler->addRef();
    const auto interval =
        std::chrono::milliseconds(std::clamp<Linux::TimerInterval>(milliseconds, 1, INT_MAX));
    const Clock::time_point now = Clock::now();
    timers.push_back({nextId++, handler, interval, now + interval, now, 0, now});
    return kResultTrue;
}

tresult PLUGIN_API PollRunLoop::unregisterTimer(Linux::ITimerHandler* handler)
{
    for (auto it = timers.begin(); it != timers.end(); ++it) {
        if (it->handler == handler) {
            timers.erase(it);
            handler->release();
            return kResultTrue;
        }
    }
    return kResultFalse;
}

int PollRunLoop::runOnce(int timeoutMilliseconds)
{
    // Wait no longer than the first timer that is due.
    int wait = timeoutMilliseconds;
    const Clock::time_point now = Clock::now();
    for (const TimerEntry& t : timers) {
        // Rounded up, so poll does not wake just before the timer: 30.2 ms left waits 31, and an
        // overdue timer waits 0. A negative timeout means no limit until a timer narrows it.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(t.due - now).count();
        const int ms = static_cast<int>(std::clamp<decltype(left)>(left, 0, INT_MAX));
        wait = wait < 0 ? ms : std::min(wait, ms);
    }
    // A copy, so its positions stay aligned with fds and revents even if a handler changes events
    // during callEvents.
    const std::vector<EventEntry> watched = events;
    std::vector<pollfd> fds;
    for (const EventEntry& e : watched)
        fds.push_back({e.fd, POLLIN, 0});
    // With nothing to watch and no limit, it returns at once instead of blocking forever. With no
    // descriptors but a timer, poll below only sleeps until the timer is due.
    if (fds.empty() && wait < 0)
        return 0;
    const int ready = poll(fds.data(), fds.size(), wait);
    int calls = 0;
    // On a poll error (-1) no event handler is called, but due timers still run.
    if (ready > 0) {
        std::vector<short> revents;
        for (const pollfd& p : fds)
            revents.push_back(p.revents);
        for (short r : revents)
            calls += (r != 0);
        callEvents(watched, revents);
    }
    calls += callTimers();
    return calls;
}

void PollRunLoop::callEvents(const std::vector<EventEntry>& watched,
                             const std::vector<short>& revents)
{
    for (size_t i = 0; i < watched.size(); ++i) {
        if (revents[i] == 0)
            continue;
        // Called only while still registered: an earlier handler may have removed it.
        auto it = std::find_if(events.begin(), events.end(),
                               [&](const EventEntry& e) { return e.id == watched[i].id; });
        if (it == events.end())
            continue;
        Linux::IEventHandler* handler = it->handler;
        if (revents[i] & POLLNVAL) {
            // The descriptor was closed under the loop: its handler would never be quiet.
            unregisterEventHandler(handler);
            continue;
        }
        // The extra reference keeps a handler that unregisters itself alive until its call
        // returns.
        handler->addRef();
        handler->onFDIsSet(watched[i].fd);
        handler->release();
    }
}

int PollRunLoop::callTimers()
{
    int calls = 0;
    const std::vector<TimerEntry> snapshot = timers;
    for (const TimerEntry& t : snapshot) {
        const Clock::time_point now = Clock::now();
        auto it = std::find_if(timers.begin(), timers.end(),
                               [&](const TimerEntry& e) { return e.id == t.id; });
        // now is read afresh for each timer, so time spent in earlier callbacks counts.
        if (it == timers.end() || now < it->due)
            continue;
        // One call however late; the next is one period on, or from now when far behind.
        it->due += it->interval;
        if (it->due <= now)
            it->due = now + it->interval;
        Linux::ITimerHandler* handler = it->handler;
        ++calls;
        handler->addRef();
        handler->onTimer();
        handler->release();
        // A tick of a repeating timer; a one-shot use (unregistered in its call) is none.
        it = std::find_if(timers.begin(), timers.end(),
                          [&](const TimerEntry& e) { return e.id == t.id; });
        if (it != timers.end()) {
            // Counts, over the loop's life, the calls of timers that are still registered
            // afterwards.
            ++ticks;
            ++it->ticks;
            it->lastTick = now;
        }
    }
    return calls;
}

std::vector<PollRunLoop::TimerRecord> PollRunLoop::tickedTimers() const
{
    std::vector<TimerRecord> records;
    // Only timers that have ticked are listed; each record gives the period, the tick count and
    // the time from registration to the last tick.
    for (const TimerEntry& t : timers)
        if (t.ticks > 0)
            records.push_back({std::chrono::duration_cast<std::chrono::milliseconds>(t.interval),
                               t.ticks, t.lastTick - t.registered});
    return records;
}

tresult PLUGIN_API PollPlugFrame::resizeView(IPlugView* view, ViewRect* newSize)
{
    if (!view || !newSize)
        return kInvalidArgument;
    // Any size is passed to the view's onSize, and the view's answer is returned.
    return view->onSize(newSize);
}

tresult PLUGIN_API PollPlugFrame::queryInterface(const TUID iid, void** obj)
{
    QUERY_INTERFACE(iid, obj, FUnknown::iid, IPlugFrame)
    QUERY_INTERFACE(iid, obj, IPlugFrame::iid, IPlugFrame)
    QUERY_INTERFACE(iid, obj, Linux::IRunLoop::iid, Linux::IRunLoop)
    *obj = nullptr;
    return kNoInterface;
}

} // namespace Steinberg
