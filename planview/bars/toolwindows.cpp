/*
 * Shows strips of toolbar buttons along the four edges of a parent window and turns clicks on them
 * into commands. Constant rows fill a button table and a toolbar table, and each strip record
 * holds a list of toolbar ids that refer to them. Painting, hit testing and the choice of a drop
 * position share one placement calculation, so what is drawn and what is clicked agree. That
 * calculation needs the strip's room, which layout_toolwindows sets before it asks for the
 * thickness. The arrangement is read from the settings file on creation and written back on
 * destruction, before the lists are cleared.
 */
#include "planview/bars/toolwindows.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>

#include "planview/modes/appmsg.h"
#include "planview/modes/modes.h"
#include "planview/bars/prompt.h"
#include "planview/bars/selbar.h"
#include "model/gdiobjects.h"
#include "model/message.h"
#include "model/settings.h"
#include "model/winutil.h"
#include "platform/profile.h"
#include "platform/gdi.h"
#include "platform/menu.h"
#include "platform/resource.h"
#include "platform/user.h"

namespace {

// The tip is a string resource number for toolbar_tiptext, while the status prompt uses the
// command number itself as its string id. The bitmap is a base name, to which draw_toolbutton adds
// an ending for the pressed or grey look.
struct ButtonRow {
    int command;
    int toolbar;
    int tip;
    const char* bitmap;
};

// Every button, toolbar by toolbar in display order.
constexpr ButtonRow BUTTON_ROWS[] = {
    {2000, 0, 10, "ICON_ADDROOF"},
    {10700, 0, 11, "ICON_ORTHO"},
    {10702, 0, 12, "ICON_SNAP"},
    {10701, 0, 13, "ICON_ATTACH"},
    {3400, 0, 14, "ICON_STRETCH"},
    {10703, 0, 15, "ICON_REFPNT"},
    {6000, 0, 16, "ICON_DRAW"},
    {10004, 0, 17, "ICON_REDRAW"},
    {6100, 0, 18, "ICON_ZOOM"},
    {6200, 0, 19, "ICON_ZOOMCURRENT"},
    {6700, 0, 20, "ICON_WINADJ"},
    {6300, 0, 21, "ICON_UNZOOM"},
    {3405, 0, 50900, "ICON_UNDO"},
    {3406, 0, 50901, "ICON_REDO"},
    {6950, 0, 22, "ICON_VIEW3D"},
    {6900, 0, 23, "ICON_ESTIMATE"},
    {3015, 1, 208, "ICON_DORM"},
    {3019, 1, 50902, "ICON_DUTCHGABLEWIZARD"},
    {3020, 1, 50903, "ICON_EAVEEXTENSIONWIZARD"},
    {2020, 1, 50922, "ICON_CUTOUTWIZARD"},
    {2104, 1, 50904, "ICON_ADDLOWAREA"},
    {2400, 1, 50, "ICON_DTLONEDGE"},
    {6500, 2, 100, "ICON_DIMENH"},
    {6501, 2, 101, "ICON_DIMENV"},
    {6502, 2, 102, "ICON_DIMENS"},
    {6503, 2, 103, "ICON_DELDIMEN"},
    {6504, 2, 104, "ICON_CHNGDIMEN"},
    {6600, 2, 105, "ICON_ADDNOTE"},
    {6601, 2, 106, "ICON_DELNOTE"},
    {6602, 2, 107, "ICON_CHNGNOTE"},
    {6603, 2, 108, "ICON_ADDARROW"},
    {6604, 2, 109, "ICON_DELARROW"},
    {6400, 3, 150, "ICON_INSPECTROOF"},
    {6402, 3, 151, "ICON_INSPECTAREAS"},
    {6403, 3, 152, "ICON_INSPECTDTLS"},
    {6404, 3, 153, "ICON_MEASUREDIST"},
    {6920, 3, 154, "ICON_MEASURESCALE"},
    {6405, 3, 155, "ICON_INSPECTELEV"},
    {6406, 3, 156, "ICON_HIERARCHY"},
    {6650, 3, 157, "ICON_ADDHELPLINE"},
    {6651, 3, 158, "ICON_DELHELPLINE"},
    {6652, 3, 159, "ICON_ADDHELPPNT"},
    {6653, 3, 160, "ICON_DELHELPPNT"},
    {3000, 4, 200, "ICON_PAROOF"},
    {3001, 4, 201, "ICON_APROOF"},
    {3002, 4, 202, "ICON_RPROOF"},
    {3003, 4, 203, "ICON_MOVEROOF"},
    {3004, 4, 204, "ICON_ROTATEROOF"},
    {3005, 4, 214, "ICON_EXPAND"},
    {3008, 4, 205, "ICON_COPYROOF"},
    {3009, 4, 206, "ICON_MIRRORROOF"},
    {3010, 4, 207, "ICON_RENAMEROOF"},
    {3011, 4, 209, "ICON_ROOFHEIGHT"},
    {3012, 4, 210, "ICON_CONSEC"},
    {3013, 4, 211, "ICON_DISCONSEC"},
    {3021, 4, 50905, "ICON_CONNECTMULTIPLESECTIONS"},
    {3017, 4, 50906, "ICON_CONNECTALLSECTIONS"},
    {3018, 4, 50907, "ICON_DISCONNECTALLSECTIONS"},
    {3014, 4, 212, "ICON_CHNGHIER"},
    {3016, 4, 213, "ICON_MATCHEDGE"},
    {3100, 5, 250, "ICON_PAAREA"},
    {3101, 5, 251, "ICON_EAAREA"},
    {3107, 5, 252, "ICON_APAREA"},
    {3108, 5, 253, "ICON_RPAREA"},
    {3113, 5, 254, "ICON_EDGEANGLE"},
    {3114, 5, 255, "ICON_ALLANGLE"},
    {3111, 5, 256, "ICON_OFFSET"},
    {3115, 5, 257, "ICON_TILEOFFSET"},
    {3112, 5, 258, "ICON_EDGETOGGLE"},
    {3300, 6, 300, "ICON_PADETAIL"},
    {3301, 6, 301, "ICON_MOVEDETAIL"},
    {3302, 6, 302, "ICON_COPYDETAIL"},
    {3303, 6, 303, "ICON_DTLMAT"},
    {4000, 7, 350, "ICON_ERASEROOF"},
    {4300, 7, 351, "ICON_ERASEDETAIL"},
    {4400, 7, 352, "ICON_ERASEALL"},
    {4500, 7, 353, "ICON_ERASEMULTROOF"},
    {1000, 9, 50550, "ICON_OPENPROJECT"},
    {1100, 9, 50551, "ICON_SAVEPROJECT"},
    {1200, 9, 50552, "ICON_SAVEPROJECTAS"},
    {1300, 9, 50553, "ICON_DELETEPROJECT"},
    {1400, 9, 50554, "ICON_BACKUPPROJECT"},
    {1425, 9, 50555, "ICON_SEARCHFORPROJECT"},
    {5000, 10, 50600, "ICON_TITLE"},
    {5100, 10, 50601, "ICON_HEADERVALUES"},
    {5103, 10, 50602, "ICON_HEADERNOTES"},
    {5101, 10, 50603, "ICON_HEADERLAYOUT"},
    {5106, 10, 50604, "ICON_RESETHEADER"},
    {5200, 10, 50605, "ICON_DEFAULTS"},
    {5300, 10, 50606, "ICON_COPYDEFAULTS"},
    {5400, 10, 50607, "ICON_SECTIONSUMMARY"},
    {5700, 10, 50609, "ICON_EXTRAS"},
    {5600, 10, 50608, "ICON_LISTROOFSECTIONS"},
    {6910, 11, 50650, "ICON_IMPORTDXF"},
    {6911, 11, 50651, "ICON_MOVEDXF"},
    {6923, 11, 50657, "ICON_DXFPROPS"},
    {6921, 11, 50655, "ICON_CLOSEDXF"},
    {6912, 11, 50652, "ICON_IMPORTPLAN"},
    {6914, 11, 50653, "ICON_MOVEPLAN"},
    {6913, 11, 50654, "ICON_PLANPROPERTIES"},
    {6922, 11, 50656, "ICON_CLOSEPLAN"},
    {7000, 12, 50700, "ICON_REPORTS"},
    {8000, 12, 50704, "ICON_EXPORTREPORT"},
    {8500, 12, 50701, "ICON_PLOT"},
    {8600, 12, 50703, "ICON_EXPORTPANELS"},
    {8400, 12, 50702, "ICON_TOCLIPBOARD"},
    {9100, 13, 50752, "ICON_SUMATERIALS"},
    {9102, 13, 50753, "ICON_IMPORTMATERIALS"},
    {9101, 13, 50754, "ICON_EXPORTMATERIALS"},
    {9201, 13, 50755, "ICON_SUHEADERNOTES"},
    {9200, 13, 50756, "ICON_SUHEADERLAYOUT"},
    {9202, 13, 50760, "ICON_TBE"},
    {9350, 13, 50759, "ICON_QUOTETEMPLATE"},
    {9300, 13, 50757, "ICON_SUDEFAULTS"},
    {6800, 13, 50758, "ICON_SETTINGS"},
    {10000, 14, 50800, "ICON_HELP"},
    {10400, 14, 50803, "ICON_ROOFCALCULATOR"},
    {10200, 14, 50801, "ICON_ABOUT"},
    {10600, 14, 50804, "ICON_CHECKFORUPDATES"},
    {2500, 15, 50910, "ICON_OBJECTS_ADD"},
    {2501, 15, 50911, "ICON_OBJECTS_ERASE"},
    {2502, 15, 50912, "ICON_OBJECTS_PROPERTIES"},
    {2503, 15, 50913, "ICON_OBJECTS_ADJUSTPOINT"},
    {2504, 15, 50914, "ICON_OBJECTS_ADDPOINT"},
    {2505, 15, 50915, "ICON_OBJECTS_REMOVEPOINT"},
    {2506, 15, 50916, "ICON_OBJECTS_MOVE"},
    {2507, 15, 50917, "ICON_OBJECTS_ROTATE"},
    {2508, 15, 50918, "ICON_OBJECTS_COPY"},
    {2509, 15, 50919, "ICON_OBJECTS_MIRROR"},
    {2510, 15, 50920, "ICON_OBJECTS_IMPORT"},
    {2511, 15, 50921, "ICON_OBJECTS_SETUPTEMPLATES"},
};

// There is no toolbar 8, and read_toolwindows drops that id when a settings file still names it.
// The names serve both as labels on the strips and as keys for toolbar_id_of.
struct ToolbarRow {
    int id;
    const char* name;
};
constexpr ToolbarRow TOOLBAR_ROWS[] = {
    {0, "Main"},     {1, "Add"},      {2, "Dimen"},   {3, "Inspect"}, {4, "Chg Roof"},
    {5, "Chg Area"}, {6, "Chg Dtl"},  {7, "Erase"},   {9, "File"},    {10, "Project"},
    {11, "DXF/Plan"}, {12, "Output"}, {13, "Setup"},  {14, "Help"},   {15, "Objects"},
};

// List 0 is the arrangement that has windows and is saved; list 1 is a second arrangement without
// windows here. Records and buttons lie in vectors, so a pointer to one holds only until its
// vector grows or is cleared.
struct State {
    std::vector<TOOL_BUTTON> buttons;
    std::vector<TOOLBAR_REC> toolbars;
    std::vector<TOOLWINDOW_REC> lists[2];
    int show_names = 1;
    int working_show_names = 1;
    // Written on a right click and read when the menu's WM_COMMAND arrives; -1 means the chosen
    // toolbar is appended.
    int drop_index = -1;
    HMENU menu = nullptr;
    // Set just around CreateWindowExA, so that WM_CREATE can store the handle in the right record
    // before the call has returned.
    TOOLWINDOW_REC* creating = nullptr;
    HWND parent = nullptr;  // the window the strips belong to
    HFONT names_font = nullptr;  // made for the toolbar names when needed
    // Nonzero means grey. The four switches have a flag of their own, and grey_mode covers the
    // remaining commands.
    int grey_mode = 0, grey_ortho = 0, grey_attach = 0, grey_snap = 0, grey_refpoint = 0;
};

State& st()
{
    static State s;
    return s;
}

constexpr int CMD_ORTHO = 10700;
constexpr int CMD_ATTACH = 10701;
constexpr int CMD_SNAP = 10702;
constexpr int CMD_REFPOINT = 10703;
constexpr int CMD_UNDO = 3405;
constexpr int CMD_REDO = 3406;

bool horizontal(const TOOLWINDOW_REC& tw) { return tw.position == TW_TOP || tw.position == TW_BOTTOM; }

int button_count(int toolbar)
{
    const TOOLBAR_REC* tb = find_toolbar(toolbar);
    return tb ? static_cast<int>(tb->commands.size()) : 0;
}

// The space kept before a toolbar's first button. With the names hidden one pixel is left, so
// switching them on or off changes toolbar lengths and can change the number of lanes.
int name_cell(const TOOLWINDOW_REC& tw)
{
    if (!st().show_names)
        return 1;
    return horizontal(tw) ? 52 : 27;
}

// The length along the strip of toolbar k, from its start to the end of
// its last button column or row.
int toolbar_length(const TOOLWINDOW_REC& tw, int k)
{
    // Buttons stand in pairs across the strip, so an odd count is rounded up. Main has 16 buttons:
    // on a horizontal strip with names it is 52 + 24 * 8 = 244 pixels long. Inspect has 11 and
    // needs six columns, giving 196.
    return name_cell(tw) + 24 * ((button_count(tw.toolbars[static_cast<std::size_t>(k)]) + 1) / 2);
}

struct ToolbarPlace {
    int lane = 0;
    int offset = 0;  // along the strip, where the toolbar starts
};

// Where each toolbar of a strip lies: one after the other, 20 pixels
// apart; a toolbar that would end beyond the room starts the next lane,
// unless it is the first of its lane already.
std::vector<ToolbarPlace> toolbar_places(const TOOLWINDOW_REC& tw)
{
    std::vector<ToolbarPlace> places(tw.toolbars.size());
    int lane = 0, offset = 0;
    for (std::size_t k = 0; k < places.size(); ++k) {
        const int length = toolbar_length(tw, static_cast<int>(k));
        // With a room of 300, File (124 long) starts at 0 and Project (172 long) would start at
        // 144 and end at 316, so it moves to lane 1, offset 0. A room of 0, as before the first
        // layout, keeps everything in one lane.
        if (tw.room > 0 && offset > 0 && offset + length > tw.room) {
            ++lane;
            offset = 0;
        }
        places[k] = ToolbarPlace{lane, offset};
        offset += length + 20;
    }
    return places;
}

ToolbarPlace toolbar_place(const TOOLWINDOW_REC& tw, int k)
{
    // An index outside the strip gives lane 0, offset 0. The places are worked out afresh on each
    // call, so they follow changes to the toolbars, the room and the names setting without a cache
    // to reset.
    if (k < 0 || k >= static_cast<int>(tw.toolbars.size()))
        return {};
    return toolbar_places(tw)[static_cast<std::size_t>(k)];
}

int buttons_begin(const TOOLWINDOW_REC& tw, int offset) { return offset + name_cell(tw); }

bool mode_running() { return current_mode() != 0; }

void set_status_prompt(int command)
{
    // A negative command is what the hit test reports for no button, so moving off a button clears
    // the prompt.
    if (command < 0) {
        set_prompt("");
        return;
    }
    std::string text;
    // Undo and redo have changing texts, which the hook supplies: 1 asks for undo, 2 for redo.
    // Without a hook the prompt becomes empty.
    if (command == CMD_UNDO || command == CMD_REDO) {
        if (toolwindow_hooks().undo_text)
            toolwindow_hooks().undo_text(command == CMD_UNDO ? 1 : 2, text);
    } else {
        char buffer[80] = "";
        // The command number doubles as the string id. Text beyond 79 characters is cut, and a
        // missing string leaves the buffer empty.
        LoadStringA(nullptr, static_cast<UINT>(command), buffer, sizeof buffer);
        text = buffer;
    }
    set_prompt(text.c_str());
}

void run_command(int command)
{
    if (toolwindow_hooks().run_command)
        toolwindow_hooks().run_command(command);
}

// ---- Painting ----

void draw_toolbutton(HDC hdc, const TOOL_BUTTON& b, POINT at)
{
    // A pressed button takes the "_" picture even when its command is disabled; otherwise state 2
    // or a disabled command takes "+". ICON_UNDO thus becomes ICON_UNDO_ while held and ICON_UNDO+
    // when grey.
    std::string name = b.bitmap;
    if (b.state == 1)
        name += "_";
    else if (b.state == 2 || !toolbar_buttonenabled(b.command))
        name += "+";
    HBITMAP bmp = LoadBitmapA(nullptr, name.c_str());
    if (!bmp)
        return;
    BITMAP info{};
    GetObjectA(bmp, sizeof info, &info);
    HDC src = CreateCompatibleDC(hdc);
    HGDIOBJ old = SelectObject(src, bmp);
    BitBlt(hdc, at.x, at.y, info.bmWidth, info.bmHeight, src, 0, 0, SRCCOPY);
    // The bitmap has to be out of the device context before DeleteObject, which fails for a bitmap
    // still selected.
    SelectObject(src, old);
    DeleteDC(src);
    DeleteObject(bmp);
}

// The room a toolbar's name has across its cell, with two pixels to spare
// on either side.
constexpr int NAME_ROOM = 45;

// Measures with whatever font the caller has selected into hdc. It goes through the whole toolbar
// table rather than one strip's toolbars, so that a single font serves all strips.
int widest_name(HDC hdc)
{
    int widest = 0;
    for (const TOOLBAR_REC& tb : st().toolbars) {
        SIZE size{};
        GetTextExtentPoint32A(hdc, tb.name.c_str(), static_cast<int>(tb.name.size()), &size);
        widest = std::max(widest, static_cast<int>(size.cx));
    }
    return widest;
}

// The font of the toolbar names: the interface font, made smaller until
// every name fits its cell (made once, kept until the strips go).
HFONT names_font(HDC hdc)
{
    State& s = st();
    if (s.names_font)
        return s.names_font;
    HFONT standard = standard_font();
    HGDIOBJ old = SelectObject(hdc, standard);
    const int widest = widest_name(hdc);
    LOGFONTA lf{};
    // When the interface font already fits, or cannot be described, it is returned without being
    // stored. It is not ours to delete, and names_font in the state is deleted in
    // destroy_toolwindows.
    if (widest <= NAME_ROOM || !GetObjectA(standard, sizeof lf, &lf)) {
        SelectObject(hdc, old);
        return standard;
    }
    const int height = std::abs(static_cast<int>(lf.lfHeight)), width = static_cast<int>(lf.lfWidth);
    // Heights are tried one pixel smaller at a time. From a height of 12 the attempts run 11, 10
    // and so on to 7, which is taken even if a name is still too wide, because draw_toolbar clips
    // it.
    for (int h = height - 1; h >= 7; --h) {
        // The sign is kept because Windows reads a negative height as character height and a
        // positive one as cell height. The width shrinks in proportion, and a width of 0 stays 0,
        // which leaves the choice to the font mapper.
        lf.lfHeight = lf.lfHeight < 0 ? -h : h;
        lf.lfWidth = width * h / std::max(height, 1);
        HFONT font = CreateFontIndirectA(&lf);
        if (!font)
            break;
        SelectObject(hdc, font);
        const bool fits = widest_name(hdc) <= NAME_ROOM;
        // The trial font must leave the device context before it can be deleted below.
        SelectObject(hdc, standard);
        if (fits || h == 7) {
            s.names_font = font;
            break;
        }
        DeleteObject(font);
    }
    SelectObject(hdc, old);
    return s.names_font ? s.names_font : standard;
}

void draw_toolbar(HDC hdc, const TOOLWINDOW_REC& tw, int k)
{
    const TOOLBAR_REC* tb = find_toolbar(tw.toolbars[static_cast<std::size_t>(k)]);
    // An id without a table entry draws nothing, yet its name cell still counts in the strip's
    // length.
    if (!tb)
        return;
    if (st().show_names) {
        const ToolbarPlace place = toolbar_place(tw, k);
        const int offset = place.offset, across = place.lane * TOOLWINDOW_PITCH;
        HGDIOBJ old = SelectObject(hdc, names_font(hdc));
        SIZE size{};
        GetTextExtentPoint32A(hdc, tb->name.c_str(), static_cast<int>(tb->name.size()), &size);
        int x, y;
        RECT cell;
        // The name is centred in its cell: 50 by 49 pixels on a horizontal strip, 49 by 25 on a
        // vertical one. A text 30 wide at offset 0 starts at x = 0 + 1 + (50 - 30) / 2 = 11.
        if (horizontal(tw)) {
            x = offset + 1 + (50 - size.cx) / 2;
            y = across + 1 + (49 - size.cy) / 2;
            cell = RECT{offset + 1, across + 1, offset + 51, across + 50};
        } else {
            x = across + 1 + (49 - size.cx) / 2;
            y = offset + (25 - size.cy) / 2;
            cell = RECT{across + 1, offset, across + 50, offset + 25};
        }
        // A name too long even so is cut at its cell, clear of the buttons.
        ExtTextOutA(hdc, x, y, ETO_CLIPPED, &cell, tb->name.c_str(), static_cast<UINT>(tb->name.size()), nullptr);
        SelectObject(hdc, old);
    }
    // The index i counts commands, not buttons drawn, so a command missing from the button table
    // leaves a gap and the others keep the places the hit test expects.
    for (std::size_t i = 0; i < tb->commands.size(); ++i)
        if (const TOOL_BUTTON* b = find_toolbutton(tb->commands[i]))
            draw_toolbutton(hdc, *b, toolwindow_buttonpos(tw, k, static_cast<int>(i)));
}

void paint_toolwindow(HWND hwnd)
{
    PAINTSTRUCT ps{};
    // BeginPaint and EndPaint run even for a strip of no size; without them the update region
    // would stay invalid and WM_PAINT would keep coming.
    HDC hdc = BeginPaint(hwnd, &ps);
    RECT rc{};
    GetClientRect(hwnd, &rc);
    const TOOLWINDOW_REC* tw = toolwindow_of(hwnd);
    if (hdc && rc.right > 0 && rc.bottom > 0) {
        // The strip is composed in a memory bitmap and copied in one go, so the grey fill does not
        // flicker under the buttons.
        HDC mem = CreateCompatibleDC(hdc);
        HBITMAP bmp = CreateCompatibleBitmap(hdc, rc.right, rc.bottom);
        HGDIOBJ old_bmp = SelectObject(mem, bmp);
        FillRect(mem, &rc, reinterpret_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH)));
        HGDIOBJ old_font = SelectObject(mem, standard_font());
        SetTextColor(mem, RGB(0, 0, 0));
        SetBkMode(mem, TRANSPARENT);
        // A window without a record is still painted, as a plain grey area.
        if (tw)
            for (std::size_t k = 0; k < tw->toolbars.size(); ++k)
                draw_toolbar(mem, *tw, static_cast<int>(k));
        BitBlt(hdc, 0, 0, rc.right, rc.bottom, mem, 0, 0, SRCCOPY);
        // The old objects go back first, since neither the bitmap nor the context should be
        // deleted while our bitmap is selected.
        SelectObject(mem, old_font);
        SelectObject(mem, old_bmp);
        DeleteObject(bmp);
        DeleteDC(mem);
    }
    EndPaint(hwnd, &ps);
}

