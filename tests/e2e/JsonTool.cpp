// Small JSON helper for the end-to-end scripts, so that they need nothing
// beyond this build:
//   e2e_json_tool same EXPECTED ACTUAL        sets of devices equal? (by MAC)
//   e2e_json_tool pick FILE FAMILY            MAC of the first device of FAMILY
//   e2e_json_tool set FILE MAC KEY VALUE...   FILE with those fields changed
//                                             (VALUE as JSON if it parses, else text;
//                                             KEY "dns[0]" for one element)
//   e2e_json_tool tag FILE KEY VALUE          FILE with KEY set on every device
//   e2e_json_tool merge FILE FILE             both lists in one
//   e2e_json_tool drop FILE KEY VALUE         FILE without the devices whose KEY is VALUE (text)
//   e2e_json_tool get FILE MAC KEY            one field of one device (text bare)
// Exit 0 on success, 1 on a difference, 2 on misuse.

#include <fstream>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>
#include <string>

using nlohmann::json;

namespace {

json load(const std::string& path) {
    std::ifstream in(path);
    if (!in) throw std::runtime_error("cannot read " + path);
    return json::parse(in);
}

std::map<std::string, json> byMac(const json& devices) {
    std::map<std::string, json> out;
    for (const auto& device : devices) {
        const std::string mac = device.at("mac");
        if (!out.emplace(mac, device).second) out[mac + " (again)"] = device;
    }
    return out;
}

int same(const json& expected, const json& actual) {
    const auto want = byMac(expected);
    const auto got = byMac(actual);
    int differences = 0;
    for (const auto& [mac, device] : want) {
        const auto found = got.find(mac);
        if (found == got.end()) {
            std::cout << "missing:    " << device.dump() << '\n';
            ++differences;
        } else if (found->second != device) {
            std::cout << "expected:   " << device.dump() << "\n  but got: " << found->second.dump()
                      << '\n';
            ++differences;
        }
    }
    for (const auto& [mac, device] : got)
        if (!want.count(mac)) {
            std::cout << "unexpected: " << device.dump() << '\n';
            ++differences;
        }
    std::cout << (differences ? "DIFFERENT: " : "same: ") << want.size() << " expected, "
              << got.size() << " found, " << differences << " differences\n";
    return differences ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        const std::string command = argc > 1 ? argv[1] : "";
        if (command == "same" && argc == 4) return same(load(argv[2]), load(argv[3]));
        if (command == "pick" && argc == 4) {
            for (const auto& device : load(argv[2]))
                if (device.at("family") == std::stoi(argv[3])) {
                    std::cout << device.at("mac").get<std::string>() << '\n';
                    return 0;
                }
            return 1;
        }
        const auto parsed = [](const char* text) {
            json value = json::parse(text, nullptr, false);
            if (value.is_discarded()) value = text;
            return value;
        };
        if (command == "tag" && argc == 5) {
            json devices = load(argv[2]);
            for (auto& device : devices) device[argv[3]] = parsed(argv[4]);
            std::cout << devices.dump(2) << '\n';
            return 0;
        }
        if (command == "merge" && argc == 4) {
            json devices = load(argv[2]);
            for (const auto& device : load(argv[3])) devices.push_back(device);
            std::cout << devices.dump(2) << '\n';
            return 0;
        }
        if (command == "drop" && argc == 5) {
            json kept = json::array();
            for (const auto& device : load(argv[2]))
                if (!device.contains(argv[3]) || device.at(argv[3]) != argv[4])
                    kept.push_back(device);
            std::cout << kept.dump(2) << '\n';
            return 0;
        }
        if (command == "get" && argc == 5) {
            for (const auto& device : load(argv[2]))
                if (device.at("mac") == argv[3]) {
                    const json& value = device.at(argv[4]);
                    std::cout << (value.is_string() ? value.get<std::string>() : value.dump())
                              << '\n';
                    return 0;
                }
            return 1;
        }
        if (command == "set" && argc >= 6 && argc % 2 == 0) {
            json devices = load(argv[2]);
            bool found = false;
            for (auto& device : devices) {
                if (device.at("mac") != argv[3]) continue;
                found = true;
                for (int i = 4; i + 1 < argc; i += 2) {
                    json value = json::parse(argv[i + 1], nullptr, false);
                    if (value.is_discarded()) value = argv[i + 1];
                    // "dns[0]" changes one element of an array field.
                    std::string key = argv[i];
                    const auto bracket = key.find('[');
                    if (bracket == std::string::npos) {
                        device[key] = value;
                    } else {
                        const auto index = std::stoul(key.substr(bracket + 1));
                        device.at(key.substr(0, bracket)).at(index) = value;
                    }
                }
            }
            std::cout << devices.dump(2) << '\n';
            return found ? 0 : 1;
        }
    } catch (const std::exception& e) {
        std::cerr << "e2e_json_tool: " << e.what() << '\n';
        return 2;
    }
    std::cerr << "usage: e2e_json_tool same EXPECTED ACTUAL | pick FILE FAMILY | set FILE MAC KEY "
                 "VALUE... | tag FILE KEY VALUE | merge FILE FILE | get FILE MAC KEY\n";
    return 2;
}
