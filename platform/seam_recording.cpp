/*
 * Holds one process-wide switch, off at start, handed out by reference.
 */
#include "platform/seam_recording.h"

bool& seam_recording()
{
    static bool on = false;
    return on;
}
