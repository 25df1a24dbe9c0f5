#pragma once
// Texts on the output devices: labels, rotated texts, title-block texts,
// printer texts of notes, dimensions and lists, the preview images of note
// and dimension texts, and print_ltr, the one routine that writes a
// scaled, rotated and aligned label on any device.
#include <memory>
#include <string>

#include "platform/gdi/textink.h"
#include "platform/win32.h"

// A label on a plot device at a point: HPGL "DI1,0;" "SR..;" and the text
// character by character; DMPL "S34 %s_ "; a DXF TEXT at the DXF pen point
// (0.125 in high, 12 in model space). The preview writes it in the plot
// font at its current position.
void dev_labelstr(HDC hdc, const char* text, double x, double y);
// A text along (dx, dy) at the current pen point: DMPL
// "S(S%d,X%ld,Y%ld,)%s_ " (sizes 4..966 only), a rotated DXF TEXT (size /
// 170 high); nothing on the other devices.
void dev_rotstr(HDC hdc, int size, double dx, double dy, const char* text);
// HPGL text of a size (cm) along the world direction (run, rise).
void hpgl_label(double size, double run, double rise, const char* text);
// HPGL label text one character at a time, closing the gaps by each
// following character's width class.
void hpgl_labelchars(const char* text);
// How long hpgl_labelchars writes a text, in character cells (a cell is
// one and a half letter widths): from the first letter's left edge to the
// last one's right edge.
double hpgl_label_cells(const char* text);
// A title-block text at a sheet point on line `line` of its block, size in
// points, angle in degrees, face the font name.
void dev_hdrstr(HDC hdc, double x, double y, int line, const char* text, double size, double angle,
                const char* face);
// Its DXF form (0 when the layer is off) and its printer form.
int dxf_hdrstr(HDC hdc, const char* text, double x, double y, double size, double angle);
void printplot_hdrstr(HDC hdc, const char* text, double x, double y, double size, double angle, const char* face);
// A note or dimension text on the printer, written only when its box lies
// inside the plot window.
void printplot_str(int height, double angle, const char* text, double x, double y);
// Printer text in the list size of the plot size; heading 1 bold and double.
void printplot_plistr(HDC hdc, const char* text, double x, double y, int heading);
// The preview image of a note (kind 10) or dimension text on a plot device.
void echo_notedimen_str(HDC hdc, const char* text, double angle, double x, double y, int kind);
// A copy with every "_" replaced by "-" (DMPL ends a text at "_").
std::string dmpl_safetext(const char* text);

// The label record of print_ltr.
struct LTR_LABEL {
    HDC hdc = nullptr;         // where to draw; on the printer it carries the measuring font
    const char* text = nullptr;
    double width = 0.0;        // feet: the room along the text direction
    double height = 0.0;       // feet: the largest character height
    double angle = 0.0;        // degrees, counter-clockwise
    double x = 0.0;            // world anchor
    double y = 0.0;
    int fit = 0;               // non-zero: size as if the text had at least 6 characters
    int align = 0;             // anchor: row = align / 3 (top, middle, bottom), column = align % 3
    int font_kind = 0;         // printer: 0 from width and height, 1 edge-length, 2 detail point size
};
// Writes the label on the current output device; 0 for an empty text (and
// for the plot devices under the measure-only flag), else 1.
int print_ltr(LTR_LABEL label);
// Readies print_ltr's writing of the label on the screen, to come soon
// after (see dlist_ready_scaledtext): a caller of many labels readies the
// next few before it writes them. Changes nothing that is drawn or kept.
void ready_screen_label(const LTR_LABEL& label);
// The ink print_ltr writes the label with on the screen where the display
// list records it (its text scaled under the active window and settings),
// made on any thread (gdi_make_text_ink); null for an empty text.
std::shared_ptr<const gdi::TextInk> make_screen_label_ink(const LTR_LABEL& label);
