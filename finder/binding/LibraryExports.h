#pragma once
// The library's C exports as one object, so that the binding can be driven by
// the linked library or by a stand-in in the same process.

#include <cstdint>
#include <optional>

#include "searchlib/include/Kovra.h"

namespace finder::binding {

class LibraryExports {
public:
    virtual ~LibraryExports() = default;
    virtual int setDuration(int duration) = 0;
    virtual int search(const DeviceRecord** records, SearchDone done, void* context,
                       std::int32_t* count) = 0;
    virtual int setup(const DeviceRecord* record, SetupDone done, void* context) = 0;
    virtual int destroy() = 0;
    /// std::nullopt when the library has no credentials export.
    virtual std::optional<int> setCredentials(const char* user, const char* password) = 0;
    /// Whether setCredentials reaches an export; by default, not.
    virtual bool hasSetCredentials() const { return false; }
};

}  // namespace finder::binding
