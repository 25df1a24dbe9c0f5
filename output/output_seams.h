#pragma once
// Operations of other parts of the program that printing calls. Until
// their owners provide them, each stands here under its own name and does
// nothing (or answers the neutral value given); each owner replaces its
// entry by the real operation and deletes it here.
#include <functional>
#include <string>

#include "platform/win32.h"

// The prompt line (the interaction framework): shows the text, at most 100
// characters; an empty text clears it. Until then the last text is kept
// (output_seams::prompt).
void set_prompt(const char* text);

// The image library: reads any picture it recognises into a bitmap for
// the DC; 1 with the bitmap (the caller deletes it), 0 when it cannot.
// Until then every picture fails to read, unless a test answers.
int image_read(const char* path, HDC dc, HBITMAP* bitmap);

namespace output_seams {
// The last text set_prompt showed.
std::string& prompt();
// What image_read answers in tests (null: it cannot read).
std::function<HBITMAP(const char* path, HDC dc)>& image_answer();
}  // namespace output_seams
