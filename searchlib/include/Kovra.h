/*
 * Kovra.h: the C interface between the finder and its search library
 * (libKovra.so, Kovra.dll on Windows).
 *
 * Plain C, usable from C and C++. The finder binds the four IPT_ exports at
 * load time; IPT_SetCredentials is optional and looked up at run time.
 *
 * Library writers, please read "What the finder protects against" below.
 */
#ifndef KOVRA_H
#define KOVRA_H

#include <stdint.h>

/* KOVRA_API marks the exports. Build the library with KOVRA_BUILDING_LIBRARY
 * defined; the finder includes this header without it. On ELF platforms the
 * exports stay visible even when the library is compiled with
 * -fvisibility=hidden. */
#if defined(_WIN32)
#if defined(KOVRA_BUILDING_LIBRARY)
#define KOVRA_API __declspec(dllexport)
#else
#define KOVRA_API __declspec(dllimport)
#endif
#define KOVRA_CALL __cdecl
#else
#if defined(__GNUC__) || defined(__clang__)
#define KOVRA_API __attribute__((visibility("default")))
#else
#define KOVRA_API
#endif
#define KOVRA_CALL
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ---------------------------------------------------------------------------
 * DeviceRecord: one device, 258 bytes, packed, no padding.
 *
 * Addresses are four octets first octet first (10.0.0.9 is 10,0,0,9), never
 * byte-swapped; the MAC is six octets in written order. The two ports are
 * signed 32-bit little-endian integers whatever the host's byte order (read
 * them through the finder's codec, not through the int32_t members, on a
 * big-endian host). Text fields are NUL-terminated and hold at most their
 * width minus one bytes: deviceName and deviceLocation in UTF-8,
 * firmwareVersion and model in 8-bit text (ASCII preferred), userName and
 * password in 8-bit text.
 *
 *   offset size field
 *        0    6 mac
 *        6    4 ip
 *       10    4 subnetMask
 *       14    4 gateway
 *       18    4 dns1
 *       22    4 dns2
 *       26    4 httpPort          signed 32-bit little-endian
 *       30    4 rtspPort          signed 32-bit little-endian
 *       34   48 deviceName        UTF-8
 *       82   48 deviceLocation    UTF-8
 *      130   16 firmwareVersion   8-bit text
 *      146   16 model             8-bit text
 *      162   48 userName          8-bit text, written by the finder for a setup
 *      210   48 password          8-bit text, written by the finder for a setup
 * ------------------------------------------------------------------------- */
#define KOVRA_RECORD_SIZE 258
#define KOVRA_LONG_TEXT_WIDTH 48
#define KOVRA_SHORT_TEXT_WIDTH 16

#if defined(_MSC_VER)
#pragma pack(push, 1)
#define KOVRA_PACKED
#elif defined(__GNUC__) || defined(__clang__)
#define KOVRA_PACKED __attribute__((packed))
#else
#pragma pack(push, 1)
#define KOVRA_PACKED
#endif

typedef struct KOVRA_PACKED DeviceRecord {
    uint8_t mac[6];
    uint8_t ip[4];
    uint8_t subnetMask[4];
    uint8_t gateway[4];
    uint8_t dns1[4];
    uint8_t dns2[4];
    int32_t httpPort;
    int32_t rtspPort;
    char deviceName[KOVRA_LONG_TEXT_WIDTH];
    char deviceLocation[KOVRA_LONG_TEXT_WIDTH];
    char firmwareVersion[KOVRA_SHORT_TEXT_WIDTH];
    char model[KOVRA_SHORT_TEXT_WIDTH];
    char userName[KOVRA_LONG_TEXT_WIDTH];
    char password[KOVRA_LONG_TEXT_WIDTH];
} DeviceRecord;

#if defined(_MSC_VER) || !(defined(__GNUC__) || defined(__clang__))
#pragma pack(pop)
#endif

/* A compile-time size check that works in C89 and C++ alike. */
typedef char kovra_record_size_check[sizeof(DeviceRecord) == KOVRA_RECORD_SIZE ? 1 : -1];

/* ---------------------------------------------------------------------------
 * Completions. The finder hands one with every IPT_Search and IPT_Setup,
 * together with a context pointer that the library passes back unchanged.
 *
 * The library may call a completion on any thread, even before the export
 * that started the operation has returned. It calls it exactly once for every
 * operation that started (IPT_Search returned 0; IPT_Setup always), and never
 * after IPT_Destory has returned. The finder's completions return quickly and
 * never call back into the library.
 * ------------------------------------------------------------------------- */

