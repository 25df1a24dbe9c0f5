#pragma once
// The tagged report of the Brevindal export: the report writer run with
// fixed options in tagged mode, its tab-separated twin
// "<project>_BREVINDAL_REPORT_TAB.TXT" in the project directory being the
// export file. The user's options are saved before and restored after.

// Writes the tagged file; 1 when it was written, 0 when the coverage could
// not be rebuilt or the report or its twin could not be created (after
// the writer's own message).
int brevindal_report();

// 0: saves the user's report options, sections choice, tab-file switch and
// panel length settings and sets the fixed ones; 1: restores them. The
// coverage list is marked for a fresh count both times, so that no cut
// list merged at one precision is read at the other.
void brevindal_options(int flag);
