// "TitleDlg": the project's scale, template, name, address, architect,
// comments and working time; also shown when a new project is made.
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "model/dirs.h"
#include "model/header.h"
#include "model/message.h"
#include "model/recfile.h"
#include "model/numtext.h"
#include "model/savefile.h"
#include "model/savetx.h"
#include "model/project.h"
#include "model/dxfproject_hooks.h"
#include "model/planimage_hooks.h"
#include "model/shellhooks.h"
#include "model/secinfo.h"
#include "model/sections.h"
#include "model/settings.h"
#include "model/storehooks.h"
#include "model/templates.h"
#include "model/units.h"
#include "model/winutil.h"
#include "platform/dialog.h"

namespace {

// The name, address and architect fields are 101, 102 and 103.
constexpr int ID_SCALE = 100, ID_NAME = 101, ID_TPLLABEL = 106,
              ID_TEMPLATE = 107, ID_COMMENTS = 110, ID_TIME = 200, ID_UNIT = 900;
constexpr int HEADER_FIELD = 29;

std::string comments_path() { return project_dir_path() + "/COMMENTS.TXT"; }

std::string read_comments()
{
    std::ifstream in(comments_path(), std::ios::binary);
    std::string text, line;
    while (in && std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.size() > 99)
            line.resize(99);
        text += line + "\r\n";
    }
    if (text.size() >= 2)
        text.resize(text.size() - 2);
    return text;
}

// Writes COMMENTS.TXT anew whole; false when it was left as it was.
bool write_comments(const std::string& text)
{
    std::string out;
    std::istringstream in(text);
    std::string line;
    bool first = true;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.size() > 100)
            line.resize(100);
        if (!first)
            out += '\n';
        out += line;
        first = false;
    }
    return save_whole_file(comments_path(), std::move(out));
}

void init_titledlg(HWND dialog, int is_new)
{
    SetWindowLongPtrA(dialog, DWLP_USER, is_new);
    center_window(dialog);
    double scale = project_scale();
    if (is_new) {
        EnableWindow(GetDlgItem(dialog, IDCANCEL), FALSE);
        scale = program_settings().default_scale;
        // The list always offers DEFAULT, also on a fresh install.
        ensure_default_template();
        fill_template_list(GetDlgItem(dialog, ID_TEMPLATE), 1, 1, program_settings().templatename.c_str());
    } else {
        ShowWindow(GetDlgItem(dialog, ID_TPLLABEL), SW_HIDE);
        ShowWindow(GetDlgItem(dialog, ID_TEMPLATE), SW_HIDE);
    }
    HWND scale_edit = GetDlgItem(dialog, ID_SCALE);
    SetWindowTextA(scale_edit, format_number(to_display_units(scale, 1), 8, 6).c_str());
    SendMessageA(scale_edit, EM_LIMITTEXT, 8, 0);
    SendMessageA(scale_edit, EM_SETSEL, 0, -1);
    SetFocus(scale_edit);
    SetDlgItemTextA(dialog, ID_UNIT, get_unit_label(1));
    for (int i = 0; i < 3; ++i) {
        char value[256] = {};
        {
            HeldMessages held;  // an unreadable file is reported when the values are saved
            h_get_value(4 + i, value);
        }
        SetDlgItemTextA(dialog, ID_NAME + i, value);
        SendDlgItemMessageA(dialog, ID_NAME + i, EM_LIMITTEXT, HEADER_FIELD, 0);
    }
    SetDlgItemTextA(dialog, ID_COMMENTS, read_comments().c_str());
    int minutes = is_new ? 0 : get_project_minutes();
    std::string time = std::to_string(minutes) + (minutes == 1 ? " minute" : " minutes");
    SetDlgItemTextA(dialog, ID_TIME, time.c_str());
}

// Saves what the dialog shows. The header values and the comments are
// written first: when they cannot be, one message says so, and the dialog
// of an open project stays open with the user's text and changes nothing
// (a new project's dialog, which cannot be cancelled, takes the rest and
// closes). True when the dialog may close.
bool save_titledlg(HWND dialog, int is_new)
{
    double scale = std::fabs(from_display_units(parse_scale_ratio(dlg_item_text(dialog, ID_SCALE).substr(0, 8)), 1));
    if (scale == 0) {
        show_stringmsg(604, "Scale");
        scale = 0.125;
    }
    std::vector<std::string> values;
    for (int i = 0; i < 3; ++i)
        values.push_back(dlg_item_text(dialog, ID_NAME + i).substr(0, HEADER_FIELD));
    // Both files, or neither.
    const std::string dir = project_dir_path();
    const FilesSaved result = save_files_together(dir, [&] {
        return h_put_values(4, values) == 1 && write_comments(dlg_item_text(dialog, ID_COMMENTS));
    });
    if (!result.saved) {
        const std::string files = "MULT.HDR and COMMENTS.TXT in " + dir;
        std::string text = result.pending ? "The project's title could not be saved completely (" + result.reason +
                                                "): " + files + " are completed when the project is next opened."
                                          : "The project's title could not be saved (" + result.reason + "): " +
                                                files + " were left as they were.";
        if (!is_new)
            text += " The dialog stays open.";
        show_message(text.c_str());
        if (!is_new)
            return false;
    }
    if (is_new) {
        int sel = static_cast<int>(SendDlgItemMessageA(dialog, ID_TEMPLATE, CB_GETCURSEL, 0, 0));
        if (sel >= 0) {
            char buf[256] = {};
            SendDlgItemMessageA(dialog, ID_TEMPLATE, CB_GETLBTEXT, static_cast<WPARAM>(sel), reinterpret_cast<LPARAM>(buf));
            template_name() = buf;
        }
        set_project_scale(scale);
    } else if (scale != project_scale()) {
        // The scale is the open project's: saved with it, never behind its back.
        set_project_scale(scale);
        project_set_dpsqr();
        project_changed();
    }
    return true;
}

INT_PTR TitleDlgProc(HWND dialog, UINT msg, WPARAM wparam, LPARAM lparam)
{
    int is_new = static_cast<int>(GetWindowLongPtrA(dialog, DWLP_USER));
    switch (msg) {
    case WM_INITDIALOG: init_titledlg(dialog, static_cast<int>(lparam)); return FALSE;
    case WM_COMMAND:
        if (LOWORD(wparam) == IDOK) {
            if (save_titledlg(dialog, is_new))
                EndDialog(dialog, 1);
            return TRUE;
        }
        if (LOWORD(wparam) == IDCANCEL) {
            if (!is_new)
                EndDialog(dialog, 0);
            return TRUE;
        }
        return FALSE;
    default: return FALSE;
    }
}

}  // namespace

int run_titledlg(int is_new)
{
    if (!project_flags().project_open && !is_new) {
        show_stringmsg(500, nullptr);
        return 0;
    }
    {
        // The header values, made from the defaults when the project has
        // none yet. What fails here fails again when the dialog's values
        // are saved, which says so once.
        HeldMessages held;
        if (h_opn(0) >= 0) {
            if (h_count() == -1)
                h_copy_defaults();
            h_cls();
        }
    }
    worldmap_enable(0);
    enable_planwindow(0);
    double old_scale = project_scale();
    INT_PTR r = DialogBoxParamA(reinterpret_cast<HINSTANCE>(1), "TitleDlg", main_window(), TitleDlgProc, is_new);
    enable_planwindow(1);
    worldmap_enable(1);
    if (!is_new && project_scale() != old_scale) {
        project_rescale_dxf(main_window(), old_scale);
        project_rescale_planimage(old_scale);
    }
    return r == 1 ? 1 : 0;
}
