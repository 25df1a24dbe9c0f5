#pragma once
// The Repeat settings as the modes ask them: whether a mode starts again
// after a completed edit. (mode number, kind) picks one of the 45 flags of
// the setting "repeat_cmds"; a mode or kind without a flag answers 0.
int get_repeatflag(int mode, int kind);
