/*
 * Runs posted work by queuing it as a call on the context object's thread.
 */
#include "common/qt/QtDispatcher.h"

#include <utility>

namespace common::qt {

void QtDispatcher::post(std::function<void()> fn) {
    QMetaObject::invokeMethod(m_context, std::move(fn), Qt::QueuedConnection);
}

}  // namespace common::qt
