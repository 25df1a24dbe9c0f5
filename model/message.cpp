/*
 * Routes each message to one of three places: a per-thread queue, a holder that collects texts, or
 * a message box. The queue is tested first, then the holder, and the box comes last. Queued
 * messages are closures that call the same show function again, so at replay they pass through
 * this routing anew. Both kinds of collector form a chain through outer_, with the innermost at
 * its head, and must therefore be destroyed in the reverse order of their creation.
 */
#include "model/message.h"

#include <cstdio>

#include "model/recfile.h"
#include "platform/msgbox.h"
#include "platform/resource.h"

namespace {
// One pointer for the whole program, unlike t_deferred, which each thread has for itself.
HeldMessages* g_held = nullptr;
thread_local DeferredMessages* t_deferred = nullptr;
}  // namespace

DeferredMessages::DeferredMessages() : outer_(t_deferred) { t_deferred = this; }

DeferredMessages::~DeferredMessages() { t_deferred = outer_; }

void DeferredMessages::replay()
{
    std::vector<std::function<void()>> shows;
    // The list is emptied before anything is shown. If a collector still lives on this thread, the
    // calls below queue their messages again, and that must not change the vector being walked.
    shows.swap(kept_);
    for (const auto& show : shows)
        show();
}

bool defer_message(std::function<void()> show)
{
    if (!t_deferred)
        return false;
    t_deferred->kept_.push_back(std::move(show));
    return true;
}

HeldMessages::HeldMessages() : outer_(g_held) { g_held = this; }

// Texts still held are dropped with the object, so whoever made it must read them before this.
HeldMessages::~HeldMessages() { g_held = outer_; }

std::string failure_reason(int file_errors_since, const HeldMessages* held)
{
    // A recorded file error wins over held texts, since it names the cause; the first held text is
    // only the fallback.
    if (int error = first_file_error_since(file_errors_since))
        return file_error_text(error);
    return held && held->any() ? held->texts().front() : std::string();
}

int show_message(const char* text)
{
    // Tested before g_held, so that a worker thread queues its message without touching the shared
    // holder. The text is copied because the caller's pointer may be gone by the replay.
    if (t_deferred) {
        std::string kept = text ? text : "";
        defer_message([kept] { show_message(kept.c_str()); });
        return IDOK;
    }
    if (g_held) {
        g_held->hold(text ? text : "");
        return IDOK;
    }
    return MessageBoxA(nullptr, text ? text : "", "Vantrel", MB_OK | MB_TASKMODAL);
}

int show_message_unheld(const char* text)
{
    HeldMessages* const held = g_held;
    // Clearing the head hides the whole chain of holders, not just the innermost. It is put back
    // once the box has closed.
    g_held = nullptr;
    const int r = show_message(text);
    g_held = held;
    return r;
}

namespace {

// Shows a text under caption, or holds it while a HeldMessages lives.
int show_text(const std::string& text, const char* caption)
{
    if (g_held) {
        g_held->hold(text);
        return IDOK;
    }
    return MessageBoxA(nullptr, text.c_str(), caption, MB_OK | MB_TASKMODAL);
}

// The string-table text of id filled with argument (as it stands without
// one), and its caption; false when the id has no text.
bool stringmsg_text(int id, const char* argument, std::string& text, const char*& caption)
{
    // LoadStringA cuts a longer text to 79 characters and ends it with a null.
    char format[80];
    if (LoadStringA(nullptr, static_cast<UINT>(id), format, sizeof format) == 0)
        return false;
    caption = (id >= 500 && id <= 513) ? "Error" : "Vantrel";
    text.clear();
    if (!argument) {
        text = format;
        return true;
    }
    // The string-table text is the format; only its %s take the argument,
    // and any other conversion is shown as it stands.
    bool used = false;
    // The format is expanded by hand, so a stray conversion in a string cannot make a printf read
    // arguments that were not passed. "%s - Out of Memory." with "openproj" gives "openproj - Out
    // of Memory."; a second %s stays as written.
    for (const char* p = format; *p; ++p) {
        if (p[0] == '%' && p[1] == 's' && !used) {
            text += argument;
            used = true;
            ++p;
        } else if (p[0] == '%' && p[1] == '%') {
            text += '%';
            ++p;
        } else {
            text += *p;
        }
    }
    return true;
}

}  // namespace

int show_stringmsg(int id, const char* argument)
{
    if (t_deferred) {
        // A null argument and an empty one give different texts, and a std::string cannot hold
        // null, so the flag carries the difference to the replay.
        const bool given = argument != nullptr;
        std::string kept = given ? argument : "";
        defer_message([id, given, kept] { show_stringmsg(id, given ? kept.c_str() : nullptr); });
        return IDOK;
    }
    std::string text;
    const char* caption = "Error";
    if (!stringmsg_text(id, argument, text, caption))
        return MessageBoxA(nullptr, "DisplayString", "Error", MB_OK | MB_TASKMODAL);
    return show_text(text, caption);
}

std::string file_and_reason(const std::string& path, const std::string& reason)
{
    return "\n\n" + path + ": " + reason + ".";
}

int show_stringmsg_file(int id, const char* argument, const std::string& path, const std::string& reason)
{
    if (t_deferred) {
        const bool given = argument != nullptr;
        std::string kept = given ? argument : "";
        defer_message([id, given, kept, path, reason] {
            show_stringmsg_file(id, given ? kept.c_str() : nullptr, path, reason);
        });
        return IDOK;
    }
    std::string text;
    const char* caption = "Error";
    if (!stringmsg_text(id, argument, text, caption))
        return MessageBoxA(nullptr, "DisplayString", "Error", MB_OK | MB_TASKMODAL);
    return show_text(text + file_and_reason(path, reason), caption);
}

void report_unopenable(const std::string& path, const char* routine, int error)
{
    std::string text = std::string("ERROR(") + routine + "): " + path + " could not be opened (" +
                       file_error_text(error) + "); it was left as it is.";
    // Goes through show_message, so this report is queued or held like the others.
    show_message(text.c_str());
}
