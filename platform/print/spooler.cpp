// The spooler: the printers (CUPS destinations and "PDF File"), their
// records, device modes and drivers, and delivering finished documents.
#include "platform/print/spooler.h"

#include <cups/cups.h>
#include <fcntl.h>
#include <pwd.h>
#include <stdio.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <optional>

#include "platform/kernel.h"
#include "platform/print/lazy_cups.h"
#include "platform/winspool.h"

namespace print {
namespace {

// An empty optional means the real printers are used. A set one, even with an empty printer list,
// replaces CUPS and "PDF File" in list_printers and find_printer.
std::optional<FAKE_PRINTERS>& fakes()
{
    static std::optional<FAKE_PRINTERS> f;
    return f;
}

// Holds the callback that set_print_notice stores and notify calls. It is built on first use, so
// it exists whichever of the two runs first.
PrintNotice& notice_slot()
{
    static PrintNotice n;
    return n;
}

bool same_text(const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) == 0; }

// One connection to the CUPS server in force, giving up rather than
// waiting: a few seconds to connect, ten for an answer.
class Connection {
public:
    // Leaves http_ null when the CUPS library is not available or the connection fails, so callers
    // must test get() before using it. The connect limit is in milliseconds, the answer limit in
    // seconds.
    Connection()
    {
        if (!lazylib::available(lazylib::CUPS))
            return;
        http_ = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, 3000, nullptr);
        // Returning 0 from the callback tells CUPS to give up once the ten seconds have passed; a
        // non-zero result would make it go on waiting.
        if (http_)
            httpSetTimeout(http_, 10.0, [](http_t*, void*) { return 0; }, nullptr);
    }
    ~Connection()
    {
        if (http_)
            httpClose(http_);
    }
    // The object owns the connection, and a copy would close the same one twice.
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    http_t* get() const { return http_; }

private:
    http_t* http_ = nullptr;
};

// An absent option reads as an empty string, so callers can test for empty and need not handle
// null.
std::string option(const cups_dest_t& dest, const char* name)
{
    const char* v = cupsGetOption(name, dest.num_options, dest.options);
    return v ? v : "";
}

// An empty or malformed URI gives an empty host, which cups_printers treats as no server named.
// Status values below HTTP_URI_STATUS_OK are the parse errors.
std::string uri_host(const std::string& uri)
{
    char scheme[32], user[256], host[256], resource[1024];
    int port = 0;
    if (uri.empty() || httpSeparateURI(HTTP_URI_CODING_ALL, uri.c_str(), scheme, sizeof scheme, user, sizeof user,
                                       host, sizeof host, &port, resource, sizeof resource) < HTTP_URI_STATUS_OK)
        return "";
    return host;
}

// A name starting with '/' is the path of a domain socket, which can only be on this machine.
bool local_host(const std::string& host)
{
    return host.empty() || host[0] == '/' || same_text(host, "localhost") || host == "127.0.0.1" || host == "::1";
}

// The server's printers as CUPS lists them (instances left out: one
// printer, one entry).
std::vector<Printer> cups_printers()
{
    std::vector<Printer> out;
    Connection c;
    // An unreachable server looks the same as one without printers: the list is empty and no error
    // is reported.
    if (!c.get())
        return out;
    cups_dest_t* dests = nullptr;
    int n = cupsGetDests2(c.get(), &dests);
    std::string server_host = cupsServer();
    // Cuts a port off the server name, so "printhost:631" becomes "printhost". A socket path is
    // left whole, as a colon in it would not introduce a port.
    if (auto colon = server_host.rfind(':'); colon != std::string::npos && server_host[0] != '/')
        server_host.erase(colon);
    for (int i = 0; i < n; ++i) {
        const cups_dest_t& d = dests[i];
        if (d.instance)
            continue;
        Printer p;
        p.name = d.name;
        p.port = option(d, "device-uri");
        p.driver = option(d, "printer-make-and-model");
        p.comment = option(d, "printer-info");
        p.location = option(d, "printer-location");
        p.is_default = d.is_default != 0;
        // A missing printer-type becomes atoi("") = 0, which has no remote bit, so such a printer
        // counts as one of the server's own.
        int type = std::atoi(option(d, "printer-type").c_str());
        if (type & CUPS_PRINTER_REMOTE)
            p.server = uri_host(option(d, "printer-uri-supported"));
        // A printer without a remote host of its own still belongs to another machine when the
        // CUPS server itself is elsewhere. With a local server the field stays empty, which
        // EnumPrintersA reports as a local printer.
        if (p.server.empty() && !local_host(server_host))
            p.server = server_host;
        if (p.port.empty())
            p.port = option(d, "printer-uri-supported");
        out.push_back(std::move(p));
    }
    // The strings in dests belong to CUPS and go away here; the Printer records hold their own
    // copies.
    cupsFreeDests(n, dests);
    return out;
}

}  // namespace

