/*
 * Stores one topic number; the latest set or clear wins.
 */
#include "planview/modes/helptopic.h"

namespace {
int g_topic = 0;
}

void set_helptopic(int topic) { g_topic = topic; }
void clear_helptopic() { g_topic = 0; }
int get_helptopic() { return g_topic; }
