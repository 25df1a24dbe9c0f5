#pragma once
// Serial ports as KERNEL32 offers them (digitizer tablets, pen plotters),
// on the terminal devices of Linux through termios.
//
// CreateFileA opens "COM<n>" (or "\\.\COM<n>"): port n is the device
// /dev/ttyS<n-1> unless the environment variable VANTREL_COM<n> names
// another device (a USB adapter's /dev/ttyUSB0, a pseudo-terminal). It
// opens the parallel port "LPT<n>" too: the device /dev/lp<n-1> unless
// VANTREL_LPT<n> names another; a parallel port has no line settings
// (GetCommState and SetCommState fail with ERROR_NOT_SUPPORTED) and is
// written as it is. Other names are not files this layer opens. A port is
// opened by one handle at a time (a second open, also from another program
// using the same rule, fails with ERROR_ACCESS_DENIED).
#include <string>

#include "platform/win32.h"

// ---- Opening and closing ------------------------------------------------
inline constexpr DWORD GENERIC_READ = 0x80000000;
inline constexpr DWORD GENERIC_WRITE = 0x40000000;
inline constexpr DWORD OPEN_EXISTING = 3;
inline constexpr DWORD ERROR_INVALID_PARAMETER = 87;
inline constexpr DWORD ERROR_INVALID_NAME = 123;
inline constexpr DWORD ERROR_GEN_FAILURE = 31;
inline constexpr DWORD ERROR_NOT_SUPPORTED = 50;

// Opens a serial port; INVALID_HANDLE_VALUE with the reason in
// GetLastError: ERROR_INVALID_NAME for a name that is no port,
// ERROR_FILE_NOT_FOUND for a missing device or one that is no terminal,
// ERROR_ACCESS_DENIED when it is in use or not permitted. Only
// OPEN_EXISTING is accepted; share mode, security and flags are ignored.
HANDLE CreateFileA(LPCSTR name, DWORD access, DWORD share_mode, void* security, DWORD disposition,
                   DWORD flags, HANDLE template_file);
BOOL CloseHandle(HANDLE handle);

// The device path of port n: VANTREL_COM<n> when set and not empty, else
// "/dev/ttyS<n-1>"; empty for n below 1.
std::string serial_device_path(int port);
// The same for parallel port n: VANTREL_LPT<n>, else "/dev/lp<n-1>".
std::string parallel_device_path(int port);

// Waits until everything written to the port has been sent.
BOOL FlushFileBuffers(HANDLE port);

// ---- Line settings ------------------------------------------------------
inline constexpr BYTE NOPARITY = 0;
inline constexpr BYTE ODDPARITY = 1;
inline constexpr BYTE EVENPARITY = 2;
inline constexpr BYTE MARKPARITY = 3;
inline constexpr BYTE SPACEPARITY = 4;
inline constexpr BYTE ONESTOPBIT = 0;
inline constexpr BYTE ONE5STOPBITS = 1;
inline constexpr BYTE TWOSTOPBITS = 2;
inline constexpr DWORD CBR_1200 = 1200;
inline constexpr DWORD CBR_2400 = 2400;
inline constexpr DWORD CBR_4800 = 4800;
inline constexpr DWORD CBR_9600 = 9600;
inline constexpr DWORD CBR_19200 = 19200;
inline constexpr DWORD CBR_38400 = 38400;
inline constexpr DWORD CBR_57600 = 57600;
inline constexpr DWORD CBR_115200 = 115200;

