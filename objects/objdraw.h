#pragma once
// Which objects the plan drawing shows in which stage: the background stage
// draws dimmed what is not being worked on, the foreground stage the rest.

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
