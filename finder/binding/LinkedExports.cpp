/*
 * Forwards each export call to the linked library's function of the same role and passes its
 * result back unchanged. Only the credentials export is found at run time, by the name in
 * KOVRA_SET_CREDENTIALS_NAME: on Windows in the already-loaded module, elsewhere through the
 * default symbol scope of the process. A library without that export therefore still links and
 * loads.
 */
#include "finder/binding/LinkedExports.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace finder::binding {

namespace {

// Gives null when the module is not loaded or lacks the symbol. GetModuleHandleA never loads a
// module itself.
IPT_SetCredentialsFn findSetCredentials() {
#if defined(_WIN32)
    HMODULE library = GetModuleHandleA("Kovra.dll");
    if (library == nullptr) return nullptr;
    return reinterpret_cast<IPT_SetCredentialsFn>(
        reinterpret_cast<void*>(GetProcAddress(library, KOVRA_SET_CREDENTIALS_NAME)));
#else
    return reinterpret_cast<IPT_SetCredentialsFn>(dlsym(RTLD_DEFAULT, KOVRA_SET_CREDENTIALS_NAME));
#endif
}

}  // namespace

int LinkedExports::setDuration(int duration) {
    return IPT_SetDruation(duration);
}

int LinkedExports::search(const DeviceRecord** records, SearchDone done, void* context,
                          std::int32_t* count) {
    return IPT_Search(records, done, context, count);
}

int LinkedExports::setup(const DeviceRecord* record, SetupDone done, void* context) {
    return IPT_Setup(record, done, context);
}

int LinkedExports::destroy() {
    return IPT_Destory();
}

std::optional<int> LinkedExports::setCredentials(const char* user, const char* password) {
    // The lookup runs once, on the first call. A missing export stays missing for the life of the
    // process, so every later call returns nullopt without looking again.
    static const IPT_SetCredentialsFn function = findSetCredentials();
    if (function == nullptr) return std::nullopt;
    return function(user, password);
}

bool LinkedExports::hasSetCredentials() const {
    // This is its own one-time lookup, separate from the pointer cached in setCredentials, so
    // asking never calls the export.
    static const bool found = findSetCredentials() != nullptr;
    return found;
}

}  // namespace finder::binding