// ---- The right-click menu ----

HMENU build_toolwindow_menu()
{
    struct Item {
        const char* text;
        int id;
    };
    // The ids are toolbar ids, which WM_COMMAND passes straight to toolwindow_puttoolbar, so they
    // must match TOOLBAR_ROWS. A null text stands for a separator, and "&&" shows as a single
    // ampersand.
    static constexpr Item items[] = {
        {"&Main", 0}, {"&File", 9}, {nullptr, 0}, {"&Add", 1}, {nullptr, 0}, {"Change &Roof", 4},
        {"&Change Area", 5}, {"Chan&ge Detail", 6}, {"&Erase", 7}, {nullptr, 0}, {"Objec&ts", 15},
        {nullptr, 0}, {"Pro&ject", 10}, {nullptr, 0}, {"&Inspect && Help Lines", 3},
        {"&Dimensions, Notes && Arrows", 2}, {"D&XF && Plan", 11}, {nullptr, 0}, {"&Output", 12},
        {nullptr, 0}, {"&Setup", 13}, {nullptr, 0}, {"Hel&p", 14}, {nullptr, 0},
        {"Tool&windows Settings...", TOOLWINDOW_MENU_SETTINGS},
    };
    HMENU menu = CreatePopupMenu();
    if (!menu)
        return nullptr;
    for (const Item& i : items) {
        if (i.text)
            AppendMenuA(menu, MF_STRING, static_cast<UINT_PTR>(i.id), i.text);
        else
            AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    }
    return menu;
}

