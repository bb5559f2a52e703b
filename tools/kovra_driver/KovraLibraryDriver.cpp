// Drives libKovra.so through its C exports only (loaded with dlopen, as the
// finder binds it), for the end-to-end scripts:
//
//   kovra_library_driver LIB search [--credentials FILE] [--duration MS] [--expect FILE]
//       prints the records found as JSON (the shape of devsim --list --json);
//       with --expect, compares them with that list and exits 1 on a difference
//   kovra_library_driver LIB setup --mac MAC|--at IP --credentials FILE [--search-credentials FILE]
//                    [--duration MS] [KEY=VALUE...]
//       searches, takes the record with that MAC, changes the fields given
//       (name location ip mask gateway dns1 dns2 http_port rtsp_port) and sets
//       it up with the login of --credentials (the search before it reads with
//       --search-credentials when given); prints the code and the finder's
//       message for it
//
//   kovra_library_driver - pick FILE [--field NAME] KEY=VALUE|KEY!=VALUE...
//       prints the MAC (or the field named) of the first device of a devsim --list --json --details
//       list that matches every condition (values compared as JSON text)
//   kovra_library_driver - compare ACTUAL EXPECTED...
//       compares a list in that shape from another program (kovra search --json)
//       with devsim's lists, as --expect does
//
// --expect may be given more than once (several devsim runs). Credentials files hold one
// "user:password" line. Exit 0 when done, 1 on a failure or difference, 2 on misuse.

#include <dlfcn.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "Kovra.h"
#include "common/Octets.h"

using nlohmann::json;

namespace {

// Filled in by main with dlsym. The first four entries must all resolve, while setCredentials may
// stay null and is checked before it is used.
struct Exports {
    int (*setDuration)(int) = nullptr;
    int (*search)(const DeviceRecord**, SearchDone, void*, int32_t*) = nullptr;
    int (*setup)(const DeviceRecord*, SetupDone, void*) = nullptr;
    int (*destroy)() = nullptr;
    IPT_SetCredentialsFn setCredentials = nullptr;
};

// Shared between the main thread and the library's completion callbacks. A callback sets finished,
// and for setup also code, under the mutex and then notifies. A Waiter serves one operation
// because finished is never reset.
struct Waiter {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    unsigned code = 0;
    int calls = 0;
};

// Search completion callback whose context is the Waiter given to search. It carries no results,
// because those arrive through the records pointer and count passed to search.
void onSearch(void* context) {
    auto* waiter = static_cast<Waiter*>(context);
    std::lock_guard lock(waiter->mutex);
    waiter->finished = true;
    ++waiter->calls;
    waiter->done.notify_all();
}

// Setup completion callback that stores the library's result code for main to print and map to the
// exit status.
void onSetup(void* context, uint32_t code) {
    auto* waiter = static_cast<Waiter*>(context);
    std::lock_guard lock(waiter->mutex);
    waiter->finished = true;
    waiter->code = code;
    ++waiter->calls;
    waiter->done.notify_all();
}

// The predicate form returns at once if the callback already ran before the wait began, and it
// ignores spurious wakeups.
void wait(Waiter& waiter) {
    std::unique_lock lock(waiter.mutex);
    waiter.done.wait(lock, [&] { return waiter.finished; });
}

// Record text fields need not end in a NUL, so strnlen stops at the field width. A field filled to
// its full width keeps all of its bytes.
std::string text(const char* field, std::size_t width) {
    return std::string(field, strnlen(field, width));
}

// Lower-case and colon-separated, for example 00:1a:2b:3c:00:14. The 17 characters plus the
// terminator fill out exactly.
std::string formatMac(const uint8_t* mac) {
    char out[18];
    std::snprintf(out, sizeof out, "%02x:%02x:%02x:%02x:%02x:%02x", mac[0], mac[1], mac[2], mac[3],
                  mac[4], mac[5]);
    return out;
}

std::string formatIp(const uint8_t* ip) {
    return common::formatDotted(common::Ipv4{ip[0], ip[1], ip[2], ip[3]});
}

json toJson(const DeviceRecord& record) {
    json dns = json::array();
    for (const uint8_t* server : {record.dns1, record.dns2}) {
        if (server[0] || server[1] || server[2] || server[3]) dns.push_back(formatIp(server));
    }
    return json{{"name", text(record.deviceName, sizeof record.deviceName)},
                {"location", text(record.deviceLocation, sizeof record.deviceLocation)},
                {"ip", formatIp(record.ip)},
                {"mac", formatMac(record.mac)},
                {"mask", formatIp(record.subnetMask)},
                {"gateway", formatIp(record.gateway)},
                {"dns", dns},
                {"http_port", record.httpPort},
                {"rtsp_port", record.rtspPort},
                {"firmware", text(record.firmwareVersion, sizeof record.firmwareVersion)},
                {"model", text(record.model, sizeof record.model)}};
}

// What a record can hold of a text: width - 1 bytes, cut before a split UTF-8 sequence.
std::string fitted(std::string value, std::size_t width) {
    // A text shorter than width fits together with its terminator.
    if (value.size() < width) return value;
    // Otherwise keep width - 1 bytes and step back over UTF-8 continuation bytes (10xxxxxx). For
    // example, with width 4, "abéd" (bytes a b C3 A9 d) gives cut 3, which lands on A9 and steps
    // back to 2, so the result is "ab".
    std::size_t cut = width - 1;
    while (cut > 0 && (static_cast<unsigned char>(value[cut]) & 0xC0) == 0x80) --cut;
    value.resize(cut);
    return value;
}

// Only the first line is read and it is split at the first colon, so the password may itself
// contain colons. An empty user or password is accepted.
bool readCredentials(const std::string& path, std::string& user, std::string& password) {
    std::ifstream in(path);
    std::string line;
    if (!in || !std::getline(in, line)) return false;
    const auto colon = line.find(':');
    if (colon == std::string::npos) return false;
    user = line.substr(0, colon);
    password = line.substr(colon + 1);
    return true;
}

// Sets the duration, starts the search and blocks until onSearch fires. It returns an empty list
// if the search did not start or found nothing. elapsedMs is written only once the wait has ended,
// so callers initialise it.
std::vector<DeviceRecord> runSearch(const Exports& lib, int duration, long long* elapsedMs) {
    Waiter waiter;
    const DeviceRecord* records = nullptr;
    int32_t count = 0;
    lib.setDuration(duration);
    const auto started = std::chrono::steady_clock::now();
    if (lib.search(&records, &onSearch, &waiter, &count) != KOVRA_SEARCH_STARTED) {
        std::cerr << "search did not start\n";
        return {};
    }
    wait(waiter);
    *elapsedMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                     std::chrono::steady_clock::now() - started)
                     .count();
    // The returned vector owns a copy of the library's records.
    if (!records || count <= 0) return {};
    return std::vector<DeviceRecord>(records, records + count);
}

