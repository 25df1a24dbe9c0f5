#pragma once
// File system calls of KERNEL32 that the program uses.
#include "platform/win32.h"

// Lists the entries of a directory matching a pattern ('*' and '?', matched
// ignoring case), "." and ".." included, in byte order of their names.
HANDLE FindFirstFileA(LPCSTR pattern, LPWIN32_FIND_DATAA data);
BOOL FindNextFileA(HANDLE find, LPWIN32_FIND_DATAA data);
BOOL FindClose(HANDLE find);

BOOL CreateDirectoryA(LPCSTR path, void* security);
BOOL RemoveDirectoryA(LPCSTR path);
BOOL DeleteFileA(LPCSTR path);
DWORD GetFileAttributesA(LPCSTR path);
LONG CompareFileTime(const FILETIME* a, const FILETIME* b);

// The path of the program file, as the program directory sees it: the
// program directory joined with "VANTREL.EXE". Returns its length.
DWORD GetModuleFileNameA(HMODULE module, LPSTR buffer, DWORD size);

// Makes a unique file name "<dir>/<prefix up to 3 chars><hex>.TMP"; with
// unique 0 the file is created. Returns the number used, 0 on failure.
UINT GetTempFileNameA(LPCSTR dir, LPCSTR prefix, UINT unique, LPSTR buffer);

// True when name matches the pattern ('*' any run, '?' one character),
// ignoring case.
bool wildcard_match(const char* pattern, const char* name);