void on_mousemove(HWND hwnd, TOOLWINDOW_REC& tw, LPARAM lparam)
{
    // A leave request is good for one WM_MOUSELEAVE. The flag avoids asking again on each move,
    // and the leave message clears it.
    if (!tw.tracking) {
        tw.tracking = 1;
        TRACKMOUSEEVENT tme{sizeof(TRACKMOUSEEVENT), TME_LEAVE, hwnd, 0};
        _TrackMouseEvent(&tme);
    }
    // While the mouse is captured, positions left of or above the strip arrive as negative 16-bit
    // values. The cast to short keeps the sign: 0xFFFB is -5, not 65531.
    int x = static_cast<short>(LOWORD(lparam)), y = static_cast<short>(HIWORD(lparam));
    int command = -1;
    toolwindow_hittest(hwnd, x, y, command);
    // A held button follows the mouse: it rises when the pointer leaves it and sinks again on
    // return. Its state at release decides in on_lbuttonup whether the command runs. Repainting is
    // limited to real changes of state.
    if (tw.held) {
        TOOL_BUTTON* b = find_toolbutton(tw.current);
        if (!b)
            return;
        if (command == tw.current && b->state == 0) {
            b->state = 1;
            repaint_toolwindows();
        } else if (command != tw.current && b->state == 1) {
            b->state = 0;
            repaint_toolwindows();
        }
        return;
    }
    // During a mode the hovering neither shows tips nor replaces the prompt.
    if (mode_running())
        return;
    if (HWND tip = hovertip_window(); tip && IsWindow(tip))
        SendMessageA(tip, UM_TIPHOVER, reinterpret_cast<WPARAM>(hwnd), lparam);
    // With no button held, current is the command under the mouse; while held is set it is the
    // pressed command, which is why the branch above leaves it alone.
    tw.current = command;
    set_status_prompt(command);
}

