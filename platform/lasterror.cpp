/*
 * Keeps the last error code per thread, so threads never see each other's.
 */
#include "platform/win32.h"

namespace {
thread_local DWORD g_last_error = ERROR_SUCCESS;
}

DWORD GetLastError() { return g_last_error; }
void SetLastError(DWORD code) { g_last_error = code; }
