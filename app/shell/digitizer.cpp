/*
 * Turns a serial tablet's position reports into cursor moves and input for the running drawing
 * mode. Bytes waiting in dig_buffer pass through binary_ready or text_ready, which discard what
 * cannot begin a report, and then through the matching decoder, which takes one report off the
 * front and compares its button with buttons_down. digitizer_dispatch converts the position to
 * world units, moves the cursor and hands a fresh press to act, which posts messages or calls the
 * installed mode hooks. Settings, buffer, state and hooks are single shared objects;
 * reload_portsettings sets the world corner and opens the port, so it has to run first.
 */
#include "app/shell/digitizer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "planview/modes/appmsg.h"
#include "planview/modes/modes.h"
#include "planview/draw/viewmap.h"
#include "app/shell/winmain.h"
#include "geometry/plan_scale.h"
#include "model/message.h"
#include "model/numtext.h"
#include "model/sections.h"
#include "model/settings.h"
#include "output/plot/plotport.h"
#include "platform/serial.h"
#include "platform/user.h"

namespace {

// The first byte carries the sync bit, the button and the top two bits of X, the next two the rest
// of X, and the last three hold Y.
constexpr std::size_t BINARY_REPORT = 6;
// A text report: 10 characters and a carriage return, or a button
// character, 10 characters and a carriage return.
constexpr int TEXT_SHORT = 11;
constexpr int TEXT_LONG = 12;
constexpr std::uint8_t CR = '\r';

struct SizeRow {
    int height;
    int width;
};
// The row numbers are the indexes digitizer_size_index returns, so a new or moved row must be
// matched in its switch.
constexpr SizeRow SIZES[] = {{9, 12},  {12, 12}, {12, 17}, {18, 24}, {20, 24}, {24, 24},
                             {24, 36}, {30, 36}, {30, 42}, {36, 48}, {40, 60}, {44, 60}};

// Ties an ini key to its PORT_SETTINGS member through a member pointer, so that reading and
// writing walk the same table and cannot drift apart.
struct Key {
    const char* name;
    int PORT_SETTINGS::*field;
    int def;
};
constexpr Key KEYS[] = {
    {"usedig", &PORT_SETTINGS::usedig, 0},         {"digformat", &PORT_SETTINGS::digformat, 1},
    {"digwidth", &PORT_SETTINGS::digwidth, 60},    {"digheight", &PORT_SETTINGS::digheight, 44},
    {"digport", &PORT_SETTINGS::digport, 1},
};

// The buffer stores -1 for no port; callers here get null instead and can test the handle
// directly.
HANDLE port_handle()
{
    std::intptr_t h = digitizer_buffer().dig_handle;
    return h == -1 ? nullptr : reinterpret_cast<HANDLE>(h);
}

void forget_port() { digitizer_buffer().dig_handle = -1; }

// Drops n bytes from the front of the buffer.
void drop_front(int n)
{
    DIGITIZER_BUFFER& d = digitizer_buffer();
    // The clamp lets callers ask for more than is there, and keeps dig_count from going negative.
    n = std::clamp(n, 0, d.dig_count);
    // Source and target overlap, which memmove allows and memcpy does not.
    std::memmove(d.dig_buffer.data(), d.dig_buffer.data() + n, static_cast<std::size_t>(d.dig_count - n));
    d.dig_count -= n;
}

// The index of the first carriage return, -1 when none.
int first_cr()
{
    const DIGITIZER_BUFFER& d = digitizer_buffer();
    const std::uint8_t* end = d.dig_buffer.data() + d.dig_count;
    const std::uint8_t* at = std::find(d.dig_buffer.data(), end, CR);
    return at == end ? -1 : static_cast<int>(at - d.dig_buffer.data());
}

// Returns 1 only with a whole report at the very front, which is what decode_binary relies on.
// Each pass either returns or drops one byte, so the loop ends.
int binary_ready()
{
    DIGITIZER_BUFFER& d = digitizer_buffer();
    while (d.dig_count > 0) {
        const std::uint8_t* b = d.dig_buffer.data();
        if (b[0] & 0x80) {
            if (d.dig_count < static_cast<int>(BINARY_REPORT))
                return 0;
            // A second sync bit among the five data bytes means the first report was cut short.
            // One byte is dropped and the search goes on, so the report starting at that later
            // sync byte is kept.
            if (std::none_of(b + 1, b + BINARY_REPORT, [](std::uint8_t c) { return (c & 0x80) != 0; }))
                return 1;
        }
        drop_front(1);
    }
    return 0;
}

int text_ready()
{
    DIGITIZER_BUFFER& d = digitizer_buffer();
    DIGITIZER_STATE& st = digitizer_state();
    int cr = first_cr();
    if (st.text_overflow) {
        // The rest of a line already too long goes, with its end.
        if (cr < 0) {
            drop_front(d.dig_count);
            return 0;
        }
        drop_front(cr + 1);
        st.text_overflow = 0;
        cr = first_cr();
    }
    // A carriage return alone is enough here; a line of the wrong length is taken out and rejected
    // by decode_text.
    if (cr >= 0)
        return 1;
    // No carriage return: more than 11 bytes can only end in a line too
    // long for a report.
    if (d.dig_count >= TEXT_LONG) {
        drop_front(d.dig_count);
        st.text_overflow = 1;
    }
    return 0;
}

int decode_binary(int& x, int& y, int& button)
{
    DIGITIZER_BUFFER& d = digitizer_buffer();
    // The report is copied out first because drop_front moves later bytes over it.
    std::uint8_t r[BINARY_REPORT];
    std::copy_n(d.dig_buffer.data(), BINARY_REPORT, r);
    drop_front(static_cast<int>(BINARY_REPORT));
    DIGITIZER_STATE& st = digitizer_state();
    // Bit 6 says that a button is down and bits 2 to 5 give its number, so button 0 can be told
    // from none: 0xC0 is button 0, 0xC4 button 1, 0x80 a release.
    if ((r[0] & 0x7C) == 0) {
        st.buttons_down = 0;
    } else {
        int n = (r[0] >> 2) & 0x0F;
        std::uint16_t bit = static_cast<std::uint16_t>(1u << n);
        // Reports repeat while a button is held. Only the one that finds its bit clear names the
        // button, so a press acts once until a release clears the bits.
        if (!(st.buttons_down & bit))
            button = n;
        st.buttons_down |= bit;
    }
    // Two, seven and seven bits make a 16-bit value: first bytes 0x81, 0x02, 0x03 give 16384 + 256
    // + 3 = 16643.
    x = ((r[0] & 0x03) << 14) | ((r[1] & 0x7F) << 7) | (r[2] & 0x7F);
    y = ((r[3] & 0x03) << 14) | ((r[4] & 0x7F) << 7) | (r[5] & 0x7F);
    return 1;
}

int decode_text(int& x, int& y, int& button)
{
    DIGITIZER_BUFFER& d = digitizer_buffer();
    int cr = first_cr();
    int k = cr < 0 ? d.dig_count : cr + 1;
    std::string report(reinterpret_cast<const char*>(d.dig_buffer.data()), static_cast<std::size_t>(k));
    drop_front(k);
    DIGITIZER_STATE& st = digitizer_state();
    constexpr std::uint16_t BUTTON1 = 1u << 1;
    int start = 0;
    // A report without a button character counts as button 1 released.
    if (k == TEXT_SHORT) {
        st.buttons_down &= static_cast<std::uint16_t>(~BUTTON1);
    } else if (k == TEXT_LONG) {
        start = 1;
        if (report[0] == '1') {
            if (!(st.buttons_down & BUTTON1))
                button = 1;
            st.buttons_down |= BUTTON1;
        } else {
            st.buttons_down &= static_cast<std::uint16_t>(~BUTTON1);
        }
    } else {
        return 0;
    }
    // Skips the button character when there is one: "10123405678" before its carriage return gives
    // the fields "01234" and "05678".
    std::string_view fields(report.data() + start, 10);
    x = c_atoi(fields.substr(0, 5));
    y = c_atoi(fields.substr(5, 5));
    // An X in the second place marks a report without a position. It still updated the button
    // state above.
    return report[1] == 'X' || report[1] == 'x' ? 0 : 1;
}

void post_click(HWND main, UINT msg, POINT p) { PostMessageA(main, msg, 0, MAKELPARAM(static_cast<WORD>(p.x), static_cast<WORD>(p.y))); }

// The closing code of a button in the outline-drawing modes; -1 none.
int closing_code(int button)
{
    switch (button) {
    case 5: return 1;
    case 6: return 0;
    case 7: return 2;
    case 11: return 4;
    default: return -1;
    }
}

// Mouse buttons and commands are posted, not sent, so they queue behind messages already waiting.
// The add modes count as active only if their hook is installed and reports point entry.
void act(HWND main, int button, POINT p)
{
    const DIGITIZER_MODE_HOOKS& h = digitizer_mode_hooks();
    int mode = current_mode();
    bool roof = mode == 40 && h.addroof_entering && h.addroof_entering();
    bool low = mode == 35 && h.addlow_entering && h.addlow_entering();
    bool object = mode == 75 && h.enterobject_digbutton;
    switch (button) {
    case 0: PostMessageA(main, WM_COMMAND, 11004, 0); return;
    case 1: post_click(main, WM_LBUTTONDOWN, p); return;
    case 2: post_click(main, WM_RBUTTONDOWN, p); return;
    case 3: PostMessageA(main, WM_COMMAND, 11005, 0); return;
    case 12:
        if (mode == 0)
            PostMessageA(main, WM_COMMAND, 2000, 0);
        return;
    case 13:
        if (mode == 0)
            PostMessageA(main, WM_COMMAND, 2500, 0);
        return;
    case 15: digitizer_state().paused = 1; return;
    default: break;
    }
    if (button == 4 || button == 5 || button == 6 || button == 7 || button == 8 || button == 11) {
        if (object) {
            h.enterobject_digbutton(main, p.x, p.y, button);
            return;
        }
    }
    if (button == 8 && (roof || low)) {
        PostMessageA(main, WM_KEYDOWN, 'B', 0);
        return;
    }
    // Button 10 has a closing code only while a roof section is being drawn, so it is kept out of
    // closing_code, which serves both modes.
    int code = button == 10 ? (roof ? 3 : -1) : closing_code(button);
    if (code < 0 || !(roof || low))
        return;
    if (roof && h.addroof_setcode)
        h.addroof_setcode(code);
    else if (h.addlow_setcode)
        h.addlow_setcode(code);
    // The code is set before this click is posted, so the mode already has it when the click
    // arrives and closes the outline.
    post_click(main, WM_RBUTTONDOWN, p);
}

}  // namespace