void on_lbuttondown(HWND hwnd, TOOLWINDOW_REC& tw, LPARAM lparam)
{
    // SendMessageA returns after the bar has handled the message, so an open edit is dealt with
    // before any command from this click starts.
    if (giline_state().edit_open)
        if (HWND bar = giline_window())
            SendMessageA(bar, UM_GIACCEPT, 0, reinterpret_cast<LPARAM>(main_window()));
    int command = -1;
    if (!toolwindow_hittest(hwnd, static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam)), command))
        return;
    TOOL_BUTTON* b = find_toolbutton(command);
    // The hit test also reports grey buttons; they are turned away here.
    if (!b || !toolbar_buttonenabled(command))
        return;
    // Buttons with flag 1, ortho and attach, act on the press itself. They are not held or
    // captured, and their pressed look is set through toolbar_setbutton.
    if (b->flags & 1) {
        run_command(command);
        repaint_toolwindows();
        return;
    }
    tw.held = 1;
    tw.current = command;
    b->state = 1;
    // With the capture the release reaches this strip even when the mouse has left it; otherwise
    // held would stay set.
    SetCapture(hwnd);
    repaint_toolwindows();
}

void on_lbuttonup(TOOLWINDOW_REC& tw)
{
    if (!tw.held)
        return;
    // The command is saved and the press ended before the command runs, because a command may open
    // windows or change the strips, and must not do so under our capture.
    int command = tw.current;
    ReleaseCapture();
    tw.held = 0;
    tw.current = -1;
    if (!mode_running())
        set_prompt("");
    const TOOL_BUTTON* b = find_toolbutton(command);
    // State 1 means the mouse was still on the button. The state is not reset here: the button
    // stays drawn pressed until something sets it again, for example toolbar_setbutton.
    if (b && b->state == 1)
        run_command(command);
}

