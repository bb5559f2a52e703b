/*
 * Each camera key keeps a busy-until time, so a request's answer starts no earlier than the end of
 * that camera's previous answer, then adds a random work time counted in microseconds.
 */
#include "tools/devsim/onvif/AnswerPacing.h"

#include <algorithm>

namespace devsim::onvif {

AnswerPacing::AnswerPacing(int minMs, int maxMs, std::uint64_t seed)
    : m_minMs(std::max(0, minMs)),
      m_maxMs(std::max(m_minMs, maxMs)),
      m_random(seed ^ 0x7061636564ULL) {}

SteadyTime AnswerPacing::answerAt(std::uint64_t camera, SteadyTime now) {
    if (!paced()) return now;
    // The constructor clamps the bounds so that max ≥ min ≥ 0, which keeps this difference
    // non-negative.
    const auto span = static_cast<std::uint64_t>(m_maxMs - m_minMs) * 1000;
    const auto work =
        std::chrono::microseconds(static_cast<std::int64_t>(m_minMs) * 1000 +
                                  static_cast<std::int64_t>(m_random.below(span + 1)));
    SteadyTime& busy = m_busyUntil[camera];
    const SteadyTime start = std::max(busy, now);
    busy = start + work;
    return busy;
}

void AnswerPacing::forgetIdle(SteadyTime now) {
    std::erase_if(m_busyUntil, [now](const auto& entry) { return entry.second < now; });
}

}  // namespace devsim::onvif
