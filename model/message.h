#pragma once
// The message helpers through which every routine reports a failure.
// There is no log file: failures are shown at once in a task-modal box.
#include <functional>
#include <string>
#include <utility>
#include <vector>

// String-table ids of the error texts shown under the caption "Error".
enum : int {
    MSG_NO_PROJECT = 500,         // "No Project is currently open."
    MSG_OUT_OF_MEMORY = 501,      // "%s - Out of Memory."
    MSG_DIVIDE_BY_ZERO = 502,     // "%s - Divide by Zero."
    MSG_OPEN_FILE = 504,          // "%s - Couldn't Open File."
    MSG_CURRENT_SECTION_NULL = 505,
    MSG_INDEX_OUT_OF_BOUNDS = 506,
    MSG_NULL_POINTER = 507,
    MSG_NESTED_HDCS = 508,
    MSG_READING_HEADER_FILE = 509,
    MSG_PRINTER_HDC = 510,
    MSG_OPEN_PRINTER = 511,
    MSG_ACCESS_PORT = 512,
    MSG_GETCOMMSTATE = 513,
};

// Shows text under the caption "Vantrel" with OK, task-modal, no owner;
// returns the box's result.
int show_message(const char* text);
// The same, shown also while a HeldMessages lives: for what an operation
// came upon and dealt with on its way, which is no part of its own outcome
// (that it reports in its own words) and must be told all the same.
int show_message_unheld(const char* text);

// Shows string-table text id (at most 79 characters), used as a format for
// argument when argument is not null. Caption "Error" for ids 500..513,
// "Vantrel" otherwise; a missing string shows "DisplayString" under "Error".
int show_stringmsg(int id, const char* argument);

// The file a failure concerns and why (as a rule the system's reason,
// file_error_text of model/recfile.h), to follow a message that names only
// the routine: "\n\n<path>: <reason>.".
std::string file_and_reason(const std::string& path, const std::string& reason);
// show_stringmsg with file_and_reason(path, reason) after the text.
int show_stringmsg_file(int id, const char* argument, const std::string& path, const std::string& reason);

// A file that exists but could not be opened, which the routine leaves as
// it is, and the system's reason (an errno value, file_error_text of
// model/recfile.h): "ERROR(<routine>): <path> could not be opened
// (<reason>); it was left as it is."
void report_unopenable(const std::string& path, const char* routine, int error);

// While one lives, the texts of show_message and show_stringmsg are held
// instead of shown: an operation that fails in many of its parts at once
// (a save writes every store, and a full disk fails them all) reports once,
// in its own words, what was not done and why. Holds nest: the texts go to
// the innermost one.
class HeldMessages {
public:
    HeldMessages();
    ~HeldMessages();
    HeldMessages(const HeldMessages&) = delete;
    HeldMessages& operator=(const HeldMessages&) = delete;
    bool any() const { return !texts_.empty(); }
    const std::vector<std::string>& texts() const { return texts_; }
    void hold(std::string text) { texts_.push_back(std::move(text)); }

private:
    std::vector<std::string> texts_;
    HeldMessages* outer_;
};

// While one lives on a thread, the messages of that thread (show_message,
// show_stringmsg, and whatever a routine hands to defer_message) are kept
// in order instead of shown, to be shown by replay() on the program's own
// thread: work done on several threads at once reports exactly what it
// would have reported done on one, in the same order. Nothing else of the
// message helpers is touched on the thread meanwhile.
class DeferredMessages {
public:
    DeferredMessages();
    ~DeferredMessages();
    DeferredMessages(const DeferredMessages&) = delete;
    DeferredMessages& operator=(const DeferredMessages&) = delete;
    // Shows (or holds, see HeldMessages) what was kept, in order, and
    // forgets it. Called where the messages would have been shown.
    void replay();
    // What was kept, in order, taken away (to be shown elsewhere).
    std::vector<std::function<void()>> take() { return std::exchange(kept_, {}); }

private:
    friend bool defer_message(std::function<void()> show);
    std::vector<std::function<void()>> kept_;
    DeferredMessages* outer_;
};
// Keeps show (which shows a message) for the replay when a DeferredMessages
// lives on this thread: true then; false otherwise (show is not called).
bool defer_message(std::function<void()> show);

// Why an operation failed, for its one message: the system's reason of the
// last file call that failed since file_errors_since was taken (see
// file_failure_count), else the first held text (when given), else "".
std::string failure_reason(int file_errors_since, const HeldMessages* held = nullptr);
