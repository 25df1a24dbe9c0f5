#pragma once
// Which objects the plan drawing shows in which stage: the background stage
// draws dimmed what is not being worked on, the foreground stage the rest.
// Then the drawers of the plane, hole and detail objects, the labels and
// the highlight of the current object.
#include <string>

#include "objects/objrecords.h"
#include "platform/win32.h"

// Drawing operations under which the plan view and plots draw objects, and
// the plan picture of a quote page.
inline constexpr int OBJDRAW_OP_PLAN = 7;
inline constexpr int OBJDRAW_OP_QUOTE = 13;

// 1 when the object belongs to what is being worked on: with use_current
// and a current object, the current plane with its holes and details, the
// current hole or detail itself, or any member of the current group; and
// always when the object's group is in name list 0.
int objects_in_current(int id, int kind, int use_current);

// 1 when the object is drawn in this stage (0 background, 1 foreground).
// not_root is 1 when the current section is not the root; group_flag is 1
// only for a group's coverage.
int objects_draw_filter(int id, int kind, int not_root, int stage, int operation, int group_flag);

// ---- Drawing the objects -------------------------------------------------------------

// Display-list codes of object labels (a light redraw replays them
// through draw_objectlabel).
enum OBJLABEL_CODE : int {
    OBJLABEL_GROUP = 6,           // group name alone
    OBJLABEL_GROUP_TWOLINES = 7,  // group name with a material line below
    OBJLABEL_GROUP_MATERIAL = 8,  // the group's material line
    OBJLABEL_PLANE = 9,
    OBJLABEL_HOLE = 10,
    OBJLABEL_DETAIL = 11,
};

// The per-kind drawers: sub-pass 0 draws outlines (and the group
// coverage), sub-pass 1 the labels. not_root, stage, labels, the coverage
// mode and the operation are those of draw_objects.
void draw_planeobjects(HDC dc, int subpass, int not_root, int stage, int labels, int operation);
void draw_holeobjects(HDC dc, int subpass, int not_root, int stage, int labels, int operation);
void draw_detailobjects(HDC dc, int subpass, int not_root, int stage, int labels, int operation);
// The labels of the groups (sub-pass 1 of the group drawer; its coverage
// is drawn with the estimate's coverage list).
void draw_grouplabels(HDC dc, int not_root, int stage, int labels, int operation);

// A label at its place in the box (kind OBJ_PLANE, OBJ_HOLE, OBJ_DETAIL:
// the centre; OBJ_GROUP: the middle of the top edge), recorded in the
// display list and drawn; second is the group's material line or empty.
void draw_objectlabel_at(HDC dc, const char* name, const char* second, int kind, const OBJ_BOX& box);
// One label text drawn on the screen at a world point, font and alignment
// by kind, in the selected text colour.
void draw_objectlabel(HDC dc, const char* text, int kind, double x, double y, int code);

// The label of a detail object of a material: on the screen ("%d" with
// material numbers on, " (abbr)" or "(abbr)" with abbreviations on); on
// other devices only with plot material numbers on. Empty: no label.
std::string objects_detail_label(int screen, int material, const std::string& abbreviation);
// Every detail object on a plane of the group, in its material's colour,
// with its label.
void draw_group_detailobjects(HDC dc, int group_id);

// The name of a group's coverage material ("unknown material" when the
// record cannot be read).
std::string objects_group_materialname(const GROUPOBJ_REC& group);

// The current object drawn highlighted, inverting (a second drawing
// erases it).
void highlight_currentobject(HDC dc);
