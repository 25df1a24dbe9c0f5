#pragma once
// Settings-file calls. Sections and keys are matched ignoring case; lines
// the calls do not understand are kept as they are, with CR LF line ends.
// Each file is read once and kept in memory (read again only when someone
// else changed it). A write changes the kept copy and writes the file back
// whole (a temporary file flushed to the disk, then renamed over it), at
// once or, while writes are held, once when the outermost hold ends. A
// file that exists but cannot be read is never written (the write fails):
// it would be written from nothing.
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
// section; a missing section is appended at the end of the file. With all
// three null, writes the kept copy back now if it holds changes. FALSE when
// the file could not be read or written (it is then as it was).
BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR file);
// Holding writes (nestable): while held, writes change only the kept
// copies; releasing the outermost hold writes back every changed file once.
// FALSE when a file could not be written back (its changes stay kept and
// go with the next write).
void profile_hold_writes();
BOOL profile_release_writes();
// FALSE when the file exists but could not be read: its values are then
// the defaults and it is never written.
BOOL profile_readable(LPCSTR file);
// Why the last write that failed (a write, a release of the holds) failed:
// the system's error number (errno) of the call that failed first, 0 when
// unknown.
int profile_write_error();
// Forgets every kept copy, unwritten changes included, as at program start
// (tests that start the program again).
void profile_forget_all();

// The system settings file: "win.ini" in the program directory.
DWORD GetProfileStringA(LPCSTR section, LPCSTR key, LPCSTR default_value, LPSTR buffer, DWORD size);

// The "Windows directory": where a settings file of an older installation
// may be found. On Linux it is the user's configuration folder
// ($XDG_CONFIG_HOME, else ~/.config); $VANTREL_WINDIR overrides it. Returns
// the length copied, 0 when there is none or it does not fit.
UINT GetWindowsDirectoryA(LPSTR buffer, UINT size);
