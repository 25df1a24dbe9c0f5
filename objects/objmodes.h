#pragma once
// What the interactive object modes share: the router that hands each
// message to one handler of the mode, the common start and end, the
// typed offsets (A), the Reference Point key (R), the repeat rule, the
// overview marker and the inverting rubber-band pass that draws a segment
// shared by two outlines once.
//
// A mode is written as
//   LRESULT adjustobjectpoint_proc(HWND main, UINT msg, WPARAM wparam, LPARAM lparam)
//   {
//       static constexpr OBJMODE_ROUTES routes{adjustobjectpoint_on_initmode, ...};
//       return objmode_route(routes, main, msg, wparam, lparam);
//   }
// Its start handler calls objmode_start (project check, state block,
// greyed user interface), then objmode_current_object, then sets up its
// first step; its end handler frees its state and calls objmode_finish.
// F2 starts the object walk (objwalk.h) with the mode's walk options; its
// answer reaches on_walkdone. install_object_modes registers the modes
// (objmodeinstall.cpp, one line a mode).
#include <functional>
#include <memory>
#include <new>

#include "planview/modes/outline_entry.h"
#include "geometry/plangeom.h"
#include "platform/mousepos.h"
#include "platform/win32.h"

// ---- Routing -------------------------------------------------------------------
using OBJMODE_HANDLER = LRESULT (*)(HWND main, WPARAM wparam, LPARAM lparam);
// One handler per message a mode takes; a null handler ignores its message,
// and every message not named here is ignored.
struct OBJMODE_ROUTES {
    OBJMODE_HANDLER on_initmode = nullptr;     // UM_STARTMODE
    OBJMODE_HANDLER on_mousemove = nullptr;    // WM_MOUSEMOVE
    OBJMODE_HANDLER on_keydown = nullptr;      // WM_KEYDOWN
    OBJMODE_HANDLER on_lbuttondown = nullptr;  // WM_LBUTTONDOWN
    OBJMODE_HANDLER on_rbuttondown = nullptr;  // WM_RBUTTONDOWN
    OBJMODE_HANDLER on_endmode = nullptr;      // UM_ENDMODE
    OBJMODE_HANDLER on_resetcursor = nullptr;  // UM_RESETCURSOR
    OBJMODE_HANDLER on_walkdone = nullptr;     // UM_WALKDONE
    OBJMODE_HANDLER on_redraw = nullptr;       // UM_REDRAWTEMP
};
LRESULT objmode_route(const OBJMODE_ROUTES& routes, HWND main, UINT msg, WPARAM wparam, LPARAM lparam);

// ---- Start and end -------------------------------------------------------------------
// Who a mode is: its number, the command whose tool button it presses and
// whose id its end hands mode_finish_ui, the start handler's name for
// message 501, and whether it leaves the snap marker alone (Remove Point
// and Mirror).
struct OBJMODE_INFO {
    int mode = 0;
    int command = 0;
    const char* start_handler = "";
    bool keeps_snapmarker = false;
};

// The common start before the mode's own first step. No project open:
// message 500, mode 0 current and the tool button released. No memory for
// the state block: message 501 with the start handler's name, the same
// way out. Else the snap marker is forgotten, the menu bar greyed, the
// selection bar disabled and every tool button but Ortho, Attach, Snap and
// Reference Point greyed; the new state block is returned.
bool objmode_project_check(const OBJMODE_INFO& info);
void objmode_not_started(const OBJMODE_INFO& info);
void objmode_grey_ui(const OBJMODE_INFO& info);
template <class State>
State* objmode_start(std::unique_ptr<State>& state, const OBJMODE_INFO& info)
{
    state.reset();
    if (!objmode_project_check(info))
        return nullptr;
    state.reset(new (std::nothrow) State);
    if (!state) {
        objmode_not_started(info);
        return nullptr;
    }
    objmode_grey_ui(info);
    return state.get();
}

// The current object (1 with its ID and kind). Without one the user is
// told "WARNING: No current Object." and the mode ends (end_mode); 0.
int objmode_current_object(int& id, int& kind);

// The common end, after the mode freed its lists and state block: the snap
// marker forgotten (unless the mode keeps it); when an undo checkpoint is
// due, before_checkpoint (when given), the checkpoint under
// checkpoint_command (0: the mode takes none) and a full redraw; then the
// user interface given back with the mode's command button released.
void objmode_finish(const OBJMODE_INFO& info, int checkpoint_command,
                    const std::function<void()>& before_checkpoint = {});

// The word of an object kind in the prompts: "PLANE", "CUTOUT", "DETAIL",
// "GROUP" (empty for another kind).
const char* objmode_kind_word(int kind);

// ---- Keys and the repeat rule -----------------------------------------------------------
// A: the snap marker erased and forgotten, the arrow cursor, then
// "HORIZONTAL:" and "VERTICAL:" in feet, proposed as the distances of the
// held point from the reference point. OK: 1 and out, those distances from
// the reference point on the side where the held point lies (a held point
// level with it takes the minus side). Cancel: 0.
int objmode_typed_offset(HWND main, const PNT2D& held, PNT2D& out);
// The same without the snap marker: the arrow cursor and the two values.
int objmode_ask_offset(HWND main, const PNT2D& held, PNT2D& out);
// R: the Reference Point button pressed and mode 15 started over the mode.
void objmode_refpoint_key();
// The keys no step takes (Enter, Esc, arrows), about the reference point.
void objmode_defaultkeys(HWND main, WPARAM key);
// After a completed edit: 1 when the mode's repeat flag is set (the mode
// goes back to its first step); else the mode is ended and 0.
int objmode_repeat(int mode);

// ---- Input -------------------------------------------------------------------------------
// The plan image window's marker moved to the world point of a pixel.
void objmode_overview(LPARAM lparam);
// The input point of a mouse message from the reference point (Ortho and
// x/y snapping, Attach to any point); 1 when attached.
int objmode_inputpoint(LPARAM lparam, PNT2D& p);
PNT2D objmode_refpoint();
// The coordinate read-outs of a point relative to the reference point.
void objmode_readouts(const PNT2D& p);

// ---- Temporary figures --------------------------------------------------------------------
// One inverting drawing pass on the plan view's back buffer: the segment
// list starts empty, and a segment already drawn in the pass (either way
// round) is not drawn again, so two outlines sharing an edge leave it
// shown. Drawing the same pass again erases it; new_pass begins the next
// pass on the same context (an erase, then the new figure).
class ObjRubberPass {
public:
    ObjRubberPass();
    HDC dc() const { return dc_.get(); }
    void new_pass();
    void segment(const PNT2D& a, const PNT2D& b);

private:
    RubberDC dc_;
};
// The snap marker drawn (erased) on the back buffer, then forgotten.
void objmode_snapmarker_erase();

// ---- Installing -----------------------------------------------------------------------------
// Registers the object modes and the object walk (its sub-mode procedure,
// its flag for the router and for the redraw) with the mode framework.
void install_object_modes();
