// The scripted stand-in as a libKovra.so of its own, for programs that load
// the library at start-up. Its script comes from the file named by
// KOVRA_SCRIPT (read at the first call); without it, every search completes
// empty and every setup succeeds. When KOVRA_CALL_LOG names a file, each call
// is appended to it as one line (see describe()).
//
// Tests in the same process can load a script and read the calls through the
// two kovra_script_ functions below.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>

#include "searchlib/include/Kovra.h"
#include "tests/support/kovra/ScriptedLibrary.h"
#include "tests/support/kovra/kovra_script_hooks.h"

namespace {

test_support::Script scriptFromEnvironment() {
    const char* path = std::getenv("KOVRA_SCRIPT");
    if (path == nullptr || *path == '\0') return {};
    std::ifstream file(path);
    if (!file) {
        std::fprintf(stderr, "scripted libKovra: cannot read %s\n", path);
        std::abort();
    }
    const std::string text((std::istreambuf_iterator<char>(file)),
                           std::istreambuf_iterator<char>());
    std::string error;
    auto script = test_support::parseScript(text, &error);
    if (!script) {
        std::fprintf(stderr, "scripted libKovra: %s: %s\n", path, error.c_str());
        std::abort();
    }
    return *script;
}

test_support::ScriptedLibrary& library() {
    static test_support::ScriptedLibrary instance(scriptFromEnvironment());
    return instance;
}

// Appends the newest call to the call log file, when there is one, and to
// the trace file that KOVRA_TRACE names at the time of the call (as the real
// library opens its trace when a search or setup starts), so that a test can
// see the variable was set before the call.
void logLastCall() {
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    const auto calls = library().calls();
    if (calls.empty()) return;
    for (const char* variable : {"KOVRA_CALL_LOG", "KOVRA_TRACE"}) {
        const char* path = std::getenv(variable);
        if (path == nullptr || *path == '\0') continue;
        std::ofstream(path, std::ios::app) << test_support::describe(calls.back()) << '\n';
    }
}

}  // namespace

extern "C" {

KOVRA_API int KOVRA_CALL IPT_SetDruation(int duration) {
    const int result = library().setDuration(duration);
    logLastCall();
    return result;
}

KOVRA_API int KOVRA_CALL IPT_Search(const DeviceRecord** records, SearchDone done, void* context,
                                    int32_t* count) {
    const int result = library().search(records, done, context, count);
    logLastCall();
    return result;
}

KOVRA_API int KOVRA_CALL IPT_Setup(const DeviceRecord* record, SetupDone done, void* context) {
    const int result = library().setup(record, done, context);
    logLastCall();
    return result;
}

KOVRA_API int KOVRA_CALL IPT_Destory(void) {
    const int result = library().destroy();
    logLastCall();
    return result;
}

KOVRA_API int KOVRA_CALL IPT_SetCredentials(const char* user, const char* password) {
    const int result = library().setCredentials(user, password).value_or(-1);
    logLastCall();
    return result;
}

// Test hooks: a new script from text (0, or -1 when it does not parse), and
// the calls so far, one line each, into buffer (returns the length needed).
KOVRA_API int kovra_script_load(const char* text) {
    auto script = test_support::parseScript(text ? text : "");
    if (!script) return -1;
    library().load(*script);
    return 0;
}

KOVRA_API size_t kovra_script_calls(char* buffer, size_t size) {
    std::string lines;
    for (const auto& call : library().calls()) lines += test_support::describe(call) + '\n';
    if (buffer != nullptr && size > 0) {
        const size_t n = std::min(size - 1, lines.size());
        std::memcpy(buffer, lines.data(), n);
        buffer[n] = '\0';
    }
    return lines.size() + 1;
}

}  // extern "C"
