// Timer: notifies its target with kMsgTimer (or calls its callback) every period while running.
// A running timer ticks on the run loop of the open editor (X11::RunLoop) when there is one;
// without one it ticks only when fire() is called (tests, offscreen frames).
#pragma once

#include "vstgui/lib/platform/x11platform.h"
#include "vstgui/lib/vstguibase.h"

#include <functional>

namespace VSTGUI {

class CVSTGUITimer : public CBaseObject, private X11::ITimerHandler {
public:
    using CallbackFunc = std::function<void(CVSTGUITimer*)>;

    CVSTGUITimer(CBaseObject* timerObject, uint32_t fireTime = 100, bool doStart = false);
    CVSTGUITimer(const CallbackFunc& callback, uint32_t fireTime = 100, bool doStart = true);
    ~CVSTGUITimer() override;

    // Starts ticking, on the current run loop when there is one. Called on: main thread.
    bool start();
    bool stop();
    bool isRunning() const { return running; }
    // Period in milliseconds, at least 1; a running timer continues at the new period.
    bool setFireTime(uint32_t newFireTime);
    uint32_t getFireTime() const { return fireTime; }
    // One tick: notifies the target while the timer runs.
    void fire();
    // The run loop the timer ticks on; null when it ticks only through fire().
    X11::IRunLoop* getRunLoop() const { return runLoop; }

    // Message of every tick; receivers compare the pointer.
    static IdStringPtr kMsgTimer;

private:
    void onTimer() override { fire(); }
    void unregister();

    CBaseObject* timerObject = nullptr;
    CallbackFunc callback;
    uint32_t fireTime;
    bool running = false;
    SharedPointer<X11::IRunLoop> runLoop;
};

} // namespace VSTGUI
