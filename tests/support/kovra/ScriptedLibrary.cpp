/*
 * Turns script text into per-call steps and plays them back as a scripted search library.
 * parseScript reads one step per line into Script, attaching each record line to the newest search
 * step. ScriptedLibrary records every call in m_calls under m_mutex and picks the step for the
 * call from a counter held to the last step. complete() then runs the step's finish now, on a new
 * thread kept in m_threads, or never. destroy() sets m_stopping so that waitFor cuts short any
 * delay still pending, then joins those threads. describe() turns each recorded call into one log
 * line.
 */
#include "tests/support/kovra/ScriptedLibrary.h"

#include <charconv>
#include <cstring>
#include <sstream>

#include "common/Hex.h"
#include "common/Octets.h"

namespace test_support {

namespace {

// The whole text must be a number: "12x", "" and "+5" all give nullopt, as from_chars accepts no
// sign but '-' and must stop at the end.
std::optional<long long> number(std::string_view text) {
    long long value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// Text with \xNN escapes.
std::optional<std::string> unescape(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // An escape needs all four characters, so a trailing "\x4" fails at the next branch;
        // "a\x20b" gives "a b".
        if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] == 'x') {
            const int high = common::hexValue(text[i + 2]);
            const int low = common::hexValue(text[i + 3]);
            if (high < 0 || low < 0) return std::nullopt;
            // "\x41" gives 4*16+1 = 65.
            out.push_back(static_cast<char>(high * 16 + low));
            i += 3;
        } else if (text[i] == '\\') {
            // Any backslash that does not start a full \xNN escape makes the whole value
            // unreadable.
            return std::nullopt;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

std::optional<CompletionMode> mode(std::string_view text) {
    if (text == "thread") return CompletionMode::OtherThread;
    if (text == "before") return CompletionMode::BeforeReturn;
    if (text == "never") return CompletionMode::Never;
    return std::nullopt;
}

// Zero-fills first, so a shorter text ends with a terminator; a text of exactly N bytes fills the
// field with none, and a longer one is cut at N.
template <std::size_t N>
void storeText(std::array<std::uint8_t, N>& field, const std::string& text) {
    field.fill(0);
    std::memcpy(field.data(), text.data(), std::min(text.size(), N));
}

// One "key=value" or "flag" word of a step line; false when not understood.
bool applyRecordWord(kovra::RecordFields& fields, std::string_view key, std::string_view value) {
    // The five address keys share one dotted-quad parse, each pair giving the key and the field it
    // writes.
    for (auto [name, address] :
         {std::pair{"ip", &fields.ip}, std::pair{"mask", &fields.subnetMask},
          std::pair{"gateway", &fields.gateway}, std::pair{"dns1", &fields.dns1},
          std::pair{"dns2", &fields.dns2}}) {
        if (key != name) continue;
        const auto parsed = common::parseDotted(value);
        if (!parsed) return false;
        *address = *parsed;
        return true;
    }
    if (key == "mac") {
        const auto mac = common::parseMac(value);
        if (!mac) return false;
        fields.mac = *mac;
        return true;
    }
    if (key == "http" || key == "rtsp") {
        const auto port = number(value);
        // The range check comes before the narrowing cast so that an out-of-range port is refused
        // rather than wrapped.
        if (!port || *port < INT32_MIN || *port > INT32_MAX) return false;
        (key == "http" ? fields.httpPort : fields.rtspPort) = static_cast<std::int32_t>(*port);
        return true;
    }
    // Any other key is a text field; its value is unescaped before the key is matched, and an
    // unknown key gives false.
    const auto text = unescape(value);
    if (!text) return false;
    if (key == "name") return storeText(fields.deviceName, *text), true;
    if (key == "location") return storeText(fields.deviceLocation, *text), true;
    if (key == "fw") return storeText(fields.firmwareVersion, *text), true;
    if (key == "model") return storeText(fields.model, *text), true;
    if (key == "user") return storeText(fields.userName, *text), true;
    if (key == "password") return storeText(fields.password, *text), true;
    return false;
}

std::optional<kovra::RecordBytes> hexRecord(std::string_view hex) {
    // Exactly two hex digits per record byte, no more and no fewer.
    if (hex.size() != 2 * kovra::record::kSize) return std::nullopt;
    kovra::RecordBytes bytes{};
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const int high = common::hexValue(hex[2 * i]);
        const int low = common::hexValue(hex[2 * i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        bytes[i] = static_cast<std::uint8_t>(high * 16 + low);
    }
    return bytes;
}

std::string hex(std::span<const std::uint8_t> bytes) {
    return common::hexText(bytes);
}

}  // namespace

std::optional<Script> parseScript(std::string_view text, std::string* error) {
    Script script;
    std::istringstream lines{std::string(text)};
    std::string line;
    int lineNumber = 0;
    // Builds the error from the line number current at the time of failing, then gives nullopt.
    const auto fail = [&](const std::string& why) -> std::optional<Script> {
        if (error) *error = "script line " + std::to_string(lineNumber) + ": " + why;
        return std::nullopt;
    };
    while (std::getline(lines, line)) {
        ++lineNumber;
        // Everything from '#' on is dropped, so a line holding only a comment or blanks has no
        // kind and is skipped.
        if (const auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        std::istringstream words(line);
        std::string kind;
        if (!(words >> kind)) continue;

        // Fresh per line: each line builds at most one step or one record.
        kovra::RecordFields fields;
        std::optional<kovra::RecordBytes> rawRecord;
        SearchStep search;
        SetupStep setup;
        // A record joins the last search step, so one must exist already.
        if (kind == "record" && script.searches.empty()) return fail("record before any search");
        if (kind != "search" && kind != "record" && kind != "setup")
            return fail("unknown step '" + kind + "'");

        std::string word;
        while (words >> word) {
            // A word without '=' becomes a key with an empty value; only null_array is accepted
            // that way, matched on the whole word.
            const auto equals = word.find('=');
            const std::string_view key = std::string_view(word).substr(0, equals);
            const std::string_view value = equals == std::string::npos
                                               ? std::string_view()
                                               : std::string_view(word).substr(equals + 1);
            bool understood = false;
            if (kind == "record") {
                // When hex= is given, the record is taken from it whole and any field words on the
                // same line have no effect on what is stored.
                if (key == "hex") {
                    rawRecord = hexRecord(value);
                    understood = rawRecord.has_value();
                } else {
                    understood = applyRecordWord(fields, key, value);
                }
            } else if (key == "mode") {
                const auto m = mode(value);
                understood = m.has_value();
                // The same mode and delay_ms words serve both search and setup lines, writing to
                // whichever step this line builds.
                if (m) (kind == "search" ? search.mode : setup.mode) = *m;
            } else if (key == "delay_ms") {
                const auto ms = number(value);
                understood = ms && *ms >= 0;
                if (understood)
                    (kind == "search" ? search.delay : setup.delay) =
                        std::chrono::milliseconds(*ms);
            } else if (kind == "search" && key == "start") {
                const auto n = number(value);
                understood = n.has_value();
                if (n) search.startResult = static_cast<int>(*n);
            } else if (kind == "search" && key == "count") {
                const auto n = number(value);
                understood = n && *n >= INT32_MIN && *n <= INT32_MAX;
                if (understood) search.count = static_cast<std::int32_t>(*n);
            } else if (kind == "search" && word == "null_array") {
                search.nullArray = true;
                understood = true;
            } else if (kind == "setup" && key == "code") {
                const auto n = number(value);
                // A setup result must fit an unsigned 32-bit value; a negative code is refused.
                understood = n && *n >= 0 && *n <= UINT32_MAX;
                if (understood) setup.result = static_cast<std::uint32_t>(*n);
            }
            // A word the line's kind does not take fails the whole script, e.g. "setup start=1" or
            // "search code=3".
            if (!understood) return fail("cannot use '" + word + "'");
        }
        if (kind == "search") script.searches.push_back(search);
        if (kind == "setup") script.setups.push_back(setup);
        if (kind == "record")
            script.searches.back().records.push_back(rawRecord ? *rawRecord
                                                               : kovra::encodeRecord(fields));
    }
    return script;
}

std::string describe(const LibraryCall& call) {
    switch (call.kind) {
        case LibraryCall::Kind::SetDuration:
            return "IPT_SetDruation " + std::to_string(call.duration);
        case LibraryCall::Kind::Search:
            return "IPT_Search";
        case LibraryCall::Kind::Setup:
            // The record bytes handed to IPT_Setup as hex, or "null" when it was given none.
            return "IPT_Setup " + (call.record ? hex(*call.record) : std::string("null"));
        case LibraryCall::Kind::Destroy:
            return "IPT_Destory";
        case LibraryCall::Kind::SetCredentials:
            return "IPT_SetCredentials " + call.user;
    }
    return {};
}

ScriptedLibrary::ScriptedLibrary(Script script, bool hasCredentialsExport)
    : m_script(std::move(script)), m_hasCredentialsExport(hasCredentialsExport) {}

ScriptedLibrary::~ScriptedLibrary() {
    // Runs destroy() so that no completion thread outlives the object; this also adds a Destroy
    // entry to the call record.
    destroy();
}

void ScriptedLibrary::load(Script script) {
    std::lock_guard lock(m_mutex);
    m_script = std::move(script);
    // Only the counters and the call record start again; the result array and any running threads
    // are kept.
    m_searchCount = 0;
    m_setupCount = 0;
    m_calls.clear();
}

std::vector<LibraryCall> ScriptedLibrary::calls() const {
    std::lock_guard lock(m_mutex);
    return m_calls;
}

int ScriptedLibrary::setDuration(int duration) {
    std::lock_guard lock(m_mutex);
    m_calls.push_back({LibraryCall::Kind::SetDuration, duration, std::nullopt, {}, {}});
    return 0;
}

bool ScriptedLibrary::waitFor(std::chrono::milliseconds delay) {
    std::unique_lock lock(m_mutex);
    // The predicate wakes the wait early once m_stopping is set; with a zero delay it returns at
    // once, false only while stopping.
    return !m_stopped.wait_for(lock, delay, [this] { return m_stopping; });
}

int ScriptedLibrary::search(const DeviceRecord** records, SearchDone done, void* context,
                            std::int32_t* count) {
    SearchStep step;
    {
        std::lock_guard lock(m_mutex);
        m_calls.push_back({LibraryCall::Kind::Search, 0, std::nullopt, {}, {}});
        // The counter is held to the last step: with two steps, a third search uses index min(2,
        // 1) = 1; with no steps, the default SearchStep is used.
        if (!m_script.searches.empty())
            step = m_script.searches[std::min(m_searchCount, m_script.searches.size() - 1)];
        ++m_searchCount;
    }
    // A refused start returns before any completion is set up, but the counter has already
    // advanced.
    if (step.startResult != 0) return step.startResult;

    // Stores the results as a library does when its search ends, then completes.
    const auto finish = [this, step, records, done, context, count] {
        if (!waitFor(step.delay)) return;
        {
            std::lock_guard lock(m_mutex);
            // The array is reused, so the pointer handed out by the previous search no longer
            // points at valid results.
            m_array.clear();
            for (const auto& bytes : step.records) {
                DeviceRecord record;
                std::memcpy(&record, bytes.data(), bytes.size());
                m_array.push_back(record);
            }
            *records = step.nullArray ? nullptr : m_array.data();
            *count = step.count.value_or(static_cast<std::int32_t>(m_array.size()));
        }
        // done runs after the lock is released, so the callback can call back into the library
        // without blocking on m_mutex.
        done(context);
    };
    complete(step.mode, finish);
    return 0;
}

int ScriptedLibrary::setup(const DeviceRecord* record, SetupDone done, void* context) {
    SetupStep step;
    {
        std::lock_guard lock(m_mutex);
        kovra::RecordBytes bytes{};
        // A null record is recorded as nullopt rather than as a zero-filled record.
        if (record) std::memcpy(bytes.data(), record, bytes.size());
        m_calls.push_back(
            {LibraryCall::Kind::Setup, 0, record ? std::optional(bytes) : std::nullopt, {}, {}});
        if (!m_script.setups.empty())
            step = m_script.setups[std::min(m_setupCount, m_script.setups.size() - 1)];
        ++m_setupCount;
    }
    const auto finish = [this, step, done, context] {
        // The setup completes with the scripted result unless destroy() cut its delay short.
        if (waitFor(step.delay)) done(context, step.result);
    };
    complete(step.mode, finish);
    return 0;
}

void ScriptedLibrary::complete(CompletionMode mode, const std::function<void()>& finish) {
    switch (mode) {
        case CompletionMode::BeforeReturn:
            // Runs on the caller's thread, so done comes before the export returns 0.
            finish();
            break;
        case CompletionMode::OtherThread: {
            std::lock_guard lock(m_mutex);
            // Added under the lock so that joinThreads, which swaps the list out under the same
            // lock, sees every thread started.
            m_threads.emplace_back(finish);
            break;
        }
        case CompletionMode::Never:
            // finish is dropped and the caller's done is never called.
            break;
    }
}

void ScriptedLibrary::joinThreads() {
    std::vector<std::thread> threads;
    {
        std::lock_guard lock(m_mutex);
        // Setting the flag wakes every waitFor, and the threads are joined outside the lock
        // because their finish needs m_mutex.
        m_stopping = true;
        threads.swap(m_threads);
    }
    m_stopped.notify_all();
    for (auto& thread : threads) thread.join();
    std::lock_guard lock(m_mutex);
    // Cleared after the joins so that later calls complete as usual.
    m_stopping = false;
}

int ScriptedLibrary::destroy() {
    {
        std::lock_guard lock(m_mutex);
        // The Destroy call is recorded before the wait for threads, so it shows even while
        // completions are still running.
        m_calls.push_back({LibraryCall::Kind::Destroy, 0, std::nullopt, {}, {}});
    }
    joinThreads();
    return 0;
}

std::optional<int> ScriptedLibrary::setCredentials(const char* user, const char* password) {
    // Without the export, nothing is recorded and nullopt comes back.
    if (!m_hasCredentialsExport) return std::nullopt;
    std::lock_guard lock(m_mutex);
    m_calls.push_back({LibraryCall::Kind::SetCredentials, 0, std::nullopt, user ? user : "",
                       password ? password : ""});
    return 0;
}

}  // namespace test_support
