#pragma once
// Runs posted work on the GUI thread, in posting order, through Qt's event loop.

#include <QObject>

#include "common/Dispatcher.h"

namespace finder::app::qt {

class QtDispatcher final : public common::Dispatcher {
public:
    void post(std::function<void()> fn) override {
        QMetaObject::invokeMethod(&m_context, std::move(fn), Qt::QueuedConnection);
    }

private:
    QObject m_context;  ///< lives on the GUI thread; work posted after it is gone is dropped
};

}  // namespace finder::app::qt
