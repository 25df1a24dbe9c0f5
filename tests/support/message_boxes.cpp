/*
 * Sets how msgbox_script treats a box no test queued. Two of the functions replace the handler in
 * force; the PDF one wraps it, so it must be called after them.
 */
#include "tests/support/message_boxes.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace test {

namespace {

void fail(const msgbox_script::Box& box)
{
    ADD_FAILURE() << "unexpected message box [" << box.caption << "] " << box.text;
}

}  // namespace

void fail_unexpected_boxes() { msgbox_script::set_unexpected_handler(fail); }

void pass_missing_file_boxes(std::function<bool(const msgbox_script::Box&)> also)
{
    msgbox_script::set_unexpected_handler([also = std::move(also)](const msgbox_script::Box& box) {
        if (box.text.find("Doesn't Exist") != std::string::npos || (also && also(box)))
            return;
        fail(box);
    });
}

void pass_saved_pdf_boxes(const std::string& folder)
{
    // Taken before the new handler replaces it, so that other boxes still reach the earlier rule.
    auto before = msgbox_script::unexpected_handler();
    const std::string saved = "The printout was saved as:\n\n" + folder + "/";
    msgbox_script::set_unexpected_handler([before, saved](const msgbox_script::Box& box) {
        // The rest after the folder must be one line: text following the path sends the box on.
        if (box.text.rfind(saved, 0) == 0 && box.text.find('\n', saved.size()) == std::string::npos)
            return;
        if (before)
            before(box);
        else
            fail(box);
    });
}

}  // namespace test