PORT_SETTINGS& port_settings()
{
    static PORT_SETTINGS s;
    return s;
}

PORT_SETTINGS read_portsettings()
{
    PORT_SETTINGS s;
    for (const Key& k : KEYS)
        ini_get_int(INI_SECTION, k.name, k.def, s.*k.field);
    s.plot = read_plotport_settings();
    return s;
}

void write_portsettings(const PORT_SETTINGS& s)
{
    for (const Key& k : KEYS)
        ini_put_int(INI_SECTION, k.name, s.*k.field);
    write_plotport_settings(s.plot);
}

// Heights 12, 24 and 30 occur with two widths, so the width decides there: 24 by 24 gives 5, 24 by
// 36 gives 6. An unknown height falls to 11, the 44 by 60 tablet.
int digitizer_size_index(int digheight, int digwidth)
{
    switch (digheight) {
    case 9: return 0;
    case 12: return digwidth == 12 ? 1 : 2;
    case 18: return 3;
    case 20: return 4;
    case 24: return digwidth == 24 ? 5 : 6;
    case 30: return digwidth == 36 ? 7 : 8;
    case 36: return 9;
    case 40: return 10;
    default: return 11;
    }
}

void digitizer_size_of(int index, int& digheight, int& digwidth)
{
    const SizeRow& r = SIZES[std::clamp(index, 0, 11)];
    digheight = r.height;
    digwidth = r.width;
}

