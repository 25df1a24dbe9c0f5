#pragma once
// The layers a DXF export writes ("LayersDlg", opened from the plot
// settings) and the names those layers get ("ExportDXFLayerNamesDlg").
#include <string>

#include "platform/win32.h"

// Runs "LayersDlg" over owner: 13 check boxes for the "export_layers"
// flags of the drawing kinds 0..12; 1 when confirmed (the flags stored).
int open_layersdlg(HWND owner);
// Runs "ExportDXFLayerNamesDlg" over owner; 1 when confirmed.
int open_exportdxflayernamesdlg(HWND owner);

// Makes a name a valid DXF layer name: every character other than A-Z,
// a-z, 0-9, '$', '-' and '_' becomes '_'; an empty name becomes "_".
// Returns 1 when the name changed, else 0.
int fix_dxflayername(std::string& name);

INT_PTR LayersDlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR ExportDXFLayerNamesDlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
