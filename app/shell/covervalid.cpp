// Coverage validation at project open and "CoverageValidationDlg".
#include "app/shell/covervalid.h"

#include <cstdio>
#include <list>
#include <string>
#include <unordered_map>

#include "materials/matfile.h"
#include "materials/metpan.h"
#include "materials/tileshingle.h"
#include "model/shellhooks.h"
#include "model/recfile.h"
#include "model/runmode.h"
#include "model/sections.h"
#include "model/secinfo.h"
#include "model/settings.h"
#include "model/strhelp.h"
#include "model/templates.h"
#include "model/winutil.h"
#include "objects/grouptemplate.h"
#include "objects/objdlgutil.h"
#include "objects/objlists.h"
#include "objects/objnames.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/paths.h"

namespace {

// The dialog has its own OK and Cancel ids. The procedure also accepts the standard IDOK and
// IDCANCEL, which Windows sends for Enter and Esc.
constexpr int ID_SECTION_COUNT = 100, ID_PROJECT_TEMPLATE = 110, ID_GROUP_COUNT = 120, ID_GROUP_TEMPLATE = 130,
              ID_OK = 200, ID_CANCEL = 300;
constexpr int GROUP_KIND = 3;
constexpr int NAME_LIMIT = 20;
// Counts a terminating zero, so at most 255 characters of a template name are kept.
constexpr int TEMPLATE_LIMIT = 256;

// Newest first.
std::list<COVERAGE_ENTRY>& coverage_list()
{
    static std::list<COVERAGE_ENTRY> list;
    return list;
}

// Holds the choice after the dialog is gone: it is filled when OK is pressed and read by
// apply_coverage_templates once the window is closed.
std::string& project_template()
{
    static std::string name;
    return name;
}
std::string& group_template()
{
    static std::string name;
    return name;
}

// The metal panels and tiles one check looks at: each file is read once,
// from start to end, at the first lookup (a project has many sections and
// groups but few materials). The first record of an id counts, as in a
// lookup by id.
class MaterialIndex {
public:
    const TILESHINGLE_REC* tile(int id)
    {
        // -1 stands for no material and is answered without reading the file.
        if (id == -1)
            return nullptr;
        if (!tiles_read_) {
            // Set before opening, so a file that cannot be opened is tried once per index and not
            // at every lookup; all its lookups then give null.
            tiles_read_ = true;
            if (open_tileshingle_file() == 1) {
                TILESHINGLE_REC rec;
                // emplace leaves an id that is already present untouched, which is what makes the
                // first record count.
                for (int ok = get_first_tileshingle_rec(rec); ok == 1; ok = get_next_tileshingle_rec(rec))
                    tiles_.emplace(rec.id, rec);
            }
            close_tileshingle_file();
        }
        auto it = tiles_.find(id);
        // The pointer stays good as long as the index lives: the map is filled once, nothing is
        // erased, and its elements do not move.
        return it == tiles_.end() ? nullptr : &it->second;
    }
    const METPAN_REC* panel(int id)
    {
        if (!panels_read_) {
            panels_read_ = true;
            opn_metpan();
            METPAN_REC rec;
            // The first record is read directly at offset 0 and the later ones follow from there.
            // A missing handle or a failed first read leaves the map empty.
            for (bool ok = metpan_file_handle() >= 0 && matfile::read_at(metpan_file_handle(), 0, rec); ok;
                 ok = get_next_metpan_rec(rec) == 1)
                panels_.emplace(rec.id, rec);
            cls_metpan();
        }
        auto it = panels_.find(id);
        return id == -1 || it == panels_.end() ? nullptr : &it->second;
    }

private:
    bool tiles_read_ = false;
    bool panels_read_ = false;
    std::unordered_map<int, TILESHINGLE_REC> tiles_;
    std::unordered_map<int, METPAN_REC> panels_;
};

// Tiles/shingles: the material must exist and have exposure and width.
bool tiles_valid(MaterialIndex& index, int material)
{
    const TILESHINGLE_REC* rec = index.tile(material);
    return rec && rec->exposure / 12.0 > 0 && rec->width / 12.0 > 0;
}

// Metal panels: a size the material offers (within 0.01 ft).
bool panels_valid(MaterialIndex& index, int material, double width, double length)
{
    // Written as !(x > 0) so that a NaN is refused along with zero and negative sizes.
    if (!(width > 0) || !(length > 0))
        return false;
    const METPAN_REC* rec = index.panel(material);
    return rec && find_panel_size(width, length, rec->size_count, rec->sizes) != -1;
}

bool section_coverage_valid(MaterialIndex& index, const INF_REC& rec)
{
    // Type 1 means tiles or shingles; every other value is checked as metal panels.
    if (rec.coverage_type == 1)
        return tiles_valid(index, rec.tile_material);
    return panels_valid(index, rec.panel_material, rec.panel_width, rec.panel_length);
}

bool group_coverage_valid(MaterialIndex& index, const GROUPTEMPLATE_REC& rec)
{
    if (rec.coverage_type == 1)
        return tiles_valid(index, rec.tileshingle_material);
    // Group sizes are stored twelve times larger than section sizes: a group width of 36 is
    // checked as 3.0, while a section's 3.0 is passed on unchanged.
    return panels_valid(index, rec.metalpanel_material, rec.metalpanel_width / 12.0, rec.metalpanel_length / 12.0);
}

// Record 0 of a project template, creating the template with defaults
// when it cannot be opened. False when neither works (after the message).
bool read_project_template(const std::string& name, INF_REC& rec)
{
    int fd = retry_open(template_path(name).c_str(), OPEN_READ);
    if (fd < 0)
        fd = crt_defaultinf(name.c_str());
    if (fd < 0)
        return false;
    unsigned char buf[INF_REC_SIZE];
    // Only a record of full size counts. The file is closed in either case, and rec is written
    // only on success.
    bool ok = get_file_rec(fd, 0, INF_REC_SIZE, INF_FILE_HEADER, buf) == INF_REC_SIZE;
    retry_close(fd);
    if (ok)
        rec = unpack_inf_rec(buf);
    return ok;
}

void coveragedlg_init(HWND dialog)
{
    center_window(dialog);
    // Opened only to make sure that the DEFAULT template exists, and closed at once. This and the
    // group default come before the lists are filled, so the lists can offer them.
    int fd = retry_open(template_path("DEFAULT").c_str(), OPEN_READ);
    if (fd < 0)
        fd = crt_defaultinf("DEFAULT");
    if (fd >= 0)
        retry_close(fd);
    objects_grouptemplate_default();
    int sections = 0, groups = 0;
    count_coveragelist(sections, groups);
    char text[32];
    std::snprintf(text, sizeof text, "Total: %d", sections);
    SetDlgItemTextA(dialog, ID_SECTION_COUNT, text);
    std::snprintf(text, sizeof text, "Total: %d", groups);
    SetDlgItemTextA(dialog, ID_GROUP_COUNT, text);
    std::string name;
    ini_get_string(INI_SECTION, "templatename", "DEFAULT", 256, name);
    fill_template_list(GetDlgItem(dialog, ID_PROJECT_TEMPLATE), 1, 1, name.c_str());
    fill_grouptemplate_list(GetDlgItem(dialog, ID_GROUP_TEMPLATE), 1, 2, "");
    SetFocus(GetDlgItem(dialog, ID_OK));
}

std::string selected_text(HWND combo)
{
    LRESULT sel = SendMessageA(combo, CB_GETCURSEL, 0, 0);
    // CB_GETCURSEL gives a negative value when nothing is selected, which becomes an empty name.
    std::string text = sel < 0 ? std::string() : combo_item_text(combo, static_cast<int>(sel));
    if (text.size() >= TEMPLATE_LIMIT)
        text.resize(TEMPLATE_LIMIT - 1);
    return text;
}

void coveragedlg_read(HWND dialog)
{
    // Has to run before EndDialog, while the combo boxes still exist.
    project_template() = selected_text(GetDlgItem(dialog, ID_PROJECT_TEMPLATE));
    group_template() = selected_text(GetDlgItem(dialog, ID_GROUP_TEMPLATE));
}

}  // namespace

