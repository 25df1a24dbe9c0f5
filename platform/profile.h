#pragma once
// Settings-file calls. Sections and keys are matched ignoring case; the
// file is read and rewritten on every call, kept with CR LF line ends, and
// lines the calls do not understand are kept as they are.
#include "platform/win32.h"

// Copies the value of key (or, with a null key, the names of all keys of
// the section, each ended by a zero, the list by a second zero; with a null
// section the section names) into buffer; returns the characters copied.
DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR default_value, LPSTR buffer, DWORD size,
                               LPCSTR file);
// The integer at the start of the value ("12abc" reads 12, a value that
// does not begin with a number reads 0); the default only when the key is
// absent.
UINT GetPrivateProfileIntA(LPCSTR section, LPCSTR key, INT default_value, LPCSTR file);
// Writes key = value; a null value deletes the key, a null key the whole
// section; a missing section is appended at the end of the file.
BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR file);

// The system settings file: "win.ini" in the program directory.
DWORD GetProfileStringA(LPCSTR section, LPCSTR key, LPCSTR default_value, LPSTR buffer, DWORD size);

// The "Windows directory": where a settings file of an older installation
// may be found. Linux has none; $VANTREL_WINDIR names one when set. Returns
// the length copied, 0 when there is none.
UINT GetWindowsDirectoryA(LPSTR buffer, UINT size);
