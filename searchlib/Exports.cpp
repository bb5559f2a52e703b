// The C exports: one library instance for the process, created on first use.
// Nothing thrown inside crosses into the finder: a search that cannot start
// returns -1, a setup that cannot start completes with 4104.

#include "Kovra.h"
#include "searchlib/LibraryWorker.h"

namespace {

searchlib::LibraryWorker& library() {
    // Never destroyed: a process that ends without IPT_Destory must not join
    // a worker thread from a static destructor.
    static auto* instance = new searchlib::LibraryWorker();
    return *instance;
}

}  // namespace

extern "C" {

KOVRA_API int KOVRA_CALL IPT_SetDruation(int duration) {
    try {
        library().setDuration(duration);
        return 0;
    } catch (...) {
        return -1;
    }
}

KOVRA_API int KOVRA_CALL IPT_Search(const DeviceRecord** records, SearchDone done, void* context,
                                    int32_t* count) {
    try {
        return library().search(records, done, context, count);
    } catch (...) {
        return -1;
    }
}

KOVRA_API int KOVRA_CALL IPT_Setup(const DeviceRecord* record, SetupDone done, void* context) {
    try {
        if (!record) {
            if (done) done(context, KOVRA_SETUP_FAILED);
            return -1;
        }
        return library().setup(*record, done, context);
    } catch (...) {
        // Only the library's creation can throw here; setup() itself completes.
        if (done) done(context, KOVRA_SETUP_FAILED);
        return -1;
    }
}

KOVRA_API int KOVRA_CALL IPT_Destory(void) {
    try {
        library().destroy();
        return 0;
    } catch (...) {
        return -1;
    }
}

KOVRA_API int KOVRA_CALL IPT_SetCredentials(const char* user, const char* password) {
    try {
        return library().setCredentials(user, password);
    } catch (...) {
        return -1;
    }
}

}  // extern "C"
