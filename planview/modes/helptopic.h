#pragma once
// HELP_TOPIC: the context-help topic of the running command, mode or
// dialog page (0 none). F1 opens it; the Reference Point mode saves and
// restores it around itself.

void set_helptopic(int topic);
void clear_helptopic();
int get_helptopic();
