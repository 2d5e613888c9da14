#pragma once
#include <functional>
#include <string>

#include "platform/Event.h"

namespace engine {

// The frame loop. One frame, in this order:
//   1. frame-start hooks (the input snapshot);
//   2. components not yet started get start (pending loads and instantiations are live by now);
//   3. update of every active, enabled component, in creation order;
//   4. finished HTTP requests are handed back and poll hooks run, then delayed calls that are due,
//      then routines whose wait is over;
//   5. lateUpdate of every active, enabled component;
//   6. routines waiting for the end of the frame;
//   7. the front end draws, when there is one (frame-end hooks);
//   8. destroyed objects go away; a requested scene load happens.
class Engine {
public:
    static constexpr float kFixedStep = 1.0f / 60.0f;

    static void step(float realSeconds = kFixedStep);
    static void run(int frames, float realSeconds = kFixedStep);

    enum class Hook { FrameStart, Poll, FrameEnd };
    // Named so a facility can install itself once and tests can remove it.
    static void setHook(Hook when, const std::string& name, std::function<void()> fn);
    static void removeHook(Hook when, const std::string& name);

    // The platform tells that the application went to the background (true) or came back
    // (false): every active, enabled component of the loaded scenes hears it, in creation order.
    static void applicationPause(bool paused);

    // Tears down every object, routine and delayed call, and resets time: a fresh process for tests.
    static void reset();
    static Event<>& beforeReset();
    // The reset at the end of a process: every object is torn down as by reset(), but its memory
    // and the parsed templates' are left for the system to take back with the rest of the process.
    static void shutdown();
};

}  // namespace engine
