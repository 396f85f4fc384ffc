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

bool CVSTGUITimer::start()
{
    if (running)
        return false;
    running = true;
    return true;
}

bool CVSTGUITimer::stop()
{
    if (!running)
        return false;
    running = false;
    return true;
}

bool CVSTGUITimer::setFireTime(uint32_t newFireTime)
{
    fireTime = newFireTime ? newFireTime : 1;
    return true;
}

void CVSTGUITimer::fire()
{
    if (!running)
        return;
    remember();
    if (callback)
        callback(this);
    else if (timerObject)
        timerObject->notify(this, kMsgTimer);
    forget();
}

} // namespace VSTGUI
