#pragma once
// A binding::SearchLibrary that records every call and completes when the test
// says: at once inside the call, through a dispatcher, or by finishSearch().

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/Dispatcher.h"
#include "finder/binding/SearchLibrary.h"

namespace finder::testing {

class FakeSearchLibrary final : public binding::SearchLibrary {
public:
    std::vector<std::string> calls;  ///< "duration 8000", "search", "setup", "destroy", ...
    std::vector<kovra::RecordFields> records;       ///< what the next completed search returns
    std::vector<kovra::RecordFields> setupRecords;  ///< what each setup was handed
    bool searchStarts = true;
    /// A search completes inside search() itself, before it returns.
    bool completeSearchAtOnce = false;
    std::optional<std::uint32_t> completeSetupAtOnce;
    /// When set, searches and setups (with postedSetupCode) complete through
    /// this dispatcher, the way the real binding hands them over.
    common::Dispatcher* postTo = nullptr;
    std::uint32_t postedSetupCode = 0;
    /// With postTo set, false keeps setups pending until finishSetup().
    bool postSetups = true;
    bool takesCredentials = true;
    std::string lastPassword;

    /// Runs at every setup, after it is recorded.
    std::function<void()> onSetup;
    /// Runs once, at the first call of any kind.
    std::function<void()> onFirstCall;

    void setDuration(int ms) override {
        firstCall();
        calls.push_back("duration " + std::to_string(ms));
    }

    int search(const binding::RequesterToken& requester, binding::SearchDoneFn done) override {
        calls.push_back("search");
        if (!searchStarts) return 1;
        m_array.reset();  // the previous array is no longer valid
        auto finish = [this, alive = requester.watch(), done = std::move(done)] {
            publish();
            if (!alive.expired()) done(lastResults());
        };
        if (postTo)
            postTo->post(std::move(finish));
        else if (completeSearchAtOnce)
            finish();
        else
            m_pendingSearches.push_back(std::move(finish));
        return KOVRA_SEARCH_STARTED;
    }

    binding::SearchResults lastResults() const override {
        if (!m_array) return {};
        return {m_array->data(), static_cast<std::int32_t>(m_array->size())};
    }

    void setup(const kovra::RecordFields& record, const binding::RequesterToken& requester,
               binding::SetupDoneFn done) override {
        calls.push_back("setup");
        setupRecords.push_back(record);
        if (onSetup) onSetup();
        auto finish = [alive = requester.watch(), done = std::move(done)](std::uint32_t code) {
            if (!alive.expired()) done(code);
        };
        if (postTo && postSetups)
            postTo->post([finish, code = postedSetupCode] { finish(code); });
        else if (completeSetupAtOnce)
            finish(*completeSetupAtOnce);
        else
            m_pendingSetups.push_back(std::move(finish));
    }

    bool setCredentials(std::string_view user, std::string_view password) override {
        firstCall();
        calls.push_back("credentials " + std::string(user));
        lastPassword = password;
        return takesCredentials;
    }

    bool hasCredentialsExport() const override { return takesCredentials; }

    void destroy() override { calls.push_back("destroy"); }

    /// Completes the oldest pending search with `records`.
    void finishSearch() {
        auto finish = std::move(m_pendingSearches.front());
        m_pendingSearches.erase(m_pendingSearches.begin());
        finish();
    }
    void finishSetup(std::uint32_t code) {
        auto finish = std::move(m_pendingSetups.front());
        m_pendingSetups.erase(m_pendingSetups.begin());
        finish(code);
    }

private:
    void firstCall() {
        if (auto call = std::exchange(onFirstCall, nullptr)) call();
    }
    void publish() {
        auto array = std::make_shared<std::vector<DeviceRecord>>();
        for (const auto& r : records) array->push_back(kovra::toC(r));
        m_array = std::move(array);
    }

    std::shared_ptr<std::vector<DeviceRecord>> m_array;
    std::vector<std::function<void()>> m_pendingSearches;
    std::vector<std::function<void(std::uint32_t)>> m_pendingSetups;
};

/// A record with readable values; name and model as given, the MAC and IP ending in last.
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
