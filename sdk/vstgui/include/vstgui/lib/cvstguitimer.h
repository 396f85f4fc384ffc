// Timer: notifies its target with kMsgTimer (or calls its callback) every period while running.
// The platform drives it: the editor registers it with the host's run loop, tests call fire().
#pragma once

#include "vstgui/lib/vstguibase.h"

#include <functional>

namespace VSTGUI {

class CVSTGUITimer : public CBaseObject {
public:
    using CallbackFunc = std::function<void(CVSTGUITimer*)>;

    CVSTGUITimer(CBaseObject* timerObject, uint32_t fireTime = 100, bool doStart = false);
    CVSTGUITimer(const CallbackFunc& callback, uint32_t fireTime = 100, bool doStart = true);

    bool start();
    bool stop();
    bool isRunning() const { return running; }
    // Period in milliseconds, at least 1.
    bool setFireTime(uint32_t newFireTime);
    uint32_t getFireTime() const { return fireTime; }
    // One tick: notifies the target while the timer runs.
    void fire();

    // Message of every tick; receivers compare the pointer.
    static IdStringPtr kMsgTimer;

private:
    CBaseObject* timerObject = nullptr;
    CallbackFunc callback;
    uint32_t fireTime;
    bool running = false;
};

} // namespace VSTGUI