void on_rbuttondown(HWND hwnd, TOOLWINDOW_REC& tw, LPARAM lparam)
{
    if (giline_state().edit_open)
        if (HWND bar = giline_window())
            SendMessageA(bar, UM_GICANCEL, 0, reinterpret_cast<LPARAM>(main_window()));
    // An open edit has been cancelled by now, but the menu does not appear during a mode or while
    // a button is held.
    if (mode_running() || tw.held)
        return;
    POINT p{static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam))};
    // The drop position needs client coordinates, so it is taken before ClientToScreen overwrites
    // p for the menu.
    st().drop_index = toolwindow_dropindex(tw, p.x, p.y);
    if (!st().menu)
        return;
    ClientToScreen(hwnd, &p);
    // The choice arrives as a WM_COMMAND to this strip, where the stored drop_index is used.
    TrackPopupMenu(st().menu, TPM_LEFTALIGN | TPM_LEFTBUTTON, p.x, p.y, 0, hwnd, nullptr);
}

}  // namespace

// ---- Tables ----

TOOLWINDOW_HOOKS& toolwindow_hooks()
{
    // Each hook may be left unset: the callers in this file test it first.
    static TOOLWINDOW_HOOKS h;
    return h;
}

const std::vector<TOOL_BUTTON>& toolbutton_table() { return st().buttons; }
const std::vector<TOOLBAR_REC>& toolbar_table() { return st().toolbars; }

// The pointer is good until a button is added or the table is cleared. A linear search suffices
// for a table of this size.
TOOL_BUTTON* find_toolbutton(int command)
{
    for (TOOL_BUTTON& b : st().buttons)
        if (b.command == command)
            return &b;
    return nullptr;
}

const TOOLBAR_REC* find_toolbar(int id)
{
    for (const TOOLBAR_REC& t : st().toolbars)
        if (t.id == id)
            return &t;
    return nullptr;
}

// A command already in the table is overwritten in place and comes back raised, so filling the
// table twice makes no duplicates. The bitmap name is cut at 80 characters, and null counts as
// empty.
int add_toolbutton(int command, int flags, int tip, const char* bitmap)
{
    TOOL_BUTTON* b = find_toolbutton(command);
    if (!b)
        b = &st().buttons.emplace_back();
    b->command = command;
    b->flags = flags;
    b->state = 0;
    b->tip = tip;
    b->bitmap = std::string(bitmap ? bitmap : "").substr(0, 80);
    return 1;
}

// An existing id is overwritten, as with buttons. The name is cut at 20 characters, and commands
// past TOOLBAR_MAX_BUTTONS are dropped.
int add_toolbar(int id, const char* name, const std::vector<int>& commands)
{
    TOOLBAR_REC* t = nullptr;
    for (TOOLBAR_REC& r : st().toolbars)
        if (r.id == id)
            t = &r;
    if (!t)
        t = &st().toolbars.emplace_back();
    t->id = id;
    t->name = std::string(name ? name : "").substr(0, 20);
    t->commands.assign(commands.begin(),
                       commands.begin() + std::min<std::size_t>(commands.size(), TOOLBAR_MAX_BUTTONS));
    return 1;
}

void init_buttontable()
{
    for (const ButtonRow& r : BUTTON_ROWS)
        add_toolbutton(r.command, r.command == CMD_ORTHO || r.command == CMD_ATTACH ? 1 : 0, r.tip, r.bitmap);
}

void init_toolbartable()
{
    for (const ToolbarRow& t : TOOLBAR_ROWS) {
        std::vector<int> commands;
        // The commands are gathered in the order of BUTTON_ROWS, so moving a row there moves its
        // button on the strip.
        for (const ButtonRow& r : BUTTON_ROWS)
            if (r.toolbar == t.id)
                commands.push_back(r.command);
        add_toolbar(t.id, t.name, commands);
    }
}

// Searches the constant rows, so it works before the tables are filled. Case is ignored but length
// and spaces count: "chg roof" gives 4, "chgroof" gives -1.
int toolbar_id_of(const std::string& name)
{
    for (const ToolbarRow& t : TOOLBAR_ROWS) {
        const char* a = t.name;
        std::size_t n = std::strlen(a);
        if (n != name.size())
            continue;
        bool same = true;
        for (std::size_t i = 0; i < n && same; ++i)
            same = std::tolower(static_cast<unsigned char>(a[i])) == std::tolower(static_cast<unsigned char>(name[i]));
        if (same)
            return t.id;
    }
    return -1;
}

std::string toolbar_name_of(int id)
{
    for (const ToolbarRow& t : TOOLBAR_ROWS)
        if (t.id == id)
            return t.name;
    return {};
}

// ---- Lists ----

std::vector<TOOLWINDOW_REC>& toolwindow_list(int list) { return st().lists[list == 1 ? 1 : 0]; }
// The caller gets the setting itself. A change alters toolbar lengths, so the strips have to be
// laid out and painted again afterwards.
int& show_toolbarnames() { return st().show_names; }
int& working_show_toolbarnames() { return st().working_show_names; }

// An id already in the list has its record replaced, keeping its place in the order. Adding a new
// one may move the others in memory, which ends the use of pointers from toolwindow_of.
int add_toolwindow(int list, int id, int position, int count, const int* toolbars)
{
    std::vector<TOOLWINDOW_REC>& l = toolwindow_list(list);
    TOOLWINDOW_REC* tw = nullptr;
    for (TOOLWINDOW_REC& r : l)
        if (r.id == id)
            tw = &r;
    if (!tw) {
        tw = &l.emplace_back();
        tw->id = id;
    }
    tw->position = position;
    // The handle is forgotten, not destroyed, so a strip that has a window must lose it through
    // destroy_toolwindow_windows first.
    tw->hwnd = nullptr;
    tw->tracking = 0;
    tw->held = 0;
    tw->current = -1;
    tw->toolbars.clear();
    // Ids outside 0 to 15 become toolbar 0, so 16 or -2 shows Main. Entries past
    // TOOLWINDOW_MAX_TOOLBARS are ignored.
    for (int i = 0; i < std::min(count, TOOLWINDOW_MAX_TOOLBARS); ++i)
        tw->toolbars.push_back(toolbars[i] < 0 || toolbars[i] > 15 ? 0 : toolbars[i]);
    return 1;
}

// Clears records only; for list 0 the windows have to be destroyed beforehand, or their handles
// are lost.
void free_toolwindows(int list) { toolwindow_list(list).clear(); }

void default_toolwindows(int list)
{
    free_toolwindows(list);
    // Between them the four strips hold each toolbar of TOOLBAR_ROWS once.
    static constexpr int w1[] = {0, 3, 2}, w2[] = {1, 7, 15}, w3[] = {4, 5, 6}, w4[] = {9, 10, 11, 12, 13, 14};
    add_toolwindow(list, 1, TW_LEFT, 3, w1);
    add_toolwindow(list, 2, TW_RIGHT, 3, w2);
    add_toolwindow(list, 3, TW_BOTTOM, 3, w3);
    add_toolwindow(list, 4, TW_TOP, 6, w4);
}

// ---- Settings file ----