// is_default stays false: this printer is the fallback that default_printer_name and
// default_printer_device use when no entry is marked as default.
Printer pdf_file_printer()
{
    Printer p;
    p.name = PDF_FILE_PRINTER;
    p.port = documents_folder();
    p.driver = "PDF";
    p.comment = "Saves each document as a PDF file";
    p.to_file = true;
    return p;
}

namespace {

// A paper name as libpaper writes it ("a4", "letter"), in hundredths of a
// millimetre.
std::optional<std::pair<int, int>> paper_size(std::string name)
{
    if (name.empty())
        return std::nullopt;
    // Tries the self-describing form first, such as "iso_a4_210x297mm". The table's sizes are
    // already in hundredths of a millimetre, the unit of Sheet, so they need no conversion.
    if (pwg_media_t* m = pwgMediaForPWG(name.c_str()))
        return std::pair<int, int>{m->width, m->length};
    // PPD names start with a capital, so "a4" is looked up as "A4" and "letter" as "Letter". The
    // cast keeps toupper defined for bytes above 127.
    name[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
    if (pwg_media_t* m = pwgMediaForPPD(name.c_str()))
        return std::pair<int, int>{m->width, m->length};
    return std::nullopt;
}

// The system's paper as libpaper finds it: PAPERSIZE, else the file
// PAPERCONF or /etc/papersize.
std::optional<std::pair<int, int>> system_paper()
{
    // A non-empty PAPERSIZE settles the matter: if its name is unknown the result is nothing, and
    // the file is not consulted.
    if (const char* env = std::getenv("PAPERSIZE"); env && *env)
        return paper_size(env);
    const char* conf = std::getenv("PAPERCONF");
    std::ifstream in(conf && *conf ? conf : "/etc/papersize");
    std::string word;
    // The first word outside a '#' comment decides, known or not. For a comment, the rest of the
    // line is read into word and dropped.
    while (in >> word) {
        if (word[0] == '#') {
            std::getline(in, word);
            continue;
        }
        return paper_size(word);
    }
    return std::nullopt;
}

// What the CUPS server says of a printer's default media, margins and
// resolution.
void cups_sheet(const Printer& printer, Sheet& sheet)
{
    Connection c;
    if (!c.get())
        return;
    char uri[1024];
    // The URI merely names the printer for the server; the request travels over the connection in
    // c, whatever host that leads to. Assembling it this way also percent-encodes characters such
    // as spaces in the printer's name.
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(), "/printers/%s",
                     printer.name.c_str());
    ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    static const char* const wanted[] = {"media-default", "media-col-default", "printer-resolution-default"};
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 3, nullptr, wanted);
    // cupsDoRequest frees the request even when it fails, so just the response is left to release.
    ipp_t* response = cupsDoRequest(c.get(), request, "/");
    if (!response)
        return;
    // The plain media name comes first so that the dimensions in media-col-default, read next, win
    // when both are present. An unknown media name changes nothing.
    if (ipp_attribute_t* a = ippFindAttribute(response, "media-default", IPP_TAG_ZERO)) {
        if (const char* name = ippGetString(a, 0, nullptr))
            if (pwg_media_t* m = pwgMediaForPWG(name)) {
                sheet.width = m->width;
                sheet.length = m->length;
            }
    }
    if (ipp_attribute_t* a = ippFindAttribute(response, "media-col-default", IPP_TAG_BEGIN_COLLECTION)) {
        ipp_t* col = ippGetCollection(a, 0);
        // Asks for a plain integer, so an attribute that is missing or has another type, such as a
        // range, leaves the field as it was.
        auto integer = [&](ipp_t* in, const char* name, int& out) {
            if (ipp_attribute_t* v = ippFindAttribute(in, name, IPP_TAG_INTEGER))
                out = ippGetInteger(v, 0);
        };
        if (ipp_attribute_t* size = ippFindAttribute(col, "media-size", IPP_TAG_BEGIN_COLLECTION)) {
            ipp_t* s = ippGetCollection(size, 0);
            integer(s, "x-dimension", sheet.width);
            integer(s, "y-dimension", sheet.length);
        }
        integer(col, "media-left-margin", sheet.left);
        integer(col, "media-right-margin", sheet.right);
        integer(col, "media-top-margin", sheet.top);
        integer(col, "media-bottom-margin", sheet.bottom);
    }
    if (ipp_attribute_t* a = ippFindAttribute(response, "printer-resolution-default", IPP_TAG_RESOLUTION)) {
        int y = 0;
        ipp_res_t units = IPP_RES_PER_INCH;
        int x = ippGetResolution(a, 0, &y, &units);
        // Converts dots per centimetre to dots per inch in whole numbers: 118 becomes 118 * 254 /
        // 100 = 299, the fraction being cut.
        if (units == IPP_RES_PER_CM) {
            x = x * 254 / 100;
            y = y * 254 / 100;
        }
        // Both values must be between 1 and 2400 or the pair is ignored and the previous
        // resolution stays. The bound also lets printer_devmode store them in a short.
        if (x > 0 && y > 0 && x <= 2400 && y <= 2400) {
            sheet.dpi_x = x;
            sheet.dpi_y = y;
        }
    }
    ippDelete(response);
}

