/*
 * A test double for the diagnostics interface that appends each printed line and each message box
 * to its own list, in call order. One mutex guards both lists.
 */
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "scanner/net/Diagnostics.h"

namespace testing_support {

/// Keeps every stdout line and message box, in order.
class RecordingDiagnostics final : public scanner::net::Diagnostics {
public:
    void print(const std::string& text) override {
        std::lock_guard lock(m_mutex);
        m_printed.push_back(text);
    }
    void messageBox(const std::string& text) override {
        std::lock_guard lock(m_mutex);
        m_boxes.push_back(text);
    }
    // Returns a copy taken under the lock, so a test can read it while other threads keep
    // printing.
    std::vector<std::string> printed() const {
        std::lock_guard lock(m_mutex);
        return m_printed;
    }
    std::vector<std::string> boxes() const {
        std::lock_guard lock(m_mutex);
        return m_boxes;
    }

private:
    // mutable lets the const getters take the lock.
    mutable std::mutex m_mutex;
    std::vector<std::string> m_printed;
    std::vector<std::string> m_boxes;
};

}  // namespace testing_support
