#pragma once
// A SearchLibrary that records every call and completes only when the test says.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/Dispatcher.h"
#include "finder/setup/SearchLibrary.h"

namespace finder::testing {

class FakeSearchLibrary final : public SearchLibrary {
public:
    std::vector<std::string> calls;  ///< "duration 8000", "search", "setup", "destroy", ...
    std::vector<kovra::RecordFields> records;       ///< what the next completed search returns
    std::vector<kovra::RecordFields> setupRecords;  ///< what each setup was handed
    bool searchStarts = true;
    /// When set, a search completes inside search() itself (before it returns).
    bool completeSearchAtOnce = false;
    std::optional<std::uint32_t> completeSetupAtOnce;
    /// When set, every search completes through this dispatcher, and so does
    /// every setup with postedSetupCode: the way a real binding hands them over.
    common::Dispatcher* postTo = nullptr;
    std::uint32_t postedSetupCode = 0;
    bool takesCredentials = true;

    std::string lastPassword;
    std::vector<std::function<void()>> searchDone;
    std::vector<std::function<void(std::uint32_t)>> setupDone;

    void setDuration(int ms) override { calls.push_back("duration " + std::to_string(ms)); }
    bool search(std::function<void()> done) override {
        calls.push_back("search");
        if (!searchStarts) return false;
        if (postTo) {
            postTo->post([this, done = std::move(done)] {
                m_results = records;
                done();
            });
        } else if (completeSearchAtOnce) {
            m_results = records;
            done();
        } else {
            searchDone.push_back(std::move(done));
        }
        return true;
    }
    std::vector<kovra::RecordFields> results() const override { return m_results; }
    void setup(const kovra::RecordFields& record,
               std::function<void(std::uint32_t)> done) override {
        calls.push_back("setup");
        setupRecords.push_back(record);
        if (postTo)
            postTo->post([code = postedSetupCode, done = std::move(done)] { done(code); });
        else if (completeSetupAtOnce)
            done(*completeSetupAtOnce);
        else
            setupDone.push_back(std::move(done));
    }
    void destroy() override { calls.push_back("destroy"); }
    bool setCredentials(const std::string& user, const std::string& password) override {
        calls.push_back("credentials " + user);
        lastPassword = password;
        return takesCredentials;
    }

    /// Completes the oldest pending search with `records`.
    void finishSearch() {
        m_results = records;
        auto done = std::move(searchDone.front());
        searchDone.erase(searchDone.begin());
        done();
    }
    void finishSetup(std::uint32_t code) {
        auto done = std::move(setupDone.front());
        setupDone.erase(setupDone.begin());
        done(code);
    }

private:
    std::vector<kovra::RecordFields> m_results;
};

/// A record with readable values; name and model as given.
inline kovra::RecordFields sampleRecord(const std::string& name, const std::string& model,
                                        std::uint8_t last) {
    kovra::RecordFields r;
    r.mac = {0x00, 0x1a, 0x2b, 0x3c, 0x4d, last};
    r.ip = {192, 168, 1, last};
    r.subnetMask = {255, 255, 255, 0};
    r.gateway = {192, 168, 1, 1};
    r.dns1 = {8, 8, 8, 8};
    r.dns2 = {8, 8, 4, 4};
    r.httpPort = 80;
    r.rtspPort = 554;
    kovra::writeText(r.deviceName, name);
    kovra::writeText(r.deviceLocation, "Hall");
    kovra::writeText(r.firmwareVersion, "v1.2a");
    kovra::writeText(r.model, model);
    return r;
}

}  // namespace finder::testing
