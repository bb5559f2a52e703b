// The C exports: one library instance for the process, created on first use.

#include "Kovra.h"
#include "searchlib/SearchLibrary.h"

namespace {

searchlib::SearchLibrary& library() {
    // Never destroyed: a process that ends without IPT_Destory must not join
    // a worker thread from a static destructor.
    static auto* instance = new searchlib::SearchLibrary();
    return *instance;
}

}  // namespace

extern "C" {

KOVRA_API int KOVRA_CALL IPT_SetDruation(int duration) {
    library().setDuration(duration);
    return 0;
}

KOVRA_API int KOVRA_CALL IPT_Search(const DeviceRecord** records, SearchDone done, void* context,
                                    int32_t* count) {
    return library().search(records, done, context, count);
}

KOVRA_API int KOVRA_CALL IPT_Setup(const DeviceRecord* record, SetupDone done, void* context) {
    if (!record) {
        if (done) done(context, KOVRA_SETUP_FAILED);
        return -1;
    }
    return library().setup(*record, done, context);
}

KOVRA_API int KOVRA_CALL IPT_Destory(void) {
    library().destroy();
    return 0;
}

KOVRA_API int KOVRA_CALL IPT_SetCredentials(const char* user, const char* password) {
    return library().setCredentials(user, password);
}

}  // extern "C"
