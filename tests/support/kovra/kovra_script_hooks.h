#pragma once
/* The scripted libKovra.so's test hooks, for C and C++ tests that link it. */
#include <stddef.h>

#include "searchlib/include/Kovra.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Loads a script from text (the format in ScriptedLibrary.h); 0, or -1 when it does not parse. */
KOVRA_API int kovra_script_load(const char* text);
/* The calls so far, one line each, into buffer; returns the size needed. */
KOVRA_API size_t kovra_script_calls(char* buffer, size_t size);

#ifdef __cplusplus
}
#endif
