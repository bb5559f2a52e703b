#pragma once
// A stand-in for the search library that does what a script says, for tests.
// Used in-process behind the binding (it is a LibraryExports), and built into
// a libKovra.so of its own in build/testlib, so that a real program can run
// against it by LD_LIBRARY_PATH.
//
// The script gives one step per call of each kind, in call order; when calls
// outnumber steps, the last step repeats (no steps: an empty search that
// completes on another thread, a setup that succeeds). The library records
// every call, with the record bytes IPT_Setup received. A record without
// mask= is one whose network settings the search could not read (mask
// 0.0.0.0), as a library writes it for a camera that wants a login.
//
// Script text, one step per line ('#' starts a comment):
//   search [start=N] [mode=thread|before|never] [delay_ms=N] [count=N] [null_array]
//   record [name=T] [location=T] [fw=T] [model=T] [ip=a.b.c.d] [mac=aa:bb:cc:dd:ee:ff]
//          [http=N] [rtsp=N] [user=T] [password=T]
//          [mask=a.b.c.d] [gateway=a.b.c.d] [dns1=a.b.c.d] [dns2=a.b.c.d]
//   record hex=<516 hex digits>
//   setup [code=N] [mode=thread|before|never] [delay_ms=N]
// `record` lines belong to the search above them. Text values hold no blanks;
// write \xNN for any byte (\x20 for a blank); a text as long as its field is
// stored without a terminator. count= overrides the number reported (a count
// above what the array holds is for counts the finder refuses to read).
//   mode=thread  the completion comes from a thread of the library (default)
//   mode=before  the completion comes on the caller's thread before the export returns
//   mode=never   no completion at all
// start=N other than 0 makes IPT_Search refuse to start and never complete.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "finder/binding/LibraryExports.h"
#include "searchlib/include/DeviceRecordCodec.h"

namespace test_support {

enum class CompletionMode { OtherThread, BeforeReturn, Never };

struct SearchStep {
    int startResult = 0;
    std::vector<kovra::RecordBytes> records;
    std::optional<std::int32_t> count;  // what is reported instead of records.size()
    bool nullArray = false;
    std::chrono::milliseconds delay{0};
    CompletionMode mode = CompletionMode::OtherThread;
};

struct SetupStep {
    std::uint32_t result = KOVRA_SETUP_SUCCESS;
    std::chrono::milliseconds delay{0};
    CompletionMode mode = CompletionMode::OtherThread;
};

struct Script {
    std::vector<SearchStep> searches;
    std::vector<SetupStep> setups;
};

/// Parses script text; std::nullopt and a message naming the line when it is malformed.
std::optional<Script> parseScript(std::string_view text, std::string* error = nullptr);

struct LibraryCall {
    enum class Kind { SetDuration, Search, Setup, Destroy, SetCredentials };
    Kind kind;
    int duration = 0;                          // SetDuration
    std::optional<kovra::RecordBytes> record;  // Setup: the bytes it was handed
    std::string user;                          // SetCredentials
    std::string password;                      // SetCredentials; tests only compare it
};

/// One line per call: "IPT_SetDruation 8000", "IPT_Search", "IPT_Setup <hex>",
/// "IPT_Destory", "IPT_SetCredentials <user>" (the password is never written).
std::string describe(const LibraryCall& call);

class ScriptedLibrary final : public finder::binding::LibraryExports {
public:
    explicit ScriptedLibrary(Script script = {}, bool hasCredentialsExport = true);
    ~ScriptedLibrary() override;

    /// A new script; the call record and the step counters start again.
    void load(Script script);
    std::vector<LibraryCall> calls() const;

    int setDuration(int duration) override;
    int search(const DeviceRecord** records, SearchDone done, void* context,
               std::int32_t* count) override;
    int setup(const DeviceRecord* record, SetupDone done, void* context) override;
    /// Stops pending completions (those still waiting out their delay never
    /// come) and joins the library's threads; usable again afterwards.
    int destroy() override;
    std::optional<int> setCredentials(const char* user, const char* password) override;
    bool hasSetCredentials() const override { return m_hasCredentialsExport; }

private:
    // Waits out a delay; false when destroy() came first.
    bool waitFor(std::chrono::milliseconds delay);
    /// Runs finish now, on a thread of its own, or never, as the script says.
    void complete(CompletionMode mode, const std::function<void()>& finish);
    void joinThreads();

    mutable std::mutex m_mutex;
    std::condition_variable m_stopped;
    bool m_stopping = false;
    Script m_script;
    std::size_t m_searchCount = 0;
    std::size_t m_setupCount = 0;
    std::vector<LibraryCall> m_calls;
    std::vector<DeviceRecord> m_array;  // the result array, valid until the next search
    std::vector<std::thread> m_threads;
    bool m_hasCredentialsExport;
};

}  // namespace test_support