DIGITIZER_STATE& digitizer_state()
{
    static DIGITIZER_STATE s;
    return s;
}

DIGITIZER_MODE_HOOKS& digitizer_mode_hooks()
{
    static DIGITIZER_MODE_HOOKS h;
    return h;
}

HANDLE digitizer_port() { return port_handle(); }

void reload_portsettings()
{
    PORT_SETTINGS& s = port_settings();
    s = read_portsettings();
    plotport_settings() = s.plot;  // the plotter's keys travel with the digitizer's
    // A hundred world units stand for one inch of tablet, matching the tenth of a unit per
    // thousandth of an inch in digitizer_dispatch.
    set_world_corner(s.digwidth * 100.0, s.digheight * 100.0);
    // The old port is closed before the new one is opened; opening overwrites dig_handle, and the
    // same port cannot be opened twice with sharing off.
    close_digitizer();
    if (s.usedig == 1)
        open_digitizer();
    digitizer_buffer().dig_count = 0;
    digitizer_state().text_overflow = 0;
}

void open_digitizer()
{
    DIGITIZER_STATE& st = digitizer_state();
    st.paused = 0;
    const PORT_SETTINGS& s = port_settings();
    char name[24];
    std::snprintf(name, sizeof name, "COM%d", s.digport);
    HANDLE h = CreateFileA(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        show_stringmsg(MSG_ACCESS_PORT, "open_digitizer");
        return;
    }
    PurgeComm(h, PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR);
    DCB dcb;
    if (!GetCommState(h, &dcb)) {
        CloseHandle(h);
        show_stringmsg(MSG_GETCOMMSTATE, "open_digitizer");
        return;
    }
    dcb.BaudRate = CBR_9600;
    bool binary = s.digformat == 1;
    dcb.Parity = binary ? NOPARITY : ODDPARITY;
    dcb.ByteSize = binary ? 8 : 7;
    dcb.StopBits = binary ? ONESTOPBIT : TWOSTOPBITS;
    if (!SetCommState(h, &dcb)) {
        CloseHandle(h);
        show_message("ERROR(open_digitizer): SetCommState() failed.");
        return;
    }
    // MAXDWORD with the other values zero makes a read return at once with the bytes already
    // received, so the message loop does not block.
    COMMTIMEOUTS t{MAXDWORD, 0, 0, 0, 0};
    SetCommTimeouts(h, &t);
    st.buttons_down = 0;
    st.text_overflow = 0;
    // The handle is stored only after the setup succeeded; the failing paths above close it
    // themselves.
    digitizer_buffer().dig_handle = reinterpret_cast<std::intptr_t>(h);
}

