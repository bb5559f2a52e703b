#include "searchlib/FoundDevice.h"

#include <openssl/crypto.h>
#include <sys/prctl.h>
#include <sys/resource.h>

#include <algorithm>
#include <mutex>

#include "searchlib/Transport.h"

namespace searchlib {

namespace {

// Descriptors left to the program that loaded the library (its windows,
// files, the discovery sockets) and to libcurl's own.
constexpr long kReservedDescriptors = 256;
constexpr long kFewest = 16;
// Devices read at once, at most; the descriptor limit usually bounds it
// first. Cameras answer independently, so more at once costs the search
// little: against 1,000 simulated cameras answering in 50 to 300 ms, 256 at
// once needed 4.4 to 6.8 s, all of them at once 3.3 to 4.0 s on a loaded
// machine, every record complete either way. Thousands at once against one
// simulator's 5,000 cameras did not keep the duration on a loaded machine,
// so the figure stops at 1,024 until that is measured apart.
constexpr long kMost = 1024;

}  // namespace

long connectionBudget() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return kFewest;
    // Raising the soft limit up to the hard one needs no privilege.
    const rlim_t wanted = limit.rlim_max == RLIM_INFINITY
                              ? static_cast<rlim_t>(kMost + kReservedDescriptors)
                              : std::min<rlim_t>(limit.rlim_max, kMost + kReservedDescriptors);
    if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < wanted) {
        rlimit raised = limit;
        raised.rlim_cur = wanted;
        if (setrlimit(RLIMIT_NOFILE, &raised) == 0) limit = raised;
    }
    const long soft = limit.rlim_cur == RLIM_INFINITY
                          ? kMost + kReservedDescriptors
                          : static_cast<long>(std::min<rlim_t>(limit.rlim_cur, 1L << 30));
    return std::clamp(soft - kReservedDescriptors, kFewest, kMost);
}

void wipe(std::string& secret) {
    if (!secret.empty()) OPENSSL_cleanse(secret.data(), secret.size());
    secret.clear();
}

namespace {

std::mutex g_dumpMutex;
int g_dumpGuards = 0;
int g_dumpableBefore = 1;

}  // namespace

DumpGuard::DumpGuard() {
    std::lock_guard lock(g_dumpMutex);
    if (g_dumpGuards++ == 0) {
        g_dumpableBefore = prctl(PR_GET_DUMPABLE, 0, 0, 0, 0);
        prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
    }
}

DumpGuard::~DumpGuard() {
    std::lock_guard lock(g_dumpMutex);
    if (--g_dumpGuards == 0 && g_dumpableBefore > 0) {
        prctl(PR_SET_DUMPABLE, g_dumpableBefore, 0, 0, 0);
    }
}

bool DumpGuard::active() {
    std::lock_guard lock(g_dumpMutex);
    return g_dumpGuards > 0;
}

Credentials::Credentials(std::string u, std::string p)
    : user(std::move(u)), password(std::move(p)) {
    if (!password.empty()) m_guard.emplace();
}

Credentials::Credentials(const Credentials& other) : user(other.user), password(other.password) {
    if (!password.empty()) m_guard.emplace();
}

Credentials& Credentials::operator=(const Credentials& other) {
    if (this == &other) return *this;
    clear();
    user = other.user;
    password = other.password;
    if (!password.empty()) m_guard.emplace();
    return *this;
}

Credentials::~Credentials() {
    clear();
}

void Credentials::clear() {
    wipe(user);
    wipe(password);
    m_guard.reset();
}

}  // namespace searchlib