void coveragelist_add(int kind, const char* name)
{
    // Keeps each kind and name once, ignoring case; the same name may still stand once as a
    // section and once as a group.
    if (coveragelist_contains(kind, name))
        return;
    std::string n = name ? name : "";
    if (n.size() > NAME_LIMIT)
        n.resize(NAME_LIMIT);
    coverage_list().push_front(COVERAGE_ENTRY{kind, n});
}

int coveragelist_contains(int kind, const char* name)
{
    // A null name is compared as an empty one.
    for (const COVERAGE_ENTRY& e : coverage_list())
        if (e.kind == kind && iequals(e.name, name ? name : ""))
            return 1;
    return 0;
}

void count_coveragelist(int& sections, int& groups)
{
    sections = groups = 0;
    for (const COVERAGE_ENTRY& e : coverage_list())
        (e.kind == 0 ? sections : groups)++;
}

void free_coveragelist() { coverage_list().clear(); }

void check_section_coverage()
{
    if (!current_section())
        return;
    // Paired with fd_pop at the end. The loop changes the current section as it goes, so it must
    // skip with continue; a return inside would miss the fd_pop.
    start_sec(1, -1);
    MaterialIndex index;
    for (const auto& node : sec_list()) {
        set_current_section(node.get());
        const SECT_REC& rec = node->rec;
        // Sections without outline points are passed over, except PROJECT, which is checked even
        // when it has none.
        if (node->points[0].empty() && !iequals(rec.name, "PROJECT"))
            continue;
        INF_REC inf;
        // A record that cannot be read in full is skipped, not reported as invalid coverage.
        if (i_get_rec(rec.info_index, inf) != INF_REC_SIZE)
            continue;
        if (!section_coverage_valid(index, inf))
            coveragelist_add(0, rec.name);
    }
    fd_pop();
}

