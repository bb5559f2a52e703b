#pragma once
// The finder's side of the search library: what the presenters and the
// command line call instead of the C exports, so that tests can stand in for
// the library.
//
// Every member is called on the one user-interface thread, and every
// completion runs there too: the library may complete on any thread, even
// before the call that started it returns, but the binding only posts the
// completion to the dispatcher, which runs it later on the owner's thread. So a
// completion that arrives before anyone waits for it is kept in the queue and
// still ends the wait.
//
// Each request names its requester through a RequesterToken. A completion
// whose requester's token is gone by the time it would run (a Setup window
// closed meanwhile) is dropped, and nothing of the requester is touched.

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "searchlib/include/DeviceRecordCodec.h"

namespace finder::binding {

/// Held by whatever asks for a search or a setup, for as long as it wants the answer.
class RequesterToken {
public:
    RequesterToken() = default;
    RequesterToken(const RequesterToken&) = delete;
    RequesterToken& operator=(const RequesterToken&) = delete;

    std::weak_ptr<const void> watch() const { return m_alive; }

private:
    std::shared_ptr<const void> m_alive = std::make_shared<char>();
};

/// The library's own array, valid until the next search or the library's end.
struct SearchResults {
    const DeviceRecord* records = nullptr;
    std::int32_t count = 0;
};

/// The durations the finder gives before each kind of request.
inline constexpr int kSearchDuration = 8000;
inline constexpr int kSetupDuration = 20000;

using SearchDoneFn = std::function<void(SearchResults)>;
using SetupDoneFn = std::function<void(std::uint32_t result)>;

class SearchLibrary {
public:
    virtual ~SearchLibrary() = default;

    /// How long the next operation may run (8000 before a search, 20000 before a setup).
    virtual void setDuration(int duration) = 0;

    /// Starts a search. Returns 0 when it started: done then runs once on the
    /// owner's thread when the library completes (or never, if it never does or
    /// the requester is gone). Any other value means it did not start, and
    /// done never runs. From this call on, the previous search's array is no
    /// longer valid and lastResults() is empty until done runs.
    virtual int search(const RequesterToken& requester, SearchDoneFn done) = 0;

    /// The array of the last completed search, for re-sorting; empty before one completes.
    virtual SearchResults lastResults() const = 0;

    /// Hands a copy of record to the library; done runs once with the library's
    /// result code, as search's does.
    virtual void setup(const kovra::RecordFields& record, const RequesterToken& requester,
                       SetupDoneFn done) = 0;

    /// Gives the library credentials for its later requests, when it takes them
    /// (an optional export). False when the library has no such export.
    virtual bool setCredentials(std::string_view user, std::string_view password) = 0;
    /// Whether the library has that export, asked without calling it. A
    /// library that does not say it has is taken to have none.
    virtual bool hasCredentialsExport() const { return false; }

    /// Ends the library: no completion runs after it returns. Later calls do nothing.
    virtual void destroy() = 0;
};

}  // namespace finder::binding
