#pragma once
// The annotations as the project store sees them: the help lines and help
// points (HLPPNT.HPT, its undo copies and the snap points derived from
// them) and the drawing that erases a dimension, note or arrow. They live
// in the annotations library above this one, which installs them at start
// (helplines_install, dimens_install). Until then there are no help lines,
// nothing is written or read (writing and reading answer 1) and nothing is
// drawn.
#include "model/dimen.h"
#include "platform/win32.h"

struct ANNOTATION_STORE {
    void (*free_points)() = nullptr;
    void (*rebuild_points)() = nullptr;
    int (*exist)() = nullptr;
    void (*free_list)(HDC dc, int erase) = nullptr;
    int (*write)(int to_project, int slot) = nullptr;
    int (*read)(HWND window, int from_project, int slot) = nullptr;
    void (*remove)(int slot) = nullptr;
};
void install_annotation_store(const ANNOTATION_STORE& store);
// Draws one dimension, note or arrow record in a raster mode (16 erases).
using AnnotationDraw = void (*)(HDC dc, const DIMEN_REC& rec, int raster_mode);
void install_annotation_draw(AnnotationDraw draw);

// The snap points made anew from the help lines (after every change).
void project_helplines_refresh();
int project_helplines_exist();
// With erase 1 every help line is drawn once more in the background colour.
void project_helplines_free(HDC dc, int erase);
int project_helplines_write(int to_project, int slot);
int project_helplines_read(HWND window, int from_project, int slot);
void project_helplines_delete(int slot);
void project_draw_annotation(HDC dc, const DIMEN_REC& rec, int raster_mode);