void read_toolwindows()
{
    // The -1 tells a missing count from a saved 0: the first gives the default strips, the second
    // an empty arrangement.
    int n = -1;
    ini_get_int(TOOLBARS_SECTION, "toolwindows_num", -1, n);
    if (n == -1) {
        default_toolwindows(0);
    } else {
        free_toolwindows(0);
        // Only the window numbers that have keys are visited: a damaged
        // count cannot make the reading run on.
        std::set<int> numbers;
        std::string path = ini_file_path();
        std::vector<char> keys(65536);
        // A null key name makes Windows return the names of all keys in the section, each ended by
        // a zero, with one more zero after the last.
        DWORD got = GetPrivateProfileStringA(TOOLBARS_SECTION, nullptr, "", keys.data(),
                                             static_cast<DWORD>(keys.size()), path.c_str());
        for (std::size_t at = 0; at < got && keys[at];) {
            std::string key = keys.data() + at;
            at += key.size() + 1;
            // Key names in a settings file ignore case, so they are compared in lower case.
            for (char& c : key)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            // The prefix has 10 characters and a digit must follow: "toolwindow3_id" goes on to be
            // read as number 3, while "toolwindows_num" is skipped at its "s".
            if (key.compare(0, 10, "toolwindow") != 0 || key.size() < 12 || !std::isdigit(static_cast<unsigned char>(key[10])))
                continue;
            char* end = nullptr;
            long i = std::strtol(key.c_str() + 10, &end, 10);
            // The number must be followed directly by an underscore and lie within the saved
            // count.
            if (*end == '_' && i >= 1 && i <= n)
                numbers.insert(static_cast<int>(i));
        }
        // The set holds each number once and in rising order, so a window with several keys is
        // read once and the saved order is restored.
        for (int i : numbers) {
            char key[64];
            int id = 0, position = 2, m = 0;
            std::snprintf(key, sizeof key, "toolwindow%d_id", i);
            ini_get_int(TOOLBARS_SECTION, key, 0, id);
            std::snprintf(key, sizeof key, "toolwindow%d_position", i);
            ini_get_int(TOOLBARS_SECTION, key, 2, position);
            std::snprintf(key, sizeof key, "toolwindow%d_numtoolbars", i);
            ini_get_int(TOOLBARS_SECTION, key, 0, m);
            std::vector<int> kept;
            // A toolbar key that is missing reads as 0, which is Main, so a count that is too high
            // is stopped by the limit on kept toolbars.
            for (int k = 1; k <= m && static_cast<int>(kept.size()) < TOOLWINDOW_MAX_TOOLBARS; ++k) {
                int t = 0;
                std::snprintf(key, sizeof key, "toolwindow%d_toolbar%d", i, k);
                ini_get_int(TOOLBARS_SECTION, key, 0, t);
                if (t != 8)
                    kept.push_back(t);
            }
            // A strip with nothing left is dropped. When two windows carry the same id, the later
            // one replaces the earlier.
            if (!kept.empty())
                add_toolwindow(0, id, position, static_cast<int>(kept.size()), kept.data());
        }
    }
    int names = 1;
    ini_get_bool(TOOLBARS_SECTION, "showtoolbarnames", 1, names);
    st().show_names = names;
}

void write_toolwindows()
{
    SettingsBatch batch;
    // Clearing first removes the keys of strips and toolbars that no longer exist.
    ini_clear_section(TOOLBARS_SECTION);
    int i = 0;
    char key[64];
    // Strips are numbered from 1 in list order, apart from their ids, so the file keeps the order
    // in which they are laid out.
    for (const TOOLWINDOW_REC& tw : toolwindow_list(0)) {
        ++i;
        std::snprintf(key, sizeof key, "toolwindow%d_id", i);
        ini_put_int(TOOLBARS_SECTION, key, tw.id);
        std::snprintf(key, sizeof key, "toolwindow%d_position", i);
        ini_put_int(TOOLBARS_SECTION, key, tw.position);
        std::snprintf(key, sizeof key, "toolwindow%d_numtoolbars", i);
        ini_put_int(TOOLBARS_SECTION, key, static_cast<int>(tw.toolbars.size()));
        for (std::size_t k = 0; k < tw.toolbars.size(); ++k) {
            std::snprintf(key, sizeof key, "toolwindow%d_toolbar%d", i, static_cast<int>(k + 1));
            ini_put_int(TOOLBARS_SECTION, key, tw.toolbars[k]);
        }
    }
    ini_put_int(TOOLBARS_SECTION, "toolwindows_num", i);
    ini_put_bool(TOOLBARS_SECTION, "showtoolbarnames", st().show_names ? 1 : 0);
}

// ---- Life ----

void register_toolwindow_class()
{
    // Registered again after a shutdown forgot the classes; a second
    // registration is refused harmlessly.
    WNDCLASSA wc{};
    wc.lpfnWndProc = ToolwindowWndProc;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH));
    wc.lpszClassName = TOOLWINDOW_CLASS;
    RegisterClassA(&wc);
}

void create_toolwindow_windows()
{
    // A parent that is unset or already destroyed is replaced by the main window.
    HWND parent = st().parent && IsWindow(st().parent) ? st().parent : main_window();
    for (TOOLWINDOW_REC& tw : toolwindow_list(0)) {
        st().creating = &tw;
        // The windows start without size; layout_toolwindows gives them their places. If creation
        // fails the handle stays null, and layout and repainting pass over the strip.
        HWND hwnd = CreateWindowExA(0, TOOLWINDOW_CLASS, "", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_BORDER, 0, 0,
                                    0, 0, parent, nullptr, nullptr, nullptr);
        st().creating = nullptr;
        tw.hwnd = hwnd;
    }
}

// The records stay, so create_toolwindow_windows can build the same arrangement again.
void destroy_toolwindow_windows()
{
    for (TOOLWINDOW_REC& tw : toolwindow_list(0)) {
        if (tw.hwnd && IsWindow(tw.hwnd))
            DestroyWindow(tw.hwnd);
        tw.hwnd = nullptr;
    }
}

int create_toolwindows(HWND parent)
{
    st().parent = parent;
    register_toolwindow_class();
    // The tables come before the windows, because painting looks up toolbars and buttons in them,
    // and before toolbar_setbutton below, which ignores a command it cannot find.
    init_buttontable();
    init_toolbartable();
    read_toolwindows();
    create_toolwindow_windows();
    if (program_settings().orthomode == 1)
        toolbar_setbutton(CMD_ORTHO, 1);
    if (program_settings().attachmode == 1)
        toolbar_setbutton(CMD_ATTACH, 1);
    if (!st().menu)
        st().menu = build_toolwindow_menu();
    return 1;
}

int destroy_toolwindows()
{
    State& s = st();
    if (s.menu) {
        DestroyMenu(s.menu);
        s.menu = nullptr;
    }
    // An empty button table means nothing was created or this has run already. Writing then would
    // replace the saved arrangement with an empty one.
    if (!s.buttons.empty())  // created: the arrangement is saved
        write_toolwindows();
    // Windows go before the records, which hold the handles needed to destroy them.
    destroy_toolwindow_windows();
    free_toolwindows(0);
    free_toolwindows(1);
    s.toolbars.clear();
    s.buttons.clear();
    s.grey_mode = s.grey_ortho = s.grey_attach = s.grey_snap = s.grey_refpoint = 0;
    s.drop_index = -1;
    s.parent = nullptr;
    if (s.names_font) {
        DeleteObject(s.names_font);
        s.names_font = nullptr;
    }
    return 1;
}

