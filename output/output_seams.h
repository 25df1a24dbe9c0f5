#pragma once
// Operations of other parts of the program that printing calls. Until
// their owners provide them, each stands here under its own name and does
// nothing (or answers the neutral value given); each owner replaces its
// entry by the real operation and deletes it here.
#include <functional>
#include <string>

#include "platform/win32.h"

// The title block editor's Header Properties sheet on a record (without
// its Delete button when allow_delete is 0): 1 when the user confirmed it.
// Until the sheet exists nothing is confirmed, unless a test answers.
struct HDR_REC;
int tbe_header_properties(HDR_REC& rec, int allow_delete);

namespace output_seams {
// What tbe_header_properties answers in tests (null: not confirmed).
std::function<int(HDR_REC& rec)>& header_properties_answer();
}  // namespace output_seams
