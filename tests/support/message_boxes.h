#pragma once
// What a test does with a message box it did not expect (msgbox_script):
// every test starts with such a box failing it; a test that starts the
// program on a fresh program directory lets through the boxes that say a
// material file "Doesn't Exist" (and is made with its defaults).
#include <functional>
#include <string>

#include "platform/msgbox.h"

namespace test {

// A box no test expected fails the test, its caption and text told.
void fail_unexpected_boxes();

// The boxes that say a file "Doesn't Exist" pass; so does a box that
// `also` takes (it returns true); any other fails the test.
void pass_missing_file_boxes(std::function<bool(const msgbox_script::Box&)> also = {});

// On top of what passes so far, the box that names a PDF the "PDF File"
// printer saved in `folder` ("The printout was saved as: ...") passes:
// for tests about the printed pages, not about that box.
void pass_saved_pdf_boxes(const std::string& folder);

}  // namespace test
