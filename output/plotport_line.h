#pragma once
// The serial line a plotter port is set to, and its terminal settings.
#include <termios.h>

#include "output/plotport.h"

enum PORT_PARITY : int { PORT_PARITY_NONE = 0, PORT_PARITY_ODD = 1, PORT_PARITY_EVEN = 2 };

struct PLOTPORT_LINE {
    int baud = 9600;
    int parity = PORT_PARITY_NONE;
    int bytesize = 8;
    bool two_stopbits = false;
    bool cts_flow = true;
};
// The line of the port settings: 9600 baud, parity, word length, stop bits,
// output flow control on clear-to-send.
PLOTPORT_LINE plotport_line(const PLOTPORT_SETTINGS& s);
// The line as terminal settings: raw, 9600 baud, the line's character
// size, parity and stop bits, CRTSCTS.
void plotport_termios(const PLOTPORT_LINE& line, termios& t);