// Matches expected devsim devices against found records by key, prints one line per difference
// plus a summary, and returns 1 if any difference was counted, otherwise 0. Expected entries are
// first reduced to what a DeviceRecord can carry.
int compare(const json& expected, const json& actual) {
    std::map<std::string, json> want, got;
    // A device that never gives an ONVIF answer is still listed, with what its
    // discovery answer said (name, location, model, address); the rest is unknown.
    std::map<std::string, bool> partial;
    for (json device : expected) {
        if (!device.contains("http_port")) continue;  // not an ONVIF device
        const std::string fault = device.value("fault", "none");
        // Devices whose fault is silent or malformed are later checked on discovery fields only.
        partial[device["mac"]] = fault == "silent" || fault == "malformed";
        // Cut to the record's field widths, so that a long devsim name equals the library's
        // shortened copy.
        device["name"] = fitted(device["name"], KOVRA_LONG_TEXT_WIDTH);
        device["location"] = fitted(device["location"], KOVRA_LONG_TEXT_WIDTH);
        device["firmware"] = fitted(device["firmware"], KOVRA_SHORT_TEXT_WIDTH);
        device["model"] = fitted(device["model"], KOVRA_SHORT_TEXT_WIDTH);
        // Keys devsim lists that toJson never produces.
        for (const char* key : {"endpoint", "auth", "anonymous", "clock_offset_s", "fault"}) {
            device.erase(key);
        }
        // A device that gives no ONVIF answer and no MacAddress scope has only a
        // neighbour-table MAC, which devsim's shared interface cannot make its own.
        const std::string key = partial[device["mac"]] ? "ip " + device["ip"].get<std::string>()
                                                       : device["mac"].get<std::string>();
        if (key != device["mac"]) partial[key] = true;
        want[key] = device;
    }
    int differences = 0;
    for (const json& device : actual) {
        // A found device takes the "ip ADDR" key when an expected entry uses it, and its MAC
        // otherwise, so partial devices match by address whatever MAC was found.
        const std::string byIp = "ip " + device["ip"].get<std::string>();
        const std::string key = want.count(byIp) ? byIp : device["mac"].get<std::string>();
        // A second found device with the same key counts as one difference and is not stored.
        if (!got.emplace(key, device).second) {
            std::cout << "twice:      " << device.dump() << '\n';
            ++differences;
        }
    }
    for (const auto& [mac, device] : want) {
        const auto found = got.find(mac);
        if (found == got.end()) {
            std::cout << "missing:    " << device.dump() << '\n';
            ++differences;
        } else if (partial[mac]) {
            for (const char* key : {"name", "location", "model", "ip", "http_port"}) {
                if (found->second[key] != device[key]) {
                    std::cout << "expected " << key << ": " << device.dump()
                              << "\n  but got: " << found->second.dump() << '\n';
                    ++differences;
                    break;
                }
            }
        } else if (found->second != device) {
            std::cout << "expected:   " << device.dump() << "\n  but got: " << found->second.dump()
                      << '\n';
            ++differences;
        }
    }
    // Found devices that no expected entry asked for.
    for (const auto& [mac, device] : got) {
        if (!want.count(mac)) {
            std::cout << "unexpected: " << device.dump() << '\n';
            ++differences;
        }
    }
    std::cout << (differences ? "DIFFERENT: " : "same: ") << want.size() << " expected, "
              << got.size() << " found, " << differences << " differences\n";
    return differences ? 1 : 0;
}

