#pragma once
// When a camera's answers go out. An embedded camera takes tens to hundreds of
// milliseconds per SOAP answer and works on one request at a time: a request
// that arrives while it is busy waits for the ones before it, whichever
// connection they came on.

#include <chrono>
#include <cstdint>
#include <unordered_map>

#include "tools/devsim/Fleet.h"

namespace devsim::onvif {

using SteadyTime = std::chrono::steady_clock::time_point;

class AnswerPacing {
public:
    /// Each answer takes a time drawn uniformly from [minMs, maxMs].
    AnswerPacing(int minMs, int maxMs, std::uint64_t seed);

    /// When the answer to a request for camera (any key that names one
    /// camera, such as its address) that is complete at now goes out.
    SteadyTime answerAt(std::uint64_t camera, SteadyTime now);
    /// Whether answers take any time at all.
    bool paced() const { return m_maxMs > 0; }
    /// Forgets cameras that have been idle since before now (bounds memory).
    void forgetIdle(SteadyTime now);

private:
    int m_minMs;
    int m_maxMs;
    Random m_random;
    std::unordered_map<std::uint64_t, SteadyTime> m_busyUntil;
};

}  // namespace devsim::onvif
