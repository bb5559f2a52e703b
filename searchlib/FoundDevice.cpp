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
// Measured against 1,000 simulated cameras served by one process: 48 to 256
// at once all finish in 2.9 s with every record complete; 512 takes 4.6 s
// and 1,024 loses records to time-outs, as one server's queue is not a
// thousand cameras. Real cameras answer independently and would gain from
// more; this is the one figure to raise when that can be measured.
constexpr long kMost = 256;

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
