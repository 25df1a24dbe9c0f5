#pragma once
// The pen plotter's port: the settings that choose it, and sending the
// pen files to it through the serial layer (platform/serial.h).
// "COM1".."COM9" are serial ports set to 9600 baud with the chosen parity,
// word length and stop bits and hardware output flow control; "LPT1"..
// are parallel ports, used as they are.
#include <string>

struct PLOTPORT_SETTINGS {
    int plotport = 2;      // 1..9 COM1..COM9, n above 9 LPT(n - 9)
    int plotparity = 0;    // 0 none, 1 odd, else even
    int plotwordlen = 1;   // 0 seven data bits, else eight
    int plotstopbits = 0;  // 0 one stop bit, else two
    int singlepen = 0;     // every pen file selects pen 1
    int hpgl_size = 1;     // HPGL plotter: 0 small (A and B), 1 large
};
PLOTPORT_SETTINGS& plotport_settings();
// The one reader and writer of the plotter's keys in section "VANTREL"
// of the settings file (the digitizer's settings dialog edits them
// through these too); missing keys read as the defaults.
PLOTPORT_SETTINGS read_plotport_settings();
void write_plotport_settings(const PLOTPORT_SETTINGS& settings);
// plotport_settings() read from and written to the settings file.
void load_plotport_settings();
void save_plotport_settings();

// "COM2", "LPT2" ... for the setting: the port names of platform/serial.h
// (COMn /dev/ttyS(n-1) or VANTREL_COM<n>, LPTn /dev/lp(n-1) or
// VANTREL_LPT<n>).
std::string plotport_name(int plotport);

// Opens the port of plotport with its settings; 0 after the message.
int open_plotter();
// Unless abandoned, waits until everything written has gone out and
// discards what the plotter sent back; closes the port.
void close_plotter(int abandoned);
// Sends one character; 0 when the plotter stopped taking data and the
// user chose to quit ("Plotter timed out.  Quit Plotting?" after 30
// seconds without progress; No waits 30 seconds more).
int write_plotter(char c);
// Sends PEN1.FIL .. PEN5.FIL of the program directory.
void spoolplot();