// Tries HOME, then the user's entry in the password database, then /tmp, so the result is never
// empty when HOME or the entry's folder is not.
std::string home_folder()
{
    if (const char* h = std::getenv("HOME"); h && *h)
        return h;
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir)
        return pw->pw_dir;
    return "/tmp";
}

// stat follows symbolic links, so a link to a folder counts as one.
bool is_folder(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Moves `from` to `to` unless `to` exists; errno EEXIST when it does.
bool move_no_replace(const std::string& from, const std::string& to)
{
    // The kernel checks and renames in one step, so a file that appears after free_pdf_name looked
    // is not overwritten. Errors other than the two for an unsupported flag go back to save_pdf
    // through errno, notably EEXIST and EXDEV.
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system without the flag: a link never replaces either.
    if (link(from.c_str(), to.c_str()) != 0)
        return false;
    // By now both names refer to the same file, so removing the old one completes the move.
    unlink(from.c_str());
    return true;
}

// Copies from the start of `from` to the descriptor, which stays open for the caller to close.
// Success includes the fsync, so save_pdf does not give the final name to data still waiting to
// reach the disk.
bool copy_file(const std::string& from, int to_fd)
{
    int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    char buffer[65536];
    bool ok = true;
    for (;;) {
        ssize_t n = read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        // Zero is the end of the file and a success; a negative count is a read error.
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        // write may take fewer bytes than asked, so the loop goes on from where it stopped until
        // the whole block is out.
        for (ssize_t done = 0; done < n;) {
            ssize_t w = write(to_fd, buffer + done, static_cast<std::size_t>(n - done));
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0) {
                ok = false;
                break;
            }
            done += w;
        }
        if (!ok)
            break;
    }
    close(in);
    return ok && fsync(to_fd) == 0;
}