// The device control block: the line settings a port is set to. Flow
// control by RTS/CTS (fOutxCtsFlow) and XON/XOFF (fOutX, fInX) is
// honoured; the other flags are kept as given.
struct DCB {
    DWORD DCBlength = sizeof(DCB);
    DWORD BaudRate = 0;
    DWORD fBinary : 1 = 1;
    DWORD fParity : 1 = 0;
    DWORD fOutxCtsFlow : 1 = 0;
    DWORD fOutxDsrFlow : 1 = 0;
    DWORD fDtrControl : 2 = 1;
    DWORD fDsrSensitivity : 1 = 0;
    DWORD fTXContinueOnXoff : 1 = 0;
    DWORD fOutX : 1 = 0;
    DWORD fInX : 1 = 0;
    DWORD fErrorChar : 1 = 0;
    DWORD fNull : 1 = 0;
    DWORD fRtsControl : 2 = 1;
    DWORD fAbortOnError : 1 = 0;
    DWORD fDummy2 : 17 = 0;
    WORD XonLim = 0;
    WORD XoffLim = 0;
    BYTE ByteSize = 8;
    BYTE Parity = NOPARITY;
    BYTE StopBits = ONESTOPBIT;
    char XonChar = 0x11;
    char XoffChar = 0x13;
    char ErrorChar = 0;
    char EofChar = 0;
    char EvtChar = 0;
};
using LPDCB = DCB*;

// Reads the port's line settings (speed, data bits 5..8, parity none, odd
// or even, one or two stop bits, flow control).
BOOL GetCommState(HANDLE port, LPDCB dcb);
// Sets them: raw input and output (no echo, no line editing, no
// translation), the receiver on, modem lines ignored. Speeds other than
// the standard ones, data bits outside 5..8, mark or space parity and 1.5
// stop bits are refused (FALSE, ERROR_INVALID_PARAMETER).
BOOL SetCommState(HANDLE port, LPDCB dcb);

// ---- Time-outs, reading and writing -------------------------------------
inline constexpr DWORD MAXDWORD = 0xFFFFFFFF;

// In milliseconds. A read of n bytes returns at once with what has arrived
// when ReadIntervalTimeout is MAXDWORD and both read totals are 0;
// otherwise it waits at most multiplier x n + constant in all (no limit
// when both are 0) and, once a byte came, at most ReadIntervalTimeout
// between two bytes (no limit when 0). A write waits until every byte is
// handed to the device.
struct COMMTIMEOUTS {
    DWORD ReadIntervalTimeout = 0;
    DWORD ReadTotalTimeoutMultiplier = 0;
    DWORD ReadTotalTimeoutConstant = 0;
    DWORD WriteTotalTimeoutMultiplier = 0;
    DWORD WriteTotalTimeoutConstant = 0;
};
using LPCOMMTIMEOUTS = COMMTIMEOUTS*;

BOOL GetCommTimeouts(HANDLE port, LPCOMMTIMEOUTS timeouts);
BOOL SetCommTimeouts(HANDLE port, LPCOMMTIMEOUTS timeouts);

// Overlapped input is not offered: the last argument must be null.
BOOL ReadFile(HANDLE port, LPVOID buffer, DWORD count, LPDWORD read, void* overlapped);
BOOL WriteFile(HANDLE port, LPCVOID buffer, DWORD count, LPDWORD written, void* overlapped);

// Discards what waits to be sent (PURGE_TXCLEAR) or to be read
// (PURGE_RXCLEAR); the abort flags have nothing to abort.
inline constexpr DWORD PURGE_TXABORT = 0x0001;
inline constexpr DWORD PURGE_RXABORT = 0x0002;
inline constexpr DWORD PURGE_TXCLEAR = 0x0004;
inline constexpr DWORD PURGE_RXCLEAR = 0x0008;
BOOL PurgeComm(HANDLE port, DWORD flags);

// The bytes waiting to be read and to be sent; the error flags are those
// the port met since the last call (none are detected on Linux: 0).
struct COMSTAT {
    DWORD fCtsHold : 1 = 0;
    DWORD fDsrHold : 1 = 0;
    DWORD fRlsdHold : 1 = 0;
    DWORD fXoffHold : 1 = 0;
    DWORD fXoffSent : 1 = 0;
    DWORD fEof : 1 = 0;
    DWORD fTxim : 1 = 0;
    DWORD fReserved : 25 = 0;
    DWORD cbInQue = 0;
    DWORD cbOutQue = 0;
};
using LPCOMSTAT = COMSTAT*;
BOOL ClearCommError(HANDLE port, LPDWORD errors, LPCOMSTAT status);

// Waits at most ms milliseconds until bytes wait to be read; true when
// they do. (The message loop waits on the port this way when its queue is
// empty, instead of spinning.)
bool serial_wait_readable(HANDLE port, unsigned ms);