// Top and bottom strips are placed first and take the full width; left and right strips then share
// the height between them. In each group the first in the list lies outermost. The out values give
// the area that remains for the rest of the window.
void layout_toolwindows(int left, int right, int top, int bottom, int& out_left, int& out_top, int& out_right,
                        int& out_bottom)
{
    const int L = left, R = right;
    // Starting a pixel outside on the left, with widths two pixels over, puts the side borders of
    // a horizontal strip outside the given area.
    int x = L - 1, y = top, r = R, b = bottom;
    auto place = [](const TOOLWINDOW_REC& tw, int px, int py, int cx, int cy) {
        if (tw.hwnd && IsWindow(tw.hwnd))
            MoveWindow(tw.hwnd, px, py, cx, cy, TRUE);
    };
    // A strip whose toolbars do not fit its length takes further lanes and
    // grows thicker by a pitch for each; the rules that keep strips inside
    // a small window use its whole thickness.
    std::vector<TOOLWINDOW_REC>& list = toolwindow_list(0);
    for (TOOLWINDOW_REC& tw : list) {
        if (tw.position != TW_TOP)
            continue;
        // The room is set before the thickness is asked for, because it decides the number of
        // lanes.
        tw.room = R - L;
        // The pitch is a pixel less than the thickness, so neighbouring strips overlap by one
        // border line.
        const int thick = toolwindow_thickness(tw), pitch = thick - 1;
        // More than 51 pixels must remain beyond the strip. With thickness 60, y 0 and b 600, 0 +
        // 59 + 51 fits: the strip lies at 0 and y becomes 59. With b 100 it does not: the strip
        // moves up to 100 - 51 - 59 = -10 and y becomes 49.
        if (y + pitch + 51 < b) {
            place(tw, L - 1, y, R - L + 2, thick);
            y += pitch;
        } else {
            place(tw, L - 1, b - 51 - pitch, R - L + 2, thick);
            y = b - 51;
        }
    }
    for (TOOLWINDOW_REC& tw : list) {
        if (tw.position != TW_BOTTOM)
            continue;
        tw.room = R - L;
        const int thick = toolwindow_thickness(tw), pitch = thick - 1;
        // The bottom strips move b upwards by the same rule; when space runs out they stay 51
        // pixels below y, so the remaining area keeps a positive height.
        if (b - pitch - 51 > y)
            b -= pitch;
        else
            b = y + 51;
        place(tw, L - 1, b, R - L + 2, thick);
    }
    for (TOOLWINDOW_REC& tw : list) {
        if (tw.position != TW_LEFT)
            continue;
        // The window is b - y + 1 high, and its two border lines leave b - y - 1 for the toolbars.
        // By now y and b are final, as the horizontal strips are done.
        tw.room = b - y - 1;
        const int thick = toolwindow_thickness(tw), pitch = thick - 1;
        if (x + pitch + 51 < R) {
            place(tw, x, y, thick, b - y + 1);
            x += pitch;
        } else {
            place(tw, R - 51 - pitch, y, thick, b - y + 1);
            x = R - 51;
        }
    }
    for (TOOLWINDOW_REC& tw : list) {
        if (tw.position != TW_RIGHT)
            continue;
        tw.room = b - y - 1;
        const int thick = toolwindow_thickness(tw), pitch = thick - 1;
        // The mirror image of the left strips, measured against x, which already includes them.
        if (r - pitch - 51 > x)
            r -= pitch;
        else
            r = x + 51;
        place(tw, r, y, thick, b - y + 1);
    }
    out_left = x;
    out_top = y;
    out_right = r;
    out_bottom = b;
}

void repaint_toolwindows()
{
    for (const TOOLWINDOW_REC& tw : toolwindow_list(0))
        if (tw.hwnd && IsWindow(tw.hwnd)) {
            InvalidateRect(tw.hwnd, nullptr, TRUE);
            // UpdateWindow paints at once instead of waiting for the message loop, so a pressed
            // button shows before a long command begins.
            UpdateWindow(tw.hwnd);
        }
}

// ---- Buttons ----

int toolbar_setbutton(int command, int state)
{
    // State 0 is raised, 1 pressed and 2 grey. It governs the look; whether a click is accepted is
    // decided by toolbar_buttonenabled. An unknown command is ignored.
    if (TOOL_BUTTON* b = find_toolbutton(command)) {
        b->state = state;
        repaint_toolwindows();
    }
    return 1;
}

int toolbar_setoptions(int kind, int ortho, int attach, int snap, int refpoint)
{
    State& s = st();
    // Kind 1 enables everything again. Any other kind greys the general commands and leaves those
    // switches usable whose argument is not 0: with 1, 0, 1, 0 ortho and snap still work, attach
    // and the reference point do not.
    if (kind == 1) {
        s.grey_mode = s.grey_ortho = s.grey_attach = s.grey_snap = s.grey_refpoint = 0;
    } else {
        s.grey_mode = 1;
        s.grey_ortho = ortho == 0;
        s.grey_attach = attach == 0;
        s.grey_snap = snap == 0;
        s.grey_refpoint = refpoint == 0;
    }
    repaint_toolwindows();
    return 1;
}

int toolbar_buttonenabled(int command)
{
    const State& s = st();
    switch (command) {
    case CMD_ORTHO:
        return s.grey_ortho ? 0 : 1;
    case CMD_ATTACH:
        return s.grey_attach ? 0 : 1;
    case CMD_SNAP:
        return s.grey_snap ? 0 : 1;
    case CMD_REFPOINT:
        // The reference point button is also disabled while its own picking is active, whatever
        // the options say.
        return s.grey_refpoint || mode_state().refpoint_active ? 0 : 1;
    default:
        return s.grey_mode ? 0 : 1;
    }
}

void toolbar_tiptext(int command, std::string& out)
{
    out.clear();
    const TOOL_BUTTON* b = find_toolbutton(command);
    if (!b)
        return;
    // As in the status prompt, undo and redo texts come from the hook. Other commands use the tip
    // number from the table, not the command number; an unknown command leaves the text empty.
    if (command == CMD_UNDO || command == CMD_REDO) {
        if (toolwindow_hooks().undo_text)
            toolwindow_hooks().undo_text(command == CMD_UNDO ? 1 : 2, out);
        return;
    }
    char buffer[80] = "";
    LoadStringA(nullptr, static_cast<UINT>(b->tip), buffer, sizeof buffer);
    out = buffer;
}

// ---- Geometry ----

int toolwindow_toolbarend(const TOOLWINDOW_REC& tw, int k)
{
    // The end is measured within the toolbar's own lane. Here k must be a valid index:
    // toolbar_length, unlike toolbar_place, does not check it.
    return toolbar_place(tw, k).offset + toolbar_length(tw, k);
}

int toolwindow_lanes(const TOOLWINDOW_REC& tw)
{
    const std::vector<ToolbarPlace> places = toolbar_places(tw);
    // Lanes only increase from one toolbar to the next, so the last toolbar is in the highest one.
    // An empty strip still counts as one lane.
    return places.empty() ? 1 : places.back().lane + 1;
}

int toolwindow_lane(const TOOLWINDOW_REC& tw, int k) { return toolbar_place(tw, k).lane; }

int toolwindow_thickness(const TOOLWINDOW_REC& tw)
{
    return TOOLWINDOW_THICKNESS + TOOLWINDOW_PITCH * (toolwindow_lanes(tw) - 1);
}

POINT toolwindow_buttonpos(const TOOLWINDOW_REC& tw, int k, int i)
{
    const ToolbarPlace place = toolbar_place(tw, k);
    // Buttons fill pair by pair across the strip. On a horizontal strip with names, button 3 of
    // the first toolbar is at 52 + 24 = 76 along and 1 + 24 = 25 across, so at (76, 25); on a
    // vertical strip it is at (25, 51).
    int along = buttons_begin(tw, place.offset) + 24 * (i / 2);
    int across = place.lane * TOOLWINDOW_PITCH + 1 + 24 * (i % 2);
    return horizontal(tw) ? POINT{along, across} : POINT{across, along};
}

