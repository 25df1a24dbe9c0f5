#pragma once
// The digitizer tablet: paper plans traced on a serial tablet. The message
// loop collects the port's bytes in dig_buffer (app/shell/winmain.h); this part
// opens and sets up the port, finds complete reports, decodes position and
// button, maps the position to the world (the tablet's far corner is the
// world origin), moves the mouse cursor there and turns the tablet's 16
// buttons into clicks, keys and commands for the running mode.
//
// Reports: 6 bytes binary (bit 7 marks the first byte), or text: 10 digits
// (X then Y, five each, thousandths of an inch), optionally after a button
// character, ended by a carriage return.
#include <cstdint>
#include <functional>

#include "output/plot/plotport.h"
#include "platform/win32.h"

// The port settings of section "VANTREL": the digitizer's keys, and the
// plotter's, which travel with them and are read and written by the
// plotter's port (output/plot/plotport.h).
struct PORT_SETTINGS {
    int usedig = 0;      // 1: open the digitizer port
    int digformat = 1;   // 1 binary reports, 0 text reports
    int digwidth = 60;   // active area, inches
    int digheight = 44;
    int digport = 1;     // "COM<n>"
    PLOTPORT_SETTINGS plot;
};
PORT_SETTINGS& port_settings();
// The settings dialog's read and write of the keys.
PORT_SETTINGS read_portsettings();
void write_portsettings(const PORT_SETTINGS& settings);
// The tablet sizes the settings dialog lists (index 0..11) and back.
int digitizer_size_index(int digheight, int digwidth);
void digitizer_size_of(int index, int& digheight, int& digwidth);

// Reads the keys, closes an open port, opens it when usedig is 1 and
// empties the buffer. Called when the main window is created and after
// the settings dialog.
void reload_portsettings();
// Opens "COM<digport>" at 9600 baud, 8N1 (binary) or 7O2 (text), reads
// returning at once; messages 512 / 513 or the SetCommState error on
// failure (the port stays closed).
void open_digitizer();
// Purges both queues and closes the port.
void close_digitizer();
// The open port, null when none.
HANDLE digitizer_port();

// 1 when dig_buffer holds a complete report. Bytes that can belong to no
// report are dropped on the way (binary: up to the next sync byte
// followed by five data bytes; text: a line that grew past 12 bytes
// without its carriage return is dropped up to that carriage return).
int digitizer_report_ready();
// Takes the first report out of the buffer: 1 when it gave a position;
// button is the newly pressed button, -1 when none.
int digitizer_decode(int& x, int& y, int& button);
// The main window's UM_DIGITIZER.
void digitizer_dispatch(HWND main);

// The tablet's run-time state.
struct DIGITIZER_STATE {
    std::uint16_t buttons_down = 0;  // bit n: button n held
    int paused = 0;                  // button 15 toggles
    int text_overflow = 0;           // inside a text line already too long
};
DIGITIZER_STATE& digitizer_state();

// What the tablet needs of the drawing modes (their owners install it):
// Add Roof Section (mode 40) in its point-entry step and Add Low Area
// (mode 35) with its state at 1 take a closing code before the right click
// the tablet posts; Add Object (mode 75) reacts to buttons 4..8 and 11.
struct DIGITIZER_MODE_HOOKS {
    std::function<int()> addroof_entering;
    std::function<void(int code)> addroof_setcode;
    std::function<int()> addlow_entering;
    std::function<void(int code)> addlow_setcode;
    std::function<void(HWND main, int x, int y, int button)> enterobject_digbutton;
};
DIGITIZER_MODE_HOOKS& digitizer_mode_hooks();