void check_group_coverage()
{
    MaterialIndex index;
    char name[64] = {};
    int id = 0;
    // name and id carry the position of the walk: they start empty and 0, and each call moves them
    // on. The loop body must not change them.
    while (objects_nextbyname(GROUP_KIND, -1, name, id)) {
        GROUPOBJ_REC rec;
        if (objects_get_group(id, rec) != 1)
            continue;
        if (!group_coverage_valid(index, rec.coverage) && !coveragelist_contains(1, rec.name))
            coveragelist_add(1, rec.name);
    }
}

INT_PTR CoverageValidationDlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM)
{
    switch (message) {
    // FALSE tells Windows that the focus has been set already; TRUE would let it choose the
    // control and override the SetFocus on OK.
    case WM_INITDIALOG: coveragedlg_init(dialog); return FALSE;
    case WM_COMMAND:
        switch (LOWORD(wparam)) {
        case ID_OK:
        case IDOK:
            coveragedlg_read(dialog);
            EndDialog(dialog, 1);
            return TRUE;
        case ID_CANCEL:
        case IDCANCEL: EndDialog(dialog, 0); return TRUE;
        default: break;
        }
        break;
    default: break;
    }
    return FALSE;
}

int coverage_validation_dlg()
{
    INT_PTR result = 0;
    {
        // The inner block ends the guard's life before the main window is invalidated below.
        PlanWindowsGuard guard(1);
        result = DialogBoxParamA(reinterpret_cast<HINSTANCE>(1), "CoverageValidationDlg", main_window(),
                                 CoverageValidationDlgProc, 0);
    }
    if (HWND main = main_window())
        InvalidateRect(main, nullptr, TRUE);
    // Anything but 1 counts as a cancel, including the error value of DialogBoxParamA, so no
    // template is applied without an OK.
    return result == 1 ? 1 : 0;
}

void apply_coverage_templates()
{
    for (const COVERAGE_ENTRY& e : coverage_list()) {
        if (e.kind == 0) {
            INF_REC tpl;
            if (!read_project_template(project_template(), tpl))
                continue;  // no template record: the section stays as it is
            SECT_REC sec;
            if (s_find_name(e.name.c_str(), sec) != 0)
                continue;
            INF_REC own;
            if (i_get_rec(sec.info_index, own) != INF_REC_SIZE)
                continue;
            // The template replaces the whole record except these three values, which are carried
            // over from the section first. The result goes back to the section's own index.
            tpl.outline_slope = own.outline_slope;
            tpl.dormer_side_overhang = own.dormer_side_overhang;
            tpl.dormer_front_overhang = own.dormer_front_overhang;
            i_put_rec(sec.info_index, tpl);
        } else {
            char name[64] = {};
            int id = 0;
            while (objects_nextbyname(GROUP_KIND, -1, name, id)) {
                if (!iequals(name, e.name))
                    continue;
                GROUPOBJ_REC rec;
                if (objects_get_group(id, rec) == 1) {
                    // Only the coverage part is filled from the template; the rest of the group is
                    // written back as it was read.
                    objects_grouptemplate_get(1, group_template().c_str(), rec.coverage);
                    objects_put_group(id, rec);
                }
                break;
            }
        }
    }
}

int run_coverage_validation()
{
    // A regression run must not stop at a dialog, so it is turned away before anything is checked.
    if (is_regressionrun() || !project_flags().project_open)
        return 0;
    // The list is shared by the checks, the dialog's totals and the applying step, so it is
    // emptied at both ends and filled before the dialog opens. The result is 1 only after OK.
    free_coveragelist();
    check_section_coverage();
    check_group_coverage();
    int sections = 0, groups = 0;
    count_coveragelist(sections, groups);
    int result = 0;
    if (sections + groups > 0 && coverage_validation_dlg() == 1) {
        apply_coverage_templates();
        result = 1;
    }
    free_coveragelist();
    return result;
}

void install_coverage_validation() { install_validate_coverage(run_coverage_validation); }