/* The search has ended; the array and count stored by IPT_Search are ready. */
typedef void(KOVRA_CALL* SearchDone)(void* context);

/* The setup has ended with one of the KOVRA_SETUP_ codes (others are allowed;
 * the finder shows nothing for them). */
typedef void(KOVRA_CALL* SetupDone)(void* context, uint32_t result);

#define KOVRA_SETUP_SUCCESS 0u
#define KOVRA_SETUP_FAILED 4104u
#define KOVRA_SETUP_NO_PERMISSION 4105u
#define KOVRA_SETUP_NO_RESPONSE 4106u

/* IPT_Search's result when the search has started; any other value means it
 * did not start and its completion will not come. */
#define KOVRA_SEARCH_STARTED 0

/* ---------------------------------------------------------------------------
 * Exports.
 * ------------------------------------------------------------------------- */

/* How long the next operation may run, in milliseconds: the finder calls it
 * with 8000 right before every IPT_Search and with 20000 right before every
 * IPT_Setup. The result is ignored. */
KOVRA_API int KOVRA_CALL IPT_SetDruation(int duration);

/* Starts a search and returns KOVRA_SEARCH_STARTED, or any other value when it
 * could not start. When the search ends, the library has stored in *records
 * the address of its own array and in *count the number of consecutive
 * DeviceRecords in it, and then calls done(context). The array belongs to the
 * library and must stay valid and unchanged until the next IPT_Search or
 * IPT_Destory; the finder never writes or frees it, and copies it again at
 * every re-sort. */
KOVRA_API int KOVRA_CALL IPT_Search(const DeviceRecord** records, SearchDone done, void* context,
                                    int32_t* count);

/* Sends the settings in *record to the device that it names, then calls
 * done(context, result). The record is the finder's copy; copy what you need
 * before returning. The result is ignored. */
KOVRA_API int KOVRA_CALL IPT_Setup(const DeviceRecord* record, SetupDone done, void* context);

/* Releases the library: stops its work and joins its threads. No completion
 * may run after it returns. Called once, at exit. The result is ignored.
 *
 * Called from inside a completion (on the library's own thread, which the
 * finder never does), it cannot wait for that thread: it stops the library
 * and returns at once; the thread runs no further job and no further
 * completion, and frees itself when the completion returns. */
KOVRA_API int KOVRA_CALL IPT_Destory(void);

/* Optional extension, looked up by name at run time; the finder works without
 * it. Sets the user name and password that the library uses for requests that
 * need them (for example reading a device's details during a search) until it
 * is called again; a null or empty user name clears them. Both are 8-bit text,
 * NUL-terminated; the library copies them before returning and never writes
 * them to a log. Returns 0 when taken. */
KOVRA_API int KOVRA_CALL IPT_SetCredentials(const char* user, const char* password);
typedef int(KOVRA_CALL* IPT_SetCredentialsFn)(const char* user, const char* password);
#define KOVRA_SET_CREDENTIALS_NAME "IPT_SetCredentials"

/* ---------------------------------------------------------------------------
 * What the finder protects against, and what it cannot.
 *
 * The finder survives, and shows an empty list for:
 *   - a null array with any count (also a non-zero one);
 *   - a negative count;
 *   - a count above KOVRA_MAX_RECORDS, which it takes for garbage rather
 *     than reading hundreds of megabytes from an array it cannot measure;
 *   - text fields without a terminator inside their width (it reads the whole
 *     width and no further) and text that is not valid UTF-8 (shown with
 *     U+FFFD replacement characters);
 *   - a setup result code it does not know (it shows nothing);
 *   - a completion that arrives before the export returns, on any thread,
 *     or after the window that asked has closed.
 *
 * It cannot protect against, so a library must never do it:
 *   - a non-null array that holds fewer records than the count says, or an
 *     array freed or changed before the next IPT_Search (the finder reads
 *     count * 258 bytes from it and cannot tell);
 *   - a completion called twice, or called after IPT_Destory has returned;
 *   - writing through *records or *count after the completion has been called;
 *   - a completion that never comes: the finder has no time limit of its own,
 *     and its progress window stays until the completion arrives.
 * ------------------------------------------------------------------------- */
#define KOVRA_MAX_RECORDS 65536

/* The most devices one search of libKovra holds and returns. Devices heard
 * past it (a flood of announcements with new endpoints) are dropped and
 * counted in the trace, so the real cameras heard first stay listed and the
 * list stays far below KOVRA_MAX_RECORDS. */
#define KOVRA_MAX_SEARCH_DEVICES 10000

#ifdef __cplusplus
}
#endif

#endif /* KOVRA_H */