int toolwindow_hittest(HWND strip, int x, int y, int& command)
{
    command = -1;
    const TOOLWINDOW_REC* tw = toolwindow_of(strip);
    if (!tw)
        return 0;
    for (std::size_t k = 0; k < tw->toolbars.size(); ++k) {
        const TOOLBAR_REC* tb = find_toolbar(tw->toolbars[k]);
        if (!tb)
            continue;
        for (std::size_t i = 0; i < tb->commands.size(); ++i) {
            POINT p = toolwindow_buttonpos(*tw, static_cast<int>(k), static_cast<int>(i));
            // Both edges count, so neighbours share a line of pixels and the earlier button wins:
            // with buttons from 52 to 76 and from 76 to 100, x = 76 belongs to the first.
            if (x >= p.x && x <= p.x + 24 && y >= p.y && y <= p.y + 24) {
                command = tb->commands[i];
                return 1;
            }
        }
    }
    return 0;
}

int toolbar_button_at(POINT screen)
{
    HWND hwnd = WindowFromPoint(screen);
    // The topmost window at the point must be a strip itself, so a button covered by another
    // window is not reported.
    if (!is_toolwindow(hwnd))
        return -1;
    ScreenToClient(hwnd, &screen);
    int command = -1;
    toolwindow_hittest(hwnd, screen.x, screen.y, command);
    return command;
}

int is_toolwindow(HWND hwnd) { return hwnd && toolwindow_of(hwnd) ? 1 : 0; }

TOOLWINDOW_REC* toolwindow_of(HWND hwnd)
{
    // Records without a window hold a null handle, so a null argument would otherwise match one of
    // them.
    if (!hwnd)
        return nullptr;
    for (TOOLWINDOW_REC& tw : toolwindow_list(0))
        if (tw.hwnd == hwnd)
            return &tw;
    return nullptr;
}

int toolwindow_dropindex(const TOOLWINDOW_REC& tw, int x, int y)
{
    const int along = horizontal(tw) ? x : y;
    // The clamp assigns points on the border or past the last lane to the nearest lane.
    const int lane = std::clamp((horizontal(tw) ? y : x) / TOOLWINDOW_PITCH, 0, toolwindow_lanes(tw) - 1);
    const std::vector<ToolbarPlace> places = toolbar_places(tw);
    // Picks the first toolbar ending at or after the point, or else the first of the next lane.
    // With File at 0 to 124 and Project at 144 to 316, a click at 130 gives Project (1), and one
    // at 320 gives -1.
    for (std::size_t k = 0; k < places.size(); ++k)
        if (places[k].lane > lane ||
            (places[k].lane == lane && places[k].offset + toolbar_length(tw, static_cast<int>(k)) >= along))
            return static_cast<int>(k);
    return -1;
}

namespace {
// The thickness a strip window has now.
int window_thickness(const TOOLWINDOW_REC& tw)
{
    RECT r{};
    if (!IsWindow(tw.hwnd) || !GetWindowRect(tw.hwnd, &r))
        return 0;
    // Borders are included, as in the sizes layout_toolwindows passes to MoveWindow, so the result
    // can be compared with toolwindow_thickness.
    return horizontal(tw) ? r.bottom - r.top : r.right - r.left;
}
}  // namespace

void toolwindow_puttoolbar(TOOLWINDOW_REC& tw, int drop_index, int toolbar)
{
    // A valid index replaces the toolbar there, which works on a full strip too; anything else
    // appends and is subject to the limit. The same toolbar may stand in several places.
    if (drop_index < 0 || drop_index >= static_cast<int>(tw.toolbars.size())) {
        if (static_cast<int>(tw.toolbars.size()) >= TOOLWINDOW_MAX_TOOLBARS) {
            show_message("Maximum number of toolbars reached.");
            return;
        }
        tw.toolbars.push_back(toolbar);
    } else {
        tw.toolbars[static_cast<std::size_t>(drop_index)] = toolbar;
    }
    // A toolbar more or longer may take the strip a lane more or less.
    if (tw.room > 0) {
        const int thickness = tw.hwnd ? window_thickness(tw) : 0;
        // A thickness of 0 means there is no window to compare. The main layout runs only when the
        // number of lanes has changed; otherwise repainting this strip is enough.
        if (thickness && thickness != toolwindow_thickness(tw) && toolwindow_hooks().layout_main)
            toolwindow_hooks().layout_main();
    }
    if (tw.hwnd) {
        InvalidateRect(tw.hwnd, nullptr, TRUE);
        UpdateWindow(tw.hwnd);
    }
}

int toolwindow_help()
{
    POINT p{};
    GetCursorPos(&p);
    for (const TOOLWINDOW_REC& tw : toolwindow_list(0)) {
        if (!tw.hwnd || !IsWindow(tw.hwnd))
            continue;
        RECT r{};
        GetWindowRect(tw.hwnd, &r);
        if (p.x < r.left || p.x > r.right || p.y < r.top || p.y > r.bottom)
            continue;
        POINT c = p;
        ScreenToClient(tw.hwnd, &c);
        int command = -1;
        // On a strip but between buttons there is no help to give, and the result is 0. Grey
        // buttons do count, so help is available for disabled commands.
        if (!toolwindow_hittest(tw.hwnd, c.x, c.y, command))
            return 0;
        if (toolwindow_hooks().command_help)
            toolwindow_hooks().command_help(command);
        return 1;
    }
    return 0;
}

LRESULT ToolwindowWndProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam)
{
    // Handled before the lookup below, since the record cannot be found by its handle until this
    // has stored it.
    if (msg == WM_CREATE) {
        if (st().creating)
            st().creating->hwnd = hwnd;
        return 0;
    }
    TOOLWINDOW_REC* tw = toolwindow_of(hwnd);
    switch (msg) {
    case WM_PAINT:
        paint_toolwindow(hwnd);
        return 0;
    case WM_COMMAND: {
        // A menu choice is dropped when a mode is running or the strip no longer has a record.
        if (mode_running() || !tw)
            return 0;
        int id = LOWORD(wparam);
        if (id == TOOLWINDOW_MENU_SETTINGS)
            toolwindows_settingsdlg(hwnd, 1);
        else if (id >= 0 && id <= 15)
            toolwindow_puttoolbar(*tw, st().drop_index, id);
        return 0;
    }
    case WM_MOUSEMOVE:
        if (tw)
            on_mousemove(hwnd, *tw, lparam);
        return 0;
    case WM_LBUTTONDOWN:
        if (tw)
            on_lbuttondown(hwnd, *tw, lparam);
        return 0;
    case WM_LBUTTONUP:
        if (tw)
            on_lbuttonup(*tw);
        return 0;
    case WM_RBUTTONDOWN:
        if (tw)
            on_rbuttondown(hwnd, *tw, lparam);
        return 0;
    case WM_MOUSELEAVE:
        if (!tw)
            return 0;
        // The leave request is used up, so the next move has to make a new one.
        tw->tracking = 0;
        // A held button keeps its prompt, because the capture still brings moves here; a running
        // mode keeps its own.
        if (!mode_running() && !tw->held) {
            set_prompt("");
            if (HWND main = main_window())
                refresh_mousemove(main);
        }
        return 0;
    default:
        return DefWindowProcA(hwnd, msg, wparam, lparam);
    }
}