// An unknown code gives an empty text.
const char* message(unsigned code) {
    switch (code) {
        case KOVRA_SETUP_SUCCESS:
            return "Setup completed.";
        case KOVRA_SETUP_FAILED:
            return "Failed.";
        case KOVRA_SETUP_NO_PERMISSION:
            return "No permission.";
        case KOVRA_SETUP_NO_RESPONSE:
            return "No response.";
    }
    return "";
}

// Applies one KEY=VALUE change. The split is at the first '=', so a value may itself contain '='.
// An unknown key or an address that does not parse gives false.
bool applyChange(DeviceRecord& record, const std::string& change) {
    const auto equals = change.find('=');
    if (equals == std::string::npos) return false;
    const std::string key = change.substr(0, equals);
    const std::string value = change.substr(equals + 1);
    const auto setIp = [&](uint8_t* field) {
        const auto ip = common::parseDotted(value);
        if (!ip) return false;
        std::memcpy(field, ip->data(), 4);
        return true;
    };
    const auto setText = [&](char* field, std::size_t width) {
        // A text must leave room for its terminator. The field is zeroed first so that no bytes of
        // the old value remain.
        if (value.size() >= width) return false;
        std::memset(field, 0, width);
        std::memcpy(field, value.data(), value.size());
        return true;
    };
    if (key == "name") return setText(record.deviceName, sizeof record.deviceName);
    if (key == "location") return setText(record.deviceLocation, sizeof record.deviceLocation);
    if (key == "ip") return setIp(record.ip);
    if (key == "mask") return setIp(record.subnetMask);
    if (key == "gateway") return setIp(record.gateway);
    if (key == "dns1") return setIp(record.dns1);
    if (key == "dns2") return setIp(record.dns2);
    if (key == "http_port") return (record.httpPort = std::stoi(value)), true;
    if (key == "rtsp_port") return (record.rtspPort = std::stoi(value)), true;
    return false;
}

int usage() {
    std::cerr << "usage: kovra_library_driver LIB search [--credentials FILE] [--duration MS] "
                 "[--expect FILE]...\n"
                 "       kovra_library_driver LIB setup --mac MAC|--at IP --credentials FILE "
                 "[--search-credentials FILE] [--duration MS] [KEY=VALUE...]\n"
                 "       kovra_library_driver - pick FILE KEY=VALUE|KEY!=VALUE...\n"
                 "       kovra_library_driver - compare ACTUAL EXPECTED...\n";
    return 2;
}

}  // namespace

// Another program's list (`kovra search --json`) against devsim's lists, as for a search here.
int compareFiles(const std::string& actualPath, const std::vector<std::string>& expectPaths) {
    // Exit 2 when a file cannot be opened. The actual list is parsed without exceptions, so a
    // malformed file gets a message and exit 1. Lists from several expected files are joined into
    // one.
    std::ifstream actualIn(actualPath);
    if (!actualIn) return 2;
    const json actual = json::parse(actualIn, nullptr, false);
    if (!actual.is_array()) {
        std::cout << "not a JSON array: " << actualPath << '\n';
        return 1;
    }
    json expected = json::array();
    for (const std::string& path : expectPaths) {
        std::ifstream in(path);
        if (!in) return 2;
        for (const json& device : json::parse(in)) expected.push_back(device);
    }
    return compare(expected, actual);
}

