#pragma once
// What the finder's dialogs and its command line need of the search library.
// Completions come on the owner's thread (the implementation hands them over),
// exactly once for every request that started, and never after destroy().

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "searchlib/include/DeviceRecordCodec.h"

namespace finder {

class SearchLibrary {
public:
    virtual ~SearchLibrary() = default;

    /// How long the next request may run, in milliseconds.
    virtual void setDuration(int milliseconds) = 0;
    /// Starts a search; false when it did not start (then done never runs).
    virtual bool search(std::function<void()> done) = 0;
    /// The records of the last completed search, in the library's order.
    virtual std::vector<kovra::RecordFields> results() const = 0;
    /// Sends one device's new settings. The record is copied and kept alive
    /// for as long as the library may read it, whatever the caller does next.
    virtual void setup(const kovra::RecordFields& record,
                       std::function<void(std::uint32_t code)> done) = 0;
    /// Releases the library; no completion runs afterwards.
    virtual void destroy() = 0;
    /// Credentials for reads that need a login; false when the library cannot take them.
    virtual bool setCredentials(const std::string& user, const std::string& password) = 0;
};

}  // namespace finder
