#pragma once
// The mode procedures still to come, each a stand-in that ends at once
// (editing/mode_seams.cpp). X(procedure, mode number).
#include "platform/win32.h"

#define VANTREL_MODE_SEAMS(X)                     \
    X(cv_inspect, 10)                             \
    X(cv_moveroof, 24)                            \
    X(cv_rotateroof, 25)                          \
    X(cv_matchedge, 32)                           \
    X(cv_mirrorroof, 34)                          \
    X(cv_stretch, 41)                             \
    X(cv_measuredist, 54)                         \
    X(cv_edgetoggle, 64)                          \
    X(cv_edgeangle, 65)                           \
    X(cv_inspectelev, 66)                         \
    X(cv_offset, 67)                              \
    X(modeprocedure_scaler, 71)

namespace seam {
#define VANTREL_MODE_SEAM_DECL(name, number) LRESULT name(HWND main, UINT msg, WPARAM wparam, LPARAM lparam);
VANTREL_MODE_SEAMS(VANTREL_MODE_SEAM_DECL)
#undef VANTREL_MODE_SEAM_DECL
}  // namespace seam
