#pragma once
// Hands work from any thread to the one thread that owns a user interface.
//
// post() never runs fn itself and never waits: it queues fn, and the owning
// thread runs queued work in the order it was posted. A completion that a
// library delivers on its own thread is posted here, so presenters only ever
// see it on their own thread. The GUI build queues onto Qt's event loop; tests
// use ManualDispatcher and pump it when they choose.

#include <functional>

namespace common {

class Dispatcher {
public:
    virtual ~Dispatcher() = default;
    /// Safe to call from any thread.
    virtual void post(std::function<void()> fn) = 0;
};

}  // namespace common