// Picks a free name and moves the file there, retrying when the name is taken in between. For the
// title "Report", if "Report.pdf" appears just before the move, the next round finds "Report
// (2).pdf". The attempts are bounded so that a folder that keeps refusing names cannot hold the
// loop forever.
bool save_pdf(const std::string& pdf, const std::string& title, std::string& where, std::string& file,
              std::string& error)
{
    std::string folder = documents_folder();
    // A copy next to its final place first when the temporary file lies on
    // another file system, so that the final step is a rename.
    std::string source = pdf;
    std::string staged;
    for (int attempt = 0; attempt < 1000; ++attempt) {
        std::string target = free_pdf_name(folder, title);
        if (move_no_replace(source, target)) {
            where = "Saved " + target.substr(folder.size() + 1) + " in " + folder;
            file = target;
            return true;
        }
        if (errno == EEXIST)
            continue;  // taken meanwhile: the next number
        // The rename cannot cross file systems, so the PDF is copied once into the target folder
        // and later rounds move that copy. The test on staged keeps a second EXDEV from starting
        // another copy.
        if (errno == EXDEV && staged.empty()) {
            std::string pattern = folder + "/.vantrel-print-XXXXXX";
            // mkostemp writes the chosen name over the X characters, so it needs a writable,
            // zero-terminated buffer.
            std::vector<char> name(pattern.begin(), pattern.end());
            name.push_back('\0');
            int fd = mkostemp(name.data(), O_CLOEXEC);
            if (fd < 0)
                break;
            staged = name.data();
            bool copied = copy_file(pdf, fd);
            close(fd);
            if (!copied) {
                // unlink can change errno, so the copy's error is put aside for the message below.
                // EIO stands in when no error was recorded.
                int saved = errno;
                unlink(staged.c_str());
                errno = saved ? saved : EIO;
                break;
            }
            source = staged;
            continue;
        }
        break;
    }
    error = std::string("cannot write into ") + folder + ": " + std::strerror(errno);
    if (!staged.empty())
        unlink(staged.c_str());
    return false;
}

}  // namespace

// With test printers set, the first becomes the default and all write to files. Otherwise "PDF
// File" is appended last, so the list has an entry even when CUPS cannot be reached.
bool list_printers(std::vector<Printer>& out)
{
    out.clear();
    if (auto& f = fakes()) {
        if (f->fail_enumeration)
            return false;
        for (const FAKE_PRINTER& fp : f->printers) {
            Printer p;
            p.name = fp.name;
            p.server = fp.server;
            p.port = fp.port;
            p.driver = fp.driver;
            p.comment = fp.comment;
            p.location = fp.location;
            p.to_file = true;
            p.is_default = out.empty();
            out.push_back(std::move(p));
        }
        return true;
    }
    out = cups_printers();
    out.push_back(pdf_file_printer());
    return true;
}

std::optional<Printer> find_printer(const std::string& name)
{
    if (name.empty())
        return std::nullopt;
    std::vector<Printer> all;
    // This shortcut also means that a CUPS printer of the same name is not returned here. It is
    // skipped with test printers, whose list need not contain "PDF File".
    if (!fakes() && same_text(name, PDF_FILE_PRINTER))
        return pdf_file_printer();  // no need to ask CUPS
    list_printers(all);
    for (Printer& p : all)
        if (same_text(p.name, name))
            return std::move(p);
    return std::nullopt;
}

std::string default_printer_name()
{
    std::vector<Printer> all;
    // The result can be ignored: on failure the list is empty and the fallback name below is
    // returned.
    list_printers(all);
    for (const Printer& p : all)
        if (p.is_default)
            return p.name;
    return PDF_FILE_PRINTER;
}

// Layers three sources, later ones winning: the built-in Letter at 300 dpi, the system's paper
// size, then the CUPS printer's own defaults. File printers stop after the second.
Sheet default_sheet(const Printer& printer)
{
    Sheet sheet;
    if (auto paper = system_paper()) {
        sheet.width = paper->first;
        sheet.length = paper->second;
    }
    if (!printer.to_file)
        cups_sheet(printer, sheet);
    return sheet;
}

// "Model 4.5/PS" becomes "Model 4_5_PS". Commas go too because default_printer_device joins its
// three parts with them.
std::string driver_file_name(const std::string& driver)
{
    std::string out = driver;
    for (char& c : out)
        if (c == '/' || c == '\\' || c == '.' || c == ',')
            c = '_';
    return out;
}

