#pragma once
// Whether the program runs the planes regression test: while it does, the
// recent-project list stays unchanged, the coverage validation at open is
// skipped and the rebuild's material warnings are not shown.
int is_regressionrun();
void set_regressionrun(int on);

// Set by opening a project that is new: the shell then opens the Section
// Defaults sheet after Open Project. Cleared before Open Project runs.
int& open_secdflts_after_open();
