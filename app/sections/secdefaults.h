#pragma once
// The Section Defaults sheet: the editor of one section-defaults record
// (INF_REC) on three pages, "Coverage", "Automatic Details" and "Clips and
// Fasteners". It edits either the record that governs the current section
// of the open project (command 5200) or the record of a project template
// file (from the project templates dialog).
#include "platform/win32.h"

// template_mode 0: the record of the current section's chain (a Dormer
// whose planes went into its parent's edits the parent's chain); on OK it
// is written into every member of the chain, each keeping its own slope and
// dormer overhangs, and PROJECT's record may be copied to every section.
// template_mode 1: the record of the template template_name() names, made
// with the factory defaults when it does not exist; OK writes the file.
// 0 when refused (no project, a Cutout or Interior section, a template
// that cannot be read), else 1.
int section_defaults_sheet(HWND parent, int template_mode);

INT_PTR Defaults1PageDlgProc(HWND page, UINT msg, WPARAM wparam, LPARAM lparam);
INT_PTR Defaults2PageDlgProc(HWND page, UINT msg, WPARAM wparam, LPARAM lparam);
INT_PTR Defaults3PageDlgProc(HWND page, UINT msg, WPARAM wparam, LPARAM lparam);
