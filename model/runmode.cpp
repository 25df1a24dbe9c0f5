/*
 * Keeps two process-wide flags, one behind functions, one handed out by reference.
 */
#include "model/runmode.h"

namespace {
int g_regressionrun = 0;
}

int is_regressionrun() { return g_regressionrun; }
void set_regressionrun(int on) { g_regressionrun = on ? 1 : 0; }

int& open_secdflts_after_open()
{
    static int flag = 0;
    return flag;
}