void close_digitizer()
{
    HANDLE h = port_handle();
    if (!h)
        return;
    PurgeComm(h, PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR);
    CloseHandle(h);
    forget_port();
}

int digitizer_report_ready() { return port_settings().digformat == 1 ? binary_ready() : text_ready(); }

int digitizer_decode(int& x, int& y, int& button)
{
    button = -1;
    x = y = 0;
    if (port_settings().digformat == 1)
        return binary_ready() ? decode_binary(x, y, button) : 0;
    return digitizer_buffer().dig_count > 0 ? decode_text(x, y, button) : 0;
}

void digitizer_dispatch(HWND main)
{
    int x = 0, y = 0, button = -1;
    // Decoding stands first in the condition so that a report leaves the buffer even when no
    // project is open.
    int have = digitizer_decode(x, y, button) && project_flags().project_open;
    DIGITIZER_STATE& st = digitizer_state();
    // While paused, reports are still consumed but move nothing; a new press of button 15 resumes,
    // wherever the pen is.
    if (st.paused) {
        if (button == 15)
            st.paused = 0;
    } else if (have) {
        double wx = world_corner_x() - x * 0.1;
        double wy = world_corner_y() - y * 0.1;
        set_cursor_world(main, wx, wy);
        if (button >= 0) {
            std::int32_t px = 0, py = 0;
            worldtoscreen(wx, wy, px, py);
            const PIXEL_AREA& a = view_window().area;
            // Presses outside the plan area still move the cursor but trigger nothing.
            if (px >= a.left && px <= a.right && py >= a.top && py <= a.bottom)
                act(main, button, POINT{px, py});
        }
    }
    // One message handles one report; another is posted if more are waiting, so other messages get
    // their turn between them.
    if (digitizer_report_ready())
        PostMessageA(main, UM_DIGITIZER, 0, 0);
}