// An optional leading --field NAME chooses what is printed. A '!' just before the first '='
// negates a condition. Strings compare as raw text and other values as their JSON dump, so
// http_port=8080 matches the number 8080. A missing key fails the device even for !=. Returns 0
// after printing the first match, 1 if none, and 2 on a malformed condition.
int pick(const std::string& path, std::vector<std::string> conditions) {
    std::string field = "mac";
    if (conditions.size() >= 2 && conditions[0] == "--field") {
        field = conditions[1];
        conditions.erase(conditions.begin(), conditions.begin() + 2);
    }
    std::ifstream in(path);
    if (!in) return 2;
    for (const json& device : json::parse(in)) {
        bool all = true;
        for (const std::string& condition : conditions) {
            const auto equals = condition.find('=');
            if (equals == std::string::npos || equals == 0) return 2;
            const bool negated = condition[equals - 1] == '!';
            const std::string key = condition.substr(0, negated ? equals - 1 : equals);
            const std::string want = condition.substr(equals + 1);
            if (!device.contains(key)) {
                all = false;
                break;
            }
            const json& value = device[key];
            const std::string have = value.is_string() ? value.get<std::string>() : value.dump();
            // A device is rejected when values are equal under a negated condition, or unequal
            // under a plain one.
            if ((have == want) == negated) {
                all = false;
                break;
            }
        }
        // A device that matches but lacks the requested field is passed over, and the search goes
        // on.
        if (all && device.contains(field)) {
            const json& value = device[field];
            std::cout << (value.is_string() ? value.get<std::string>() : value.dump()) << '\n';
            return 0;
        }
    }
    return 1;
}