bool deliver(const Printer& printer, const std::string& pdf, const std::string& title, int copies,
             std::string& where, std::string& file, std::string& error)
{
    file.clear();
    // copies is not used for a file printer: one document gives one file.
    if (printer.to_file)
        return save_pdf(pdf, title, where, file, error);
    Connection c;
    if (!c.get()) {
        error = "the print service cannot be reached";
        return false;
    }
    cups_option_t* options = nullptr;
    int n = 0;
    // cupsAddOption returns the new count and may move the array, so n and options must be carried
    // from call to call. A count of one or less is left to the printer's default.
    if (copies > 1)
        n = cupsAddOption("copies", std::to_string(copies).c_str(), n, &options);
    n = cupsAddOption("document-format", "application/pdf", n, &options);
    int job = cupsPrintFile2(c.get(), printer.name.c_str(), pdf.c_str(), title.c_str(), n, options);
    cupsFreeOptions(n, options);
    // CUPS job numbers start at 1; zero reports a failure.
    if (job <= 0) {
        error = cupsLastErrorString();
        return false;
    }
    where = "Sent to " + printer.name + " (job " + std::to_string(job) + ")";
    return true;
}

// Reads the user-dirs.dirs file on each call. A line such as XDG_DOCUMENTS_DIR="$HOME/Documents"
// gives the home folder plus "/Documents". An entry that is not an existing folder is passed over,
// and the home folder is the last resort.
std::string documents_folder()
{
    std::string home = home_folder();
    const char* config = std::getenv("XDG_CONFIG_HOME");
    std::string dirs = (config && *config ? std::string(config) : home + "/.config") + "/user-dirs.dirs";
    std::ifstream in(dirs);
    std::string line;
    while (std::getline(in, line)) {
        const std::string key = "XDG_DOCUMENTS_DIR=";
        auto at = line.find_first_not_of(" \t");
        if (at == std::string::npos || line.compare(at, key.size(), key) != 0)
            continue;
        std::string value = line.substr(at + key.size());
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        // Just a leading $HOME is expanded, its five characters being replaced by the home folder.
        // Other relative paths are taken from the home folder too.
        if (value.rfind("$HOME", 0) == 0)
            value = home + value.substr(5);
        else if (!value.empty() && value[0] != '/')
            value = home + "/" + value;
        // Drops trailing slashes so that callers can add "/" and a name; the root folder keeps its
        // single slash.
        while (value.size() > 1 && value.back() == '/')
            value.pop_back();
        if (is_folder(value))
            return value;
    }
    return home;
}

std::string free_pdf_name(const std::string& folder, const std::string& title)
{
    std::string base;
    // A slash would lead into another folder, and control characters do not belong in a file name.
    // The unsigned cast lets the bytes of UTF-8 letters through, which would be negative in a
    // signed char.
    for (char c : title)
        base += (c == '/' || static_cast<unsigned char>(c) < 0x20) ? '_' : c;
    if (base.empty() || base == "." || base == "..")
        base = "Document";
    for (int n = 1;; ++n) {
        std::string name = folder + "/" + base + (n == 1 ? "" : " (" + std::to_string(n) + ")") + ".pdf";
        struct stat st;
        // lstat looks at the link itself, so a dangling symbolic link still counts as a taken
        // name. The name is not reserved: another program may take it before it is used, which
        // save_pdf handles by trying again.
        if (lstat(name.c_str(), &st) != 0)
            return name;
    }
}

void notify(const std::string& line, bool failed, const std::string& file)
{
    if (notice_slot())
        notice_slot()(line, failed, file);
}

}  // namespace print

using namespace print;

