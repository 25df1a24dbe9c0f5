/*
 * Forwards project calls to function pointers installed at run time and kept in two file-level
 * variables. Each call tests its own pointer, so a partly filled store works as well.
 */
#include "model/annotation_hooks.h"

namespace {
ANNOTATION_STORE g_store;
AnnotationDraw g_draw = nullptr;
}  // namespace

// Replaces the whole table: an entry that is null in store switches off that call, even if an
// earlier store had it.
void install_annotation_store(const ANNOTATION_STORE& store) { g_store = store; }
void install_annotation_draw(AnnotationDraw draw) { g_draw = draw; }

void project_helplines_refresh()
{
    if (g_store.free_points)
        g_store.free_points();
    if (g_store.rebuild_points)
        g_store.rebuild_points();
}

int project_helplines_exist() { return g_store.exist ? g_store.exist() : 0; }

void project_helplines_free(HDC dc, int erase)
{
    if (g_store.free_list)
        g_store.free_list(dc, erase);
}

int project_helplines_write(int to_project, int slot)
{
    return g_store.write ? g_store.write(to_project, slot) : 1;
}

int project_helplines_read(HWND window, int from_project, int slot)
{
    return g_store.read ? g_store.read(window, from_project, slot) : 1;
}

void project_helplines_delete(int slot)
{
    if (g_store.remove)
        g_store.remove(slot);
}

void project_draw_annotation(HDC dc, const DIMEN_REC& rec, int raster_mode)
{
    if (g_draw)
        g_draw(dc, rec, raster_mode);
}