int main(int argc, char** argv) {
    if (argc < 3) return usage();
    // A "-" in place of the library path selects the file-only modes, which load nothing.
    if (std::string(argv[1]) == "-" && std::string(argv[2]) == "pick" && argc >= 4) {
        return pick(argv[3], std::vector<std::string>(argv + 4, argv + argc));
    }
    if (std::string(argv[1]) == "-" && std::string(argv[2]) == "compare" && argc >= 5) {
        return compareFiles(argv[3], std::vector<std::string>(argv + 4, argv + argc));
    }
    // RTLD_NOW resolves every symbol at load time, so unresolved dependencies fail here rather
    // than on first call.
    void* handle = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        std::cerr << "cannot load " << argv[1] << ": " << dlerror() << '\n';
        return 1;
    }
    Exports lib;
    lib.setDuration = reinterpret_cast<int (*)(int)>(dlsym(handle, "IPT_SetDruation"));
    lib.search = reinterpret_cast<decltype(lib.search)>(dlsym(handle, "IPT_Search"));
    lib.setup = reinterpret_cast<decltype(lib.setup)>(dlsym(handle, "IPT_Setup"));
    lib.destroy = reinterpret_cast<int (*)()>(dlsym(handle, "IPT_Destory"));
    // A library without this export still serves runs that set no search credentials.
    lib.setCredentials =
        reinterpret_cast<IPT_SetCredentialsFn>(dlsym(handle, KOVRA_SET_CREDENTIALS_NAME));
    if (!lib.setDuration || !lib.search || !lib.setup || !lib.destroy) {
        std::cerr << "an IPT_ export is missing\n";
        return 1;
    }

    const std::string command = argv[2];
    std::string credentialsPath, searchCredentialsPath, macText, atText;
    std::vector<std::string> expectPaths;
    // -1 means not given. The search command then uses 8000 ms and setup's final step 20000 ms,
    // while the search before setup always uses 8000 ms.
    int duration = -1;
    std::vector<std::string> changes;
    // Any argument containing '=' that is not an option value is taken as a field change, and
    // anything else is misuse.
    for (int i = 3; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--credentials" && i + 1 < argc)
            credentialsPath = argv[++i];
        else if (arg == "--search-credentials" && i + 1 < argc)
            searchCredentialsPath = argv[++i];
        else if (arg == "--expect" && i + 1 < argc)
            expectPaths.push_back(argv[++i]);
        else if (arg == "--mac" && i + 1 < argc)
            macText = argv[++i];
        else if (arg == "--at" && i + 1 < argc)
            atText = argv[++i];
        else if (arg == "--duration" && i + 1 < argc)
            duration = std::stoi(argv[++i]);
        else if (arg.find('=') != std::string::npos)
            changes.push_back(arg);
        else
            return usage();
    }
    std::string user, password;
    if (!credentialsPath.empty() && !readCredentials(credentialsPath, user, password)) {
        std::cerr << "cannot read credentials from " << credentialsPath << '\n';
        return 2;
    }

    // For search, --credentials are the search login. For setup they are kept for the device, and
    // the search uses only --search-credentials, or none.
    std::string searchUser = user, searchPassword = password;
    if (command == "setup") {
        searchUser.clear();
        searchPassword.clear();
        if (!searchCredentialsPath.empty() &&
            !readCredentials(searchCredentialsPath, searchUser, searchPassword)) {
            std::cerr << "cannot read credentials from " << searchCredentialsPath << '\n';
            return 2;
        }
    }
    int status = 0;
    {
        // Credentials are set before any search. With no search user, setCredentials is never
        // called.
        if (!searchUser.empty()) {
            if (!lib.setCredentials ||
                lib.setCredentials(searchUser.c_str(), searchPassword.c_str()) != 0) {
                std::cerr << "the library takes no credentials\n";
                return 1;
            }
        }
    }
    if (command == "search") {
        long long elapsed = 0;
        const auto records = runSearch(lib, duration < 0 ? 8000 : duration, &elapsed);
        json array = json::array();
        for (const DeviceRecord& record : records) array.push_back(toJson(record));
        std::cerr << "search: " << records.size() << " devices in " << elapsed << " ms\n";
        // Without --expect the list goes to stdout and the count to stderr, which keeps stdout as
        // plain JSON.
        if (expectPaths.empty()) {
            std::cout << array.dump(2) << '\n';
        } else {
            json expected = json::array();
            for (const std::string& path : expectPaths) {
                std::ifstream in(path);
                for (const json& device : json::parse(in)) expected.push_back(device);
            }
            status = compare(expected, array);
        }
    } else if (command == "setup") {
        // --mac is used when it parses, otherwise --at. A user is required because setup sends
        // these credentials to the device.
        const auto mac = common::parseMac(macText);
        const auto at = common::parseDotted(atText);
        if ((!mac && !at) || user.empty()) return usage();
        long long elapsed = 0;
        const auto records = runSearch(lib, 8000, &elapsed);
        const DeviceRecord* found = nullptr;
        // If several records share the MAC or address, the last one wins.
        for (const DeviceRecord& record : records) {
            if (mac ? std::memcmp(record.mac, mac->data(), 6) == 0
                    : std::memcmp(record.ip, at->data(), 4) == 0) {
                found = &record;
            }
        }
        if (!found) {
            std::cout << "not found: " << macText << atText << '\n';
            // The library is shut down before this early exit.
            lib.destroy();
            return 1;
        }
        // Changes are made on a copy of the found record, and a change that cannot be applied
        // exits with 2 before anything is sent.
        DeviceRecord record = *found;
        for (const std::string& change : changes) {
            if (!applyChange(record, change)) {
                std::cerr << "cannot apply " << change << '\n';
                return 2;
            }
        }
        // At most size - 1 bytes are copied, so longer credentials are cut.
        std::strncpy(record.userName, user.c_str(), sizeof record.userName - 1);
        std::strncpy(record.password, password.c_str(), sizeof record.password - 1);
        Waiter waiter;
        // This duration governs the setup step and defaults to 20000 ms.
        lib.setDuration(duration < 0 ? 20000 : duration);
        const auto started = std::chrono::steady_clock::now();
        lib.setup(&record, &onSetup, &waiter);
        // The password is wiped from this local copy right after the call, before waiting for the
        // result.
        std::memset(record.password, 0, sizeof record.password);
        wait(waiter);
        const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
                              std::chrono::steady_clock::now() - started)
                              .count();
        std::cout << "code " << waiter.code << ": " << message(waiter.code) << " (" << took
                  << " ms)\n";
        // Any nonzero setup code makes the exit status 1.
        status = waiter.code == 0 ? 0 : 1;
    } else {
        return usage();
    }
    // Reached after a completed search or setup, so the library is shut down once before a normal
    // exit.
    lib.destroy();
    return status;
}