namespace {

// Open printers, by handle.
std::map<std::uintptr_t, Printer>& open_printers()
{
    static std::map<std::uintptr_t, Printer> table;
    return table;
}

// The handle is used as a key and not dereferenced, so a null, closed or made-up one gives null.
// The pointer stays valid until that handle is closed, since opening or closing others does not
// move map entries.
const Printer* printer_of(HANDLE h)
{
    auto& t = open_printers();
    auto it = t.find(reinterpret_cast<std::uintptr_t>(h));
    return it == t.end() ? nullptr : &it->second;
}

// Lays records out as Win32 does: the fixed records first, then their texts.
class RecordBuffer {
public:
    explicit RecordBuffer(std::size_t fixed) : fixed_(fixed) {}
    void text(const std::string& s) { texts_ += s.size() + 1; }
    std::size_t size() const { return fixed_ + texts_; }

private:
    std::size_t fixed_, texts_ = 0;
};

class TextWriter {
public:
    TextWriter(LPBYTE buffer, std::size_t offset) : at_(reinterpret_cast<char*>(buffer) + offset) {}
    // Returns where the text now lies in the caller's buffer and advances past its zero. It checks
    // no bounds, so the total must have been compared with the buffer size beforehand.
    LPSTR put(const std::string& s, bool null_when_empty = false)
    {
        if (null_when_empty && s.empty())
            return nullptr;
        std::memcpy(at_, s.c_str(), s.size() + 1);
        LPSTR out = at_;
        at_ += s.size() + 1;
        return out;
    }

private:
    char* at_;
};

}  // namespace

