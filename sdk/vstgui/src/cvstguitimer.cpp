/*
 * Runs a periodic timer on the X11 run loop: start registers the timer with the current loop at
 * fireTime, and stop or the destructor unregisters it. Each fire calls the callback if one was
 * given, otherwise it notifies the target object with kMsgTimer. runLoop is set only while a
 * registration has succeeded, so unregister and setFireTime act only when it is set.
 */
#include "vstgui/lib/cvstguitimer.h"

namespace VSTGUI {

IdStringPtr CVSTGUITimer::kMsgTimer = "timer fired";

CVSTGUITimer::CVSTGUITimer(CBaseObject* target, uint32_t period, bool doStart)
    : timerObject(target), fireTime(period ? period : 1)
{
    if (doStart)
        start();
}

CVSTGUITimer::CVSTGUITimer(const CallbackFunc& cb, uint32_t period, bool doStart)
    : callback(cb), fireTime(period ? period : 1)
{
    if (doStart)
        start();
}

CVSTGUITimer::~CVSTGUITimer() { unregister(); }

void CVSTGUITimer::unregister()
{
    if (runLoop) {
        // The loop is held locally and runLoop cleared before unregistering, so the loop stays
        // alive for the call and a second unregister finds nothing to undo.
        SharedPointer<X11::IRunLoop> loop = runLoop;
        runLoop = nullptr;
        loop->unregisterTimer(this);
    }
}

bool CVSTGUITimer::start()
{
    if (running)
        return false;
    // running is set even when there is no loop or registration fails; the timer then counts as
    // started without being registered.
    running = true;
    if (X11::IRunLoop* loop = X11::RunLoop::get()) {
        if (loop->registerTimer(fireTime, this))
            runLoop = loop;
    }
    return true;
}

bool CVSTGUITimer::stop()
{
    if (!running)
        return false;
    running = false;
    unregister();
    return true;
}

bool CVSTGUITimer::setFireTime(uint32_t newFireTime)
{
    fireTime = newFireTime ? newFireTime : 1;
    if (runLoop) {
        SharedPointer<X11::IRunLoop> loop = runLoop;
        loop->unregisterTimer(this);
        if (!loop->registerTimer(fireTime, this))
            runLoop = nullptr;
    }
    return true;
}

void CVSTGUITimer::fire()
{
    if (!running)
        return;
    // remember and forget keep the timer alive while the callback or target may release it.
    remember();
    if (callback)
        callback(this);
    else if (timerObject)
        timerObject->notify(this, kMsgTimer);
    forget();
}

} // namespace VSTGUI
