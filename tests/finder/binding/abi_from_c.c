/* Kovra.h compiled as C: a small C program that links the scripted
 * libKovra.so, searches, sets up one device and ends the library. The script
 * (given through KOVRA_SCRIPT) completes the search on a library thread and
 * the setup before IPT_Setup returns; the library's call log (KOVRA_CALL_LOG)
 * is read back at the end. Exit status 0 when all went as expected; each
 * failed check prints a line. */
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include "Kovra.h"

static atomic_int searchDone;
static atomic_uint setupResult;
static atomic_int setupDone;

static void KOVRA_CALL onSearchDone(void* context) {
    atomic_store((atomic_int*)context, 1);
}

static void KOVRA_CALL onSetupDone(void* context, uint32_t result) {
    (void)context;
    atomic_store(&setupResult, result);
    atomic_store(&setupDone, 1);
}

static int failures = 0;

static void check(int ok, const char* what) {
    if (!ok) {
        printf("failed: %s\n", what);
        ++failures;
    }
}

/* The call log, one call a line, as the scripted library wrote it. */
static void checkCallLog(const char* path) {
    static const char* const expected[] = {"IPT_SetDruation 8000",     "IPT_Search",
                                           "IPT_SetDruation 20000",    "IPT_Setup ",
                                           "IPT_SetCredentials admin", "IPT_Destory"};
    char line[1024];
    size_t i = 0;
    FILE* file = fopen(path, "r");
    check(file != NULL, "call log written");
    if (file == NULL) return;
    while (fgets(line, sizeof line, file) != NULL && i < sizeof expected / sizeof expected[0]) {
        check(strncmp(line, expected[i], strlen(expected[i])) == 0, expected[i]);
        check(strstr(line, "secret") == NULL, "no password in the log");
        if (i == 3)
            check(strlen(line) == strlen("IPT_Setup ") + 2 * KOVRA_RECORD_SIZE + 1,
                  "setup record logged whole");
        ++i;
    }
    check(i == sizeof expected / sizeof expected[0], "every call logged");
    fclose(file);
}

int main(void) {
    const char* log = getenv("KOVRA_CALL_LOG");
    const DeviceRecord* records = NULL;
    int32_t count = -1;
    DeviceRecord setup;
    int waited = 0;
    struct timespec tick = {0, 1000000};

    if (log != NULL) remove(log);

    check(sizeof(DeviceRecord) == KOVRA_RECORD_SIZE, "record is 258 bytes");
    IPT_SetDruation(8000);
    check(IPT_Search(&records, onSearchDone, &searchDone, &count) == KOVRA_SEARCH_STARTED,
          "search started");
    while (!atomic_load(&searchDone) && waited++ < 5000) nanosleep(&tick, NULL);
    check(atomic_load(&searchDone), "search completed");
    check(count == 1, "one record");
    if (count == 1 && records != NULL) {
        check(strcmp(records[0].deviceName, "Front") == 0, "device name");
        check(records[0].ip[0] == 10 && records[0].ip[3] == 9, "address in written order");
        check(records[0].mac[0] == 0x00 && records[0].mac[5] == 0x5e, "MAC in written order");
        setup = records[0];
    } else {
        memset(&setup, 0, sizeof setup);
    }

    strcpy(setup.userName, "admin");
    IPT_SetDruation(20000);
    IPT_Setup(&setup, onSetupDone, NULL);
    check(atomic_load(&setupDone), "setup completed before IPT_Setup returned");
    check(atomic_load(&setupResult) == KOVRA_SETUP_FAILED, "setup result");
    check(IPT_SetCredentials("admin", "secret") == 0, "credentials taken");
    IPT_Destory();
    if (log != NULL) checkCallLog(log);
    return failures == 0 ? 0 : 1;
}