// Callers usually call twice: first to learn the size through needed, then with a buffer that
// large. The list is fetched anew each time, so the second call may need more than the first
// reported. The record pointers lead into the same buffer and last as long as it does.
BOOL EnumPrintersA(DWORD flags, LPSTR, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed, LPDWORD returned)
{
    if (level != 2) {
        SetLastError(ERROR_INVALID_LEVEL);
        return FALSE;
    }
    std::vector<Printer> all;
    if (!(flags & (PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS | PRINTER_ENUM_DEFAULT)) || !list_printers(all)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The comparison is exact: combined with other flags, PRINTER_ENUM_DEFAULT does not narrow the
    // list. Without a marked default the result is an empty, successful listing.
    if (flags == PRINTER_ENUM_DEFAULT) {
        auto def = std::find_if(all.begin(), all.end(), [](const Printer& p) { return p.is_default; });
        std::vector<Printer> one;
        if (def != all.end())
            one.push_back(*def);
        all = std::move(one);
    }
    RecordBuffer layout(all.size() * sizeof(PRINTER_INFO_2A));
    // The server is counted even when empty, although it is then stored as a null pointer, so the
    // size can be a byte per printer more than gets written.
    for (const Printer& p : all)
        for (const std::string* s : {&p.server, &p.name, &p.port, &p.driver, &p.comment, &p.location})
            layout.text(*s);
    if (needed)
        *needed = static_cast<DWORD>(layout.size());
    if (returned)
        *returned = 0;
    if (!buffer || size < layout.size()) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    auto* records = reinterpret_cast<PRINTER_INFO_2A*>(buffer);
    TextWriter texts(buffer, all.size() * sizeof(PRINTER_INFO_2A));
    for (std::size_t i = 0; i < all.size(); ++i) {
        const Printer& p = all[i];
        PRINTER_INFO_2A r{};
        r.pServerName = texts.put(p.server, true);
        r.pPrinterName = texts.put(p.name);
        r.pPortName = texts.put(p.port);
        r.pDriverName = texts.put(p.driver);
        r.pComment = texts.put(p.comment);
        r.pLocation = texts.put(p.location);
        r.Attributes = (p.server.empty() ? PRINTER_ATTRIBUTE_LOCAL : PRINTER_ATTRIBUTE_NETWORK) |
                       (p.is_default ? PRINTER_ATTRIBUTE_DEFAULT : 0);
        records[i] = r;
    }
    if (returned)
        *returned = static_cast<DWORD>(all.size());
    return TRUE;
}

BOOL OpenPrinterA(LPCSTR name, HANDLE* printer, PRINTER_DEFAULTSA*)
{
    if (!printer)
        return FALSE;
    *printer = nullptr;
    // A null name becomes an empty one, which find_printer rejects, so there is no handle for an
    // unnamed default printer.
    auto found = find_printer(name ? name : "");
    if (!found) {
        SetLastError(ERROR_INVALID_PRINTER_NAME);
        return FALSE;
    }
    // Handles start at 0x50000010 and rise by 0x10. Numbers are not reused after closing, so a
    // stale handle does not reach a printer opened later.
    static std::uintptr_t next = 0x50000000;
    next += 0x10;
    open_printers()[next] = std::move(*found);
    *printer = reinterpret_cast<HANDLE>(next);
    return TRUE;
}

BOOL ClosePrinter(HANDLE printer)
{
    // erase reports how many entries went, so an unknown handle, or closing one twice, gives
    // FALSE.
    return open_printers().erase(reinterpret_cast<std::uintptr_t>(printer)) ? TRUE : FALSE;
}

DEVMODEA print::printer_devmode(const Printer& printer, const Sheet& sheet)
{
    DEVMODEA dm{};
    // A longer name is cut to CCHDEVICENAME - 1 characters, and the terminating zero is kept.
    std::snprintf(reinterpret_cast<char*>(dm.dmDeviceName), CCHDEVICENAME, "%s", printer.name.c_str());
    dm.dmSpecVersion = 0x401;
    dm.dmSize = sizeof(DEVMODEA);
    dm.dmFields = DM_ORIENTATION | DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH | DM_COPIES | DM_PRINTQUALITY |
                  DM_YRESOLUTION;
    dm.dmOrientation = DMORIENT_PORTRAIT;
    // Allows one millimetre either way, so sizes rounded differently still match: 21000 x 29700
    // and 20990 x 29704 are both A4. An unmatched sheet leaves dmPaperSize at zero and is
    // described by its width and length alone.
    auto near = [](int a, int b) { return std::abs(a - b) <= 100; };
    if (near(sheet.width, 21590) && near(sheet.length, 27940))
        dm.dmPaperSize = DMPAPER_LETTER;
    else if (near(sheet.width, 21590) && near(sheet.length, 35560))
        dm.dmPaperSize = DMPAPER_LEGAL;
    else if (near(sheet.width, 21000) && near(sheet.length, 29700))
        dm.dmPaperSize = DMPAPER_A4;
    // Device modes count in tenths of a millimetre, so 21590 becomes 2159. The cap keeps an
    // oversized sheet within a short.
    dm.dmPaperWidth = static_cast<short>(std::min(sheet.width / 10, 32767));
    dm.dmPaperLength = static_cast<short>(std::min(sheet.length / 10, 32767));
    dm.dmScale = 100;
    dm.dmCopies = 1;
    dm.dmPrintQuality = static_cast<short>(sheet.dpi_x);
    dm.dmYResolution = static_cast<short>(sheet.dpi_y);
    dm.dmColor = DMCOLOR_COLOR;
    return dm;
}

// Takes a field when its bit is set in dmFields and its value is usable; otherwise dm keeps its
// own. dm.dmFields itself is not changed.
void print::merge_devmode(DEVMODEA& dm, const DEVMODEA& in)
{
    DWORD f = in.dmFields;
    if ((f & DM_ORIENTATION) && (in.dmOrientation == DMORIENT_PORTRAIT || in.dmOrientation == DMORIENT_LANDSCAPE))
        dm.dmOrientation = in.dmOrientation;
    // Must come before the width and length below, so that explicit measurements override those of
    // a named size. A size code other than the three known here is stored but leaves the old
    // measurements.
    if ((f & DM_PAPERSIZE) && in.dmPaperSize > 0) {
        dm.dmPaperSize = in.dmPaperSize;
        if (in.dmPaperSize == DMPAPER_LETTER || in.dmPaperSize == DMPAPER_LEGAL) {
            dm.dmPaperWidth = 2159;
            dm.dmPaperLength = in.dmPaperSize == DMPAPER_LETTER ? 2794 : 3556;
        } else if (in.dmPaperSize == DMPAPER_A4) {
            dm.dmPaperWidth = 2100;
            dm.dmPaperLength = 2970;
        }
    }
    if ((f & DM_PAPERWIDTH) && in.dmPaperWidth > 0)
        dm.dmPaperWidth = in.dmPaperWidth;
    if ((f & DM_PAPERLENGTH) && in.dmPaperLength > 0)
        dm.dmPaperLength = in.dmPaperLength;
    if ((f & DM_COPIES) && in.dmCopies > 0)
        dm.dmCopies = in.dmCopies;
    // Negative qualities are the symbolic ones such as draft or high, not dots per inch, and are
    // ignored. A quality of 600 without a vertical resolution means 600 both ways.
    if ((f & DM_PRINTQUALITY) && in.dmPrintQuality > 0) {
        dm.dmPrintQuality = in.dmPrintQuality;
        if (!(f & DM_YRESOLUTION))
            dm.dmYResolution = in.dmPrintQuality;
    }
    if ((f & DM_YRESOLUTION) && in.dmYResolution > 0)
        dm.dmYResolution = in.dmYResolution;
    if ((f & DM_COLOR) && (in.dmColor == DMCOLOR_MONOCHROME || in.dmColor == DMCOLOR_COLOR))
        dm.dmColor = in.dmColor;
}

LONG DocumentPropertiesA(HWND, HANDLE printer, LPSTR, DEVMODEA* out, DEVMODEA* in, DWORD mode)
{
    const Printer* p = printer_of(printer);
    if (!p)
        return -1;
    // Mode 0 asks how large a buffer to provide; nothing is written.
    if (mode == 0)
        return sizeof(DEVMODEA);
    DEVMODEA dm = printer_devmode(*p, default_sheet(*p));
    if ((mode & DM_IN_BUFFER) && in)
        merge_devmode(dm, *in);
    // The result is built in a local and copied last, so the caller may pass the same structure as
    // input and output.
    if ((mode & DM_OUT_BUFFER) && out)
        *out = dm;
    return IDOK;
}

BOOL GetPrinterDriverA(HANDLE printer, LPSTR, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed)
{
    const Printer* p = printer_of(printer);
    if (!p) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (level != 2) {
        SetLastError(ERROR_INVALID_LEVEL);
        return FALSE;
    }
    const std::string environment = "Linux", path = driver_file_name(p->driver);
    RecordBuffer layout(sizeof(DRIVER_INFO_2A));
    for (const std::string* s : {&p->driver, &environment, &path})
        layout.text(*s);
    // One byte for the empty text that pDataFile and pConfigFile share below.
    layout.text("");
    if (needed)
        *needed = static_cast<DWORD>(layout.size());
    if (!buffer || size < layout.size()) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    TextWriter texts(buffer, sizeof(DRIVER_INFO_2A));
    DRIVER_INFO_2A info{};
    info.cVersion = 3;
    info.pName = texts.put(p->driver);
    info.pEnvironment = texts.put(environment);
    info.pDriverPath = texts.put(path);
    info.pDataFile = texts.put("");
    info.pConfigFile = info.pDataFile;
    *reinterpret_cast<DRIVER_INFO_2A*>(buffer) = info;
    return TRUE;
}

BOOL GetDefaultPrinterA(LPSTR buffer, LPDWORD size)
{
    if (!size)
        return FALSE;
    std::string name = default_printer_name();
    // The size counts the terminating zero: "PDF File" needs 9. It is written back on success as
    // well as on failure.
    if (!buffer || *size < name.size() + 1) {
        *size = static_cast<DWORD>(name.size() + 1);
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    std::memcpy(buffer, name.c_str(), name.size() + 1);
    *size = static_cast<DWORD>(name.size() + 1);
    return TRUE;
}

// Builds "name,driver,port", for example "PDF File,PDF," followed by the documents folder. A
// printer on another server has the server's name in the last place.
std::string default_printer_device()
{
    std::vector<Printer> all;
    list_printers(all);
    auto def = std::find_if(all.begin(), all.end(), [](const Printer& p) { return p.is_default; });
    Printer p = def != all.end() ? *def : pdf_file_printer();
    return p.name + "," + driver_file_name(p.driver) + "," + (p.server.empty() ? p.port : p.server);
}

void set_print_notice(PrintNotice notice) { notice_slot() = std::move(notice); }

// Stores a copy, so the caller's structure need not outlive the call; null brings back the real
// printers. Handles already open keep the printer they were opened with.
void set_fake_printers(const FAKE_PRINTERS* printers)
{
    if (printers)
        fakes() = *printers;
    else
        fakes().reset();
}
