#pragma once
// The point a mouse message carries in lparam: signed client coordinates,
// negative left of or above the window (a captured mouse may be there).
#include <cstdint>

#include "platform/win32.h"

inline int GET_X_LPARAM(LPARAM lparam) { return static_cast<std::int16_t>(LOWORD(static_cast<std::uintptr_t>(lparam))); }
inline int GET_Y_LPARAM(LPARAM lparam) { return static_cast<std::int16_t>(HIWORD(static_cast<std::uintptr_t>(lparam))); }
inline POINT lparam_point(LPARAM lparam) { return POINT{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)}; }
