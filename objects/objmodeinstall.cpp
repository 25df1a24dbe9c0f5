// The object modes and the object walk join the mode framework.
#include "planview/modes/modes.h"
#include "planview/hooks/viewhooks.h"
#include "objects/objentermode.h"
#include "objects/objmodes.h"
#include "objects/objmovemodes.h"
#include "objects/objpointmodes.h"
#include "objects/objpropsmode.h"
#include "objects/objwalk.h"

// Connects the object walk and the object modes to the mode framework. The walk's sub-mode
// procedure, active-state reader and flag hook are set first, then four install calls bring in the
// modes.
void install_object_modes()
{
    register_submode(SUBMODE_OBJECTWALK, objectwalk_proc);
    set_objectwalk_reader(objectwalk_active);
    view_hooks().objectwalk_setflag = [](int on) { objectwalk_setflag(on); };
    install_objectpoint_modes();
    install_moveobject_modes();
    install_objectprops_mode();
    install_enterobject_mode();
}
