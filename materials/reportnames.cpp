/*
 * Fills, selects and reads the header name combo. Filling switches the shared current header file
 * to the default one and must put the caller's handle and count back on every way out.
 */
#include "materials/reportnames.h"

#include <array>

#include "model/hdrnames.h"
#include "model/header.h"
#include "model/winutil.h"
#include "platform/controls.h"
#include "platform/paths.h"

namespace {

// The names of the title block's own headers, never offered.
bool reserved(const char* name) { return is_title_block_header(name); }

}  // namespace

void reportheaders_fill_namecombo(HWND combo)
{
    SendMessageA(combo, CB_RESETCONTENT, 0, 0);
    SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("%COMPANYNAME"));
    SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("%FILENAME"));
    // A project's header file may be the open one: it is current again after.
    int open_handle = h_handle();
    int open_count = h_count();
    // On failure the two fixed names added above remain as the only choices.
    if (h_opn(1) < 0) {
        h_set_current(open_handle, open_count);
        return;
    }
    if (h_count() == -1)
        h_crt_defaults();
    HDR_REC rec;
    rec.index = 3;
    while (h_next_rec(rec) == 1)
        if (rec.state == HDR_LIVE && rec.name[0] && !reserved(rec.name))
            SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(rec.name));
    // h_cls takes no handle, so it runs before the saved file is made current again.
    h_cls();
    h_set_current(open_handle, open_count);
}

void reportheaders_select_name(HWND combo, const std::string& name)
{
    int count = static_cast<int>(SendMessageA(combo, CB_GETCOUNT, 0, 0));
    // Stays 0 when no entry matches, which selects "%COMPANYNAME" in a combo filled above.
    int chosen = 0;
    for (int i = 0; i < count; ++i)
        if (iequals(combo_item_text(combo, i), name)) {
            chosen = i;
            break;
        }
    SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(chosen), 0);
}

void reportheaders_get_name(HWND combo, std::string& name)
{
    int cur = static_cast<int>(SendMessageA(combo, CB_GETCURSEL, 0, 0));
    name = cur >= 0 ? combo_item_text(combo, cur) : std::string();
}
