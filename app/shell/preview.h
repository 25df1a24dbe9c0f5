#pragma once
// "VANTREL:PREVIEW", the popup beside the file chooser and the project
// search that previews what the typed or selected name stands for: the
// plan of another project (its sections' outlines and low areas, its
// objects, and the first three title-block values), a DXF drawing, a
// picture, or the first lines of a text file. Another project is read
// directly and only read: the open project, its lists and the plan view
// stay as they were.
//
// While the popup exists it owns back buffer kind 3 (HDC_FILEPREVIEW); it
// draws with its own pixel area and world window and puts the program's
// mapping back after every drawing. Its placement is kept in the settings
// "preview_x", "preview_y", "preview_width" and "preview_height".
#include <istream>
#include <string>
#include <vector>

#include "platform/win32.h"

// Registers the class at start-up and installs the chooser's hooks.
void register_preview_class();

void preview_create(HWND parent, int mode);
void preview_destroy();
// name in directory by the popup's mode: 3 "<name>.DXF", 4 the chosen
// picture extension, 5 and 6 "<name>.TXT", others "<name>.DIR" (a project).
// resized 1 is the popup's own redraw after a size change (a loaded
// picture is reused).
void preview_show(const char* directory, const char* name, int resized);
LRESULT PreviewWndProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);

// The steps of a project preview.
void preview_readheader(const std::string& project_path);
void preview_readproject(const std::string& project_path);
void preview_draw();
void preview_loadimage(HDC hdc, const std::string& path);
void preview_freeimage();
// The lines of a text preview: at most rows lines of at most columns
// characters each (a longer line is cut, not wrapped); reading stops at
// the end of the text or a byte 255.
std::vector<std::string> preview_textlines(std::istream& in, int columns, int rows);

// What the popup holds, for its tests.
struct PREVIEW_STATE_VIEW {
    HWND window = nullptr;
    int mode = 0;
    int le_project = 0;
    std::string lines[3];
    bool extents_defined = false;
    double xmin = 0, ymin = 0, xmax = 0, ymax = 0;
    bool has_image = false;
    int image_loads = 0;
};
PREVIEW_STATE_VIEW preview_state();
