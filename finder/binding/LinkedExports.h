#pragma once
// The exports of the library linked at load time (libKovra.so, Kovra.dll).
// The optional credentials export is looked up by name when first needed, so
// a library without it still loads.

#include "finder/binding/LibraryExports.h"

namespace finder::binding {

class LinkedExports final : public LibraryExports {
public:
    int setDuration(int duration) override;
    int search(const DeviceRecord** records, SearchDone done, void* context,
               std::int32_t* count) override;
    int setup(const DeviceRecord* record, SetupDone done, void* context) override;
    int destroy() override;
    std::optional<int> setCredentials(const char* user, const char* password) override;
    bool hasSetCredentials() const override;
};

}  // namespace finder::binding
