#pragma once
// The GUI build's Dispatcher: work posted from any thread runs on the thread
// of the context object (the GUI thread), in the order it was posted, at the
// next turn of that thread's event loop. Work still queued when the context
// object is destroyed is dropped, so nothing runs against a dead dialog.

#include <QObject>

#include "common/Dispatcher.h"

namespace common::qt {

class QtDispatcher final : public Dispatcher {
public:
    /// context must outlive every post() call; it decides the thread work runs on.
    explicit QtDispatcher(QObject& context) : m_context(&context) {}

    void post(std::function<void()> fn) override;

private:
    QObject* m_context;
};

}  // namespace common::qt
