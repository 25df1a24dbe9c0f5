#include "platform/pdf/fsdk.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <poppler/cpp/poppler-document.h>
#include <poppler/cpp/poppler-global.h>
#include <poppler/cpp/poppler-image.h>
#include <poppler/cpp/poppler-page-renderer.h>
#include <poppler/cpp/poppler-page.h>

#include "platform/gdi.h"
#include "platform/kernel.h"
#include "platform/paths.h"
#include "platform/pdf/pagedraw.h"
#include "platform/shell.h"

struct FSCRT_FileRec {
    std::string path;
};

struct FSPDF_DocRec {
    std::unique_ptr<poppler::document> doc;
    std::unique_ptr<FSCRT_FileRec> file;
    std::string password;
};

struct FSPDF_PageRec {
    FSPDF_DocRec* doc = nullptr;
    int index = 0;
    std::unique_ptr<poppler::page> page;
    double width = 0, height = 0;  // points, as shown
    bool parsed = false;
};

struct FSCRT_BitmapRec {
    int width = 0, height = 0, pitch = 0;
    int format = FSCRT_BITMAPFORMAT_32BPP_BGRx;
    std::unique_ptr<std::uint8_t[]> own;  // left unset: the caller fills it
    std::uint8_t* data = nullptr;
};

struct FSCRT_RendererRec {
    FSCRT_BitmapRec* bitmap = nullptr;
    HDC dc = nullptr;
};

struct FSPDF_RenderContextRec {
    FSCRT_MATRIX matrix;
    FS_DWORD flags = 0;
};

// A page is drawn by a process of its own, the drawing program
// (platform/pdf/pagedraw.h): a page that asks for more memory or time than
// a page may take ends with its process, and the program goes on. The
// program is started afresh for each page (not copied from ours), so
// starting it costs the same however large ours has grown, and ours keeps
// its memory to itself. When it has drawn the part asked for, it says
// where its rows lie (DrawnPage) down a socket and waits for our answer:
// we copy the rows of a 24-bit target straight out of its memory, with no
// copy between, a band at a time, telling it after each band to give that
// band's memory back (so that the page is held once between the two
// processes, not twice), and end it; where we cannot (or the target has 4
// bytes a pixel, blue-green-red-unused), we ask it to leave the rows in a
// shared memory file in the target's format, which we then hand over, a
// band at a time too.
struct PdfDrawing {
    pid_t child = -1;
    int fd = -1;                                     // our end of the socket to the child
    int pixels = -1;                                 // the shared memory file
    long long x0 = 0, y0 = 0, cols = 0, rows = 0;  // the device part drawn
    int bytes_per_pixel = 4;
    bool in_file = false;  // the child was asked for the shared file
    std::uint32_t content_errors = 0;  // as the child told them
    PdfDrawing() = default;
    PdfDrawing(const PdfDrawing&) = delete;
    PdfDrawing& operator=(const PdfDrawing&) = delete;
    ~PdfDrawing()
    {
        stop();
        if (pixels >= 0)
            close(pixels);
    }
    // Ends the child, whatever it was doing; its exit status (-1 when
    // there was none).
    int stop(bool kill_it = true)
    {
        if (fd >= 0)
            close(fd);
        fd = -1;
        int status = -1;
        if (child > 0) {
            if (kill_it)
                kill(child, SIGKILL);
            while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
            }
        }
        child = -1;
        return status;
    }
};

struct FSCRT_ProgressRec {
    bool render = false;
    FSPDF_PageRec* page = nullptr;
    FSCRT_RendererRec* renderer = nullptr;
    FSPDF_RenderContextRec context;
    bool done = false;
    FS_RESULT failed = FSCRT_ERRCODE_SUCCESS;
    std::unique_ptr<PdfDrawing> drawing;
};

namespace {

template <class T>
using Registry = std::unordered_map<const T*, std::unique_ptr<T>>;

struct Library {
    std::recursive_mutex lock;
    Registry<FSCRT_FileRec> files;
    Registry<FSPDF_DocRec> docs;
    Registry<FSPDF_PageRec> pages;
    Registry<FSCRT_ProgressRec> progresses;
    Registry<FSCRT_BitmapRec> bitmaps;
    Registry<FSCRT_RendererRec> renderers;
    Registry<FSPDF_RenderContextRec> contexts;
    bool finalized = false;
    bool quiet = false;
};

Library& lib()
{
    static Library l;
    return l;
}

// poppler reports damaged files on stderr; the caller sees our results.
void silence_poppler()
{
    Library& l = lib();
    if (!l.quiet) {
        poppler::set_debug_error_function([](const std::string&, void*) {}, nullptr);
        l.quiet = true;
    }
}

template <class T>
T* add(Registry<T>& reg, std::unique_ptr<T> obj)
{
    T* raw = obj.get();
    reg.emplace(raw, std::move(obj));
    return raw;
}

template <class T>
bool alive(const Registry<T>& reg, const T* obj)
{
    return obj && reg.count(obj) != 0;
}

// Releases a handle of one of the registries.
template <class T>
FS_RESULT release(Registry<T> Library::*member, const T* obj)
{
    Library& l = lib();
    std::lock_guard<std::recursive_mutex> g(l.lock);
    Registry<T>& reg = l.*member;
    if (!alive(reg, obj))
        return FSCRT_ERRCODE_PARAM;
    reg.erase(obj);
    return FSCRT_ERRCODE_SUCCESS;
}

// A PDF begins with "%PDF-" within its first kilobyte; anything else is
// not handed to the parser (which would scan a whole scan file for a
// cross-reference table).
FS_RESULT check_header(const std::string& path)
{
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return FSCRT_ERRCODE_FILE;
    char head[1024];
    const std::size_t n = std::fread(head, 1, sizeof head, f);
    std::fclose(f);
    static const char magic[] = "%PDF-";
    for (std::size_t i = 0; i + 5 <= n; ++i)
        if (std::memcmp(head + i, magic, 5) == 0)
            return FSCRT_ERRCODE_SUCCESS;
    return FSCRT_ERRCODE_FORMAT;
}

// ---- The drawing process ---------------------------------------------------------------

using pdfpage::DrawnPage;

std::atomic<long long> g_child_memory{1024LL << 20};
std::atomic<long long> g_page_pixels{150'000'000LL};

std::mutex g_program_lock;
std::string g_program;  // set by pdfsdk::set_drawing_program

bool runnable(const std::string& path) { return !path.empty() && access(path.c_str(), X_OK) == 0; }

// A descriptor closed when it goes.
struct OwnedFd {
    int fd = -1;
    explicit OwnedFd(int f) : fd(f) {}
    OwnedFd(const OwnedFd&) = delete;
    OwnedFd& operator=(const OwnedFd&) = delete;
    ~OwnedFd()
    {
        if (fd >= 0)
            close(fd);
    }
};

// A copy of fd numbered above those the drawing program is given, so that
// handing one to it never overwrites another before it is handed on.
int above_passed(int fd) { return fcntl(fd, F_DUPFD_CLOEXEC, pdfpage::kPixelsFd + 1); }

// Starts the drawing program on the document, the socket's end and the
// shared file, limited to allowance bytes of address space beyond what it
// maps at its start: its process id, or -1 (errno set).
pid_t spawn_drawing_program(const std::string& program, int document, int socket_end, int pixels,
                            long long allowance)
{
    const OwnedFd doc(above_passed(document)), sock(above_passed(socket_end)), pix(above_passed(pixels));
    if (doc.fd < 0 || sock.fd < 0 || pix.fd < 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    posix_spawn_file_actions_adddup2(&actions, sock.fd, pdfpage::kSocketFd);
    posix_spawn_file_actions_adddup2(&actions, doc.fd, pdfpage::kDocumentFd);
    posix_spawn_file_actions_adddup2(&actions, pix.fd, pdfpage::kPixelsFd);
    // Every signal as the system sets it, none blocked, whatever the
    // program has made of them.
    sigset_t all, none;
    sigfillset(&all);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    std::string limit = std::to_string(allowance), starter = std::to_string(getpid());
    std::string name = program;
    char* argv[] = {name.data(), limit.data(), starter.data(), nullptr};
    pid_t child = -1;
    const int failed = posix_spawn(&child, program.c_str(), &actions, &attributes, argv, environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) {
        errno = failed;
        return -1;
    }
    return child;
}

// The rows of a band handed over at a time: about 4 MB of them.
long long band_rows(std::size_t row_bytes)
{
    return std::max<long long>(1, static_cast<long long>((std::size_t{4} << 20) / std::max<std::size_t>(row_bytes, 1)));
}

enum class Taken { All, Refused, Failed };

// Copies the drawn rows of a 24-bit bitmap straight out of the child's
// memory, a band at a time, telling the child after each band that it may
// give that band's memory back. Refused when the system does not let us
// read its memory at all (the shared file is asked for then); Failed when
// it stopped letting us part of the way.
Taken take_rows(FSCRT_BitmapRec& b, const PdfDrawing& d, const DrawnPage& drawn)
{
    if (drawn.row_bytes < static_cast<std::uint64_t>(d.cols) * 3 || drawn.row_bytes > (1ULL << 32))
        return Taken::Refused;
    const std::size_t row_bytes = static_cast<std::size_t>(d.cols) * 3;
    std::uint8_t* first = b.data + static_cast<std::size_t>(d.y0) * static_cast<std::size_t>(b.pitch) +
                          static_cast<std::size_t>(d.x0) * 3;
    // Rows that follow each other without a gap on both sides go as one.
    const bool whole = drawn.row_bytes == row_bytes && static_cast<std::size_t>(b.pitch) == row_bytes;
    const long long band = std::min<long long>(band_rows(row_bytes), whole ? d.rows : 512);
    std::vector<iovec> local, remote;
    for (long long row = 0; row < d.rows;) {
        const long long n = std::min(band, d.rows - row);
        local.clear();
        remote.clear();
        std::size_t expected = 0;
        for (long long k = 0; k < (whole ? 1 : n); ++k) {
            const std::size_t length = whole ? row_bytes * static_cast<std::size_t>(n) : row_bytes;
            local.push_back(iovec{first + static_cast<std::size_t>(row + k) * static_cast<std::size_t>(b.pitch), length});
            remote.push_back(iovec{reinterpret_cast<void*>(static_cast<std::uintptr_t>(
                                       drawn.data + static_cast<std::uint64_t>(row + k) * drawn.row_bytes)),
                                   length});
            expected += length;
        }
        const ssize_t got = process_vm_readv(d.child, local.data(), local.size(), remote.data(), remote.size(), 0);
        if (got < 0 || static_cast<std::size_t>(got) != expected)
            return row == 0 ? Taken::Refused : Taken::Failed;
        row += n;
        // (A child that is gone already must not end the program: the
        // rows are ours either way.)
        char release[1 + sizeof(std::uint64_t)] = {pdfpage::kAnswerRelease};
        const auto taken = static_cast<std::uint64_t>(row);
        std::memcpy(release + 1, &taken, sizeof taken);
        if (row < d.rows)
            pdfpage::send_all(d.fd, release, sizeof release);
    }
    return Taken::All;
}

// Hands the drawn rows first .. first + n (at pixels, rows of d.cols
// pixels in the drawing's format) to the renderer's bitmap or device
// context.
void deliver(FSCRT_RendererRec& r, const PdfDrawing& d, long long first, long long n, const std::uint8_t* pixels)
{
    const std::size_t in_row = static_cast<std::size_t>(d.cols) * static_cast<std::size_t>(d.bytes_per_pixel);
    if (r.bitmap) {
        FSCRT_BitmapRec& b = *r.bitmap;
        std::uint8_t* dst = b.data + static_cast<std::size_t>(d.y0 + first) * static_cast<std::size_t>(b.pitch) +
                            static_cast<std::size_t>(d.x0) * static_cast<std::size_t>(d.bytes_per_pixel);
        if (d.x0 == 0 && static_cast<std::size_t>(b.pitch) == in_row) {
            std::memcpy(dst, pixels, in_row * static_cast<std::size_t>(n));
            return;
        }
        for (long long k = 0; k < n; ++k)
            std::memcpy(dst + static_cast<std::size_t>(k) * static_cast<std::size_t>(b.pitch),
                        pixels + static_cast<std::size_t>(k) * in_row, in_row);
        return;
    }
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = static_cast<LONG>(d.cols);
    info.bmiHeader.biHeight = -static_cast<LONG>(n);
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    SetDIBitsToDevice(r.dc, static_cast<int>(d.x0), static_cast<int>(d.y0 + first), static_cast<DWORD>(d.cols),
                      static_cast<DWORD>(n), 0, 0, 0, static_cast<UINT>(n), pixels, &info, DIB_RGB_COLORS);
}

// Hands the rows the child left in the shared memory file over, a band
// of a few megabytes at a time, each band's part of the file let go once
// it is handed over (so that the pixels are not held twice over); false
// when the file could not be mapped.
bool deliver_drawing(FSCRT_RendererRec& r, const PdfDrawing& d)
{
    const std::size_t row_bytes = static_cast<std::size_t>(d.cols) * static_cast<std::size_t>(d.bytes_per_pixel);
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    const long long band = band_rows(row_bytes);
    for (long long first = 0; first < d.rows; first += band) {
        const long long n = std::min(band, d.rows - first);
        const std::size_t start = static_cast<std::size_t>(first) * row_bytes;
        const std::size_t offset = start / page * page;
        const std::size_t length = start - offset + static_cast<std::size_t>(n) * row_bytes;
        void* mapped = mmap(nullptr, length, PROT_READ, MAP_SHARED | MAP_POPULATE, d.pixels, static_cast<off_t>(offset));
        if (mapped == MAP_FAILED)
            return false;
        deliver(r, d, first, n, static_cast<const std::uint8_t*>(mapped) + (start - offset));
        munmap(mapped, length);
        // The whole pages of the file before the next band are done with.
        const std::size_t done = (start + static_cast<std::size_t>(n) * row_bytes) / page * page;
        if (done > offset)
            fallocate(d.pixels, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, static_cast<off_t>(offset),
                      static_cast<off_t>(done - offset));
    }
    return true;
}

// Starts the child that draws the part of the page inside target (device
// pixels) through the context's matrix; FINISHED at once when nothing of
// the page falls inside it.
FS_RESULT start_drawing(FSCRT_ProgressRec& p, RECT target)
{
    const FSPDF_PageRec& page = *p.page;
    const FSCRT_MATRIX& m = p.context.matrix;
    if (m.b != 0 || m.c != 0 || !(m.a > 0) || !(m.d < 0))
        return FSCRT_ERRCODE_PARAM;
    const double sx = m.a, sy = -static_cast<double>(m.d);
    // The page's top-left corner and size on the device.
    const double left_d = m.e, top_d = static_cast<double>(m.f) + m.d * page.height;
    const double w_d = page.width * sx, h_d = page.height * sy;
    if (!(std::fabs(left_d) < 1e9 && std::fabs(top_d) < 1e9 && w_d < 1e9 && h_d < 1e9))
        return FSCRT_ERRCODE_OUTOFMEMORY;
    const long long left = std::llround(left_d), top = std::llround(top_d);
    const long long w = std::llround(w_d), h = std::llround(h_d);
    const long long x0 = std::max<long long>(left, target.left), x1 = std::min<long long>(left + w, target.right);
    const long long y0 = std::max<long long>(top, target.top), y1 = std::min<long long>(top + h, target.bottom);
    if (x0 >= x1 || y0 >= y1)
        return FSCRT_ERRCODE_FINISHED;
    if ((x1 - x0) * (y1 - y0) > g_page_pixels.load())
        return FSCRT_ERRCODE_OUTOFMEMORY;
    bool found = false;
    const std::string program = pdfsdk::drawing_program(&found);
    if (!found)
        return FSCRT_ERRCODE_FILE;
    auto d = std::make_unique<PdfDrawing>();
    d->x0 = x0;
    d->y0 = y0;
    d->cols = x1 - x0;
    d->rows = y1 - y0;
    FSCRT_BitmapRec* const bitmap = p.renderer->bitmap;
    d->bytes_per_pixel = bitmap && bitmap->format == FSCRT_BITMAPFORMAT_24BPP_RGB ? 3 : 4;
    // The shared file has its size fixed before the child is made: the
    // child can neither shrink it under the program's mapping nor grow it.
    d->pixels = memfd_create("vantrel-pdf-page", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (d->pixels < 0)
        return FSCRT_ERRCODE_ERROR;
    const long long bytes = d->cols * d->rows * d->bytes_per_pixel;
    if (ftruncate(d->pixels, static_cast<off_t>(bytes)) != 0 ||
        fcntl(d->pixels, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL) != 0)
        return FSCRT_ERRCODE_OUTOFMEMORY;
    const std::string& password = page.doc->password;
    if (password.size() > pdfpage::kMaxPassword)
        return FSCRT_ERRCODE_PARAM;
    const OwnedFd document(open(page.doc->file->path.c_str(), O_RDONLY | O_CLOEXEC));
    if (document.fd < 0)
        return FSCRT_ERRCODE_FILE;
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
        return FSCRT_ERRCODE_ERROR;
    // The program's address space: the pixels it draws (and their
    // coverage) and those it hands over, plus the allowance.
    const long long out_row = d->cols * d->bytes_per_pixel;
    const long long allowance = d->cols * d->rows * 4 + out_row * d->rows + g_child_memory.load();
    const pid_t child = spawn_drawing_program(program, document.fd, ends[1], d->pixels, allowance);
    const int spawn_error = errno;
    close(ends[1]);
    if (child < 0) {
        close(ends[0]);
        return spawn_error == ENOMEM || spawn_error == EAGAIN ? FSCRT_ERRCODE_OUTOFMEMORY : FSCRT_ERRCODE_ERROR;
    }
    d->child = child;
    d->fd = ends[0];
    pdfpage::PageRequest request;
    request.index = page.index;
    request.xres = sx * 72.0;
    request.yres = sy * 72.0;
    request.x = static_cast<std::int32_t>(x0 - left);
    request.y = static_cast<std::int32_t>(y0 - top);
    request.width = static_cast<std::int32_t>(d->cols);
    request.height = static_cast<std::int32_t>(d->rows);
    request.bytes_per_pixel = d->bytes_per_pixel;
    request.antialias = (p.context.flags & FSPDF_RENDERCONTEXTFLAG_ANTIALIAS) != 0 ? 1 : 0;
    request.password_length = static_cast<std::uint32_t>(password.size());
    // (A program already gone must not end ours with a broken pipe: its
    // end is read as its exit status says.)
    if (pdfpage::send_all(d->fd, &request, sizeof request) && !password.empty())
        pdfpage::send_all(d->fd, password.data(), password.size());
    p.drawing = std::move(d);
    return FSCRT_ERRCODE_TOBECONTINUED;
}

// Waits a short while for the child: TOBECONTINUED while it draws,
// FINISHED when it has drawn and its rows were handed over, else the
// failure its end says.
FS_RESULT continue_drawing(FSCRT_ProgressRec& p)
{
    PdfDrawing& d = *p.drawing;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(50);
    for (;;) {
        const auto left_ms = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        pollfd pfd{d.fd, POLLIN, 0};
        const int ready = poll(&pfd, 1, static_cast<int>(std::max<long long>(0, left_ms.count())));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready == 0)
            return FSCRT_ERRCODE_TOBECONTINUED;
        DrawnPage drawn;
        const ssize_t got = ready > 0 ? read(d.fd, &drawn, sizeof drawn) : -1;
        if (got < 0 && errno == EINTR)
            continue;
        if (got == 0)
            break;  // the child ended
        if (got < 0 || d.in_file || static_cast<std::size_t>(got) != sizeof drawn) {
            d.stop();
            return FSCRT_ERRCODE_FORMAT;
        }
        // Drawn: the rows are taken or asked for in the shared file.
        d.content_errors = drawn.content_errors;
        FSCRT_BitmapRec* const b = p.renderer->bitmap;
        if (b && d.bytes_per_pixel == 3) {
            const Taken taken = take_rows(*b, d, drawn);
            if (taken != Taken::Refused) {
                d.stop();
                // (Rows that stop coming part of the way: the process was
                // ended from outside, as a rule for want of memory.)
                return taken == Taken::All ? FSCRT_ERRCODE_FINISHED : FSCRT_ERRCODE_OUTOFMEMORY;
            }
        }
        d.in_file = true;
        // (A child that is gone already must not end the program.)
        if (send(d.fd, &pdfpage::kAnswerToFile, 1, MSG_NOSIGNAL) != 1) {
            d.stop();
            return FSCRT_ERRCODE_FORMAT;
        }
    }
    const int status = d.stop(false);
    if (WIFEXITED(status)) {
        switch (WEXITSTATUS(status)) {
        case pdfpage::kPageDrawn:
            if (!d.in_file)
                return FSCRT_ERRCODE_FORMAT;
            return deliver_drawing(*p.renderer, d) ? FSCRT_ERRCODE_FINISHED : FSCRT_ERRCODE_OUTOFMEMORY;
        case pdfpage::kPageLocked: return FSCRT_ERRCODE_PASSWORD;
        case pdfpage::kPageUndecrypted: return FSCRT_ERRCODE_UNDECRYPTABLE;
        case pdfpage::kPageBadRequest: return FSCRT_ERRCODE_ERROR;
        default: return FSCRT_ERRCODE_FORMAT;
        }
    }
    // Ended by a signal: poppler gives up with an abort when memory runs
    // out, and the address space limit is what makes it run out.
    return FSCRT_ERRCODE_OUTOFMEMORY;
}

FS_RESULT render(FSCRT_ProgressRec& p)
{
    Library& l = lib();
    if (!alive(l.pages, p.page) || !alive(l.renderers, p.renderer))
        return FSCRT_ERRCODE_PARAM;
    FSCRT_RendererRec& r = *p.renderer;
    if (r.bitmap && !alive(l.bitmaps, r.bitmap))
        return FSCRT_ERRCODE_PARAM;
    if (!p.drawing) {
        RECT target{};
        if (r.bitmap)
            target = RECT{0, 0, r.bitmap->width, r.bitmap->height};
        else if (GetClipBox(r.dc, &target) == 0 /* ERROR */)
            return FSCRT_ERRCODE_PARAM;
        return start_drawing(p, target);
    }
    return continue_drawing(p);
}

void close_document(Library& l, FSPDF_DocRec* doc)
{
    for (auto it = l.pages.begin(); it != l.pages.end();)
        it = it->second->doc == doc ? l.pages.erase(it) : std::next(it);
    l.docs.erase(doc);
}

}  // namespace

// ---- Strings -----------------------------------------------------------------------

FS_RESULT FSCRT_BStr_Init(FSCRT_BSTR* str)
{
    if (!str)
        return FSCRT_ERRCODE_PARAM;
    str->str = nullptr;
    str->len = 0;
    return FSCRT_ERRCODE_SUCCESS;
}

FS_RESULT FSCRT_BStr_Set(FSCRT_BSTR* str, const char* text, FS_DWORD len)
{
    if (!str || (!text && len))
        return FSCRT_ERRCODE_PARAM;
    char* copy = new (std::nothrow) char[len + 1];
    if (!copy)
        return FSCRT_ERRCODE_OUTOFMEMORY;
    if (len)
        std::memcpy(copy, text, len);
    copy[len] = '\0';
    delete[] str->str;
    str->str = copy;
    str->len = len;
    return FSCRT_ERRCODE_SUCCESS;
}

FS_RESULT FSCRT_BStr_Clear(FSCRT_BSTR* str)
{
    if (!str)
        return FSCRT_ERRCODE_PARAM;
    delete[] str->str;
    str->str = nullptr;
    str->len = 0;
    return FSCRT_ERRCODE_SUCCESS;
}

// ---- Files and documents -------------------------------------------------------------

FS_RESULT FSCRT_File_CreateFromFileName(const FSCRT_BSTR* path, FS_DWORD mode, FSCRT_FILE* file)
{
    if (file)
        *file = nullptr;
    if (!path || !path->str || !path->len || !file || mode != 1)
        return FSCRT_ERRCODE_PARAM;
    Library& l = lib();
    std::lock_guard<std::recursive_mutex> g(l.lock);
    auto rec = std::make_unique<FSCRT_FileRec>();
    rec->path = resolve_ci(std::string(path->str, path->len));
    *file = add(l.files, std::move(rec));
    return FSCRT_ERRCODE_SUCCESS;
}

FS_RESULT FSPDF_Doc_StartLoad(FSCRT_FILE file, const FSCRT_BSTR* password, FSCRT_DOCUMENT* document, FS_DWORD)
{
    if (document)
        *document = nullptr;
    Library& l = lib();
    std::lock_guard<std::recursive_mutex> g(l.lock);
    if (!alive(l.files, file) || !document)
        return FSCRT_ERRCODE_PARAM;
    auto node = l.files.extract(file);
    std::unique_ptr<FSCRT_FileRec> owned = std::move(node.mapped());
    if (l.finalized)
        return FSCRT_ERRCODE_FINALIZED;
    if (FS_RESULT r = check_header(owned->path); r != FSCRT_ERRCODE_SUCCESS)
        return r;
    silence_poppler();
    const std::string pw = password && password->str ? std::string(password->str, password->len) : std::string();
    std::unique_ptr<poppler::document> doc;
    try {
        doc.reset(poppler::document::load_from_file(owned->path, pw, pw));
    } catch (const std::bad_alloc&) {
        return FSCRT_ERRCODE_OUTOFMEMORY;
    }
    if (!doc)
        return FSCRT_ERRCODE_FORMAT;
    if (doc->is_locked())
        return FSCRT_ERRCODE_PASSWORD;
    auto rec = std::make_unique<FSPDF_DocRec>();
    rec->doc = std::move(doc);
    rec->file = std::move(owned);
    rec->password = pw;
    *document = add(l.docs, std::move(rec));
    return FSCRT_ERRCODE_SUCCESS;
}

FS_RESULT FSPDF_Doc_CountPages(FSCRT_DOCUMENT document, FS_INT32* count)
{
    Library& l = lib();
    std::lock_guard<std::recursive_mutex> g(l.lock);
    if (!alive(l.docs, document) || !count)
        return FSCRT_ERRCODE_PARAM;
    *count = document->doc->pages();
    return FSCRT_ERRCODE_SUCCESS;
}

FS_RESULT FSPDF_Doc_GetPage(FSCRT_DOCUMENT document, FS_INT32 index, FSCRT_PAGE* page)
{
    if (page)
        *page = nullptr;
    Library& l = lib();
    std::lock_guard<std::recursive_mutex> g(l.lock);
    if (!alive(l.docs, document) || !page)
        return FSCRT_ERRCODE_PARAM;
    if (index < 0 || index >= document->doc->pages())
        return FSCRT_ERRCODE_NOTFOUND;
    auto rec = std::make_unique<FSPDF_PageRec>();
    rec->doc = document;
    rec->index = index;
    rec->page.reset(document->doc->create_page(index));
    if (!rec->page)
        return FSCRT_ERRCODE_FORMAT;
    *page = add(l.pages, std::move(rec));
    return FSCRT_ERRCODE_SUCCESS;
}

FS_RESULT FSPDF_Doc_Close(FSCRT_DOCUMENT document)
{
    Library& l = lib();
    std::lock_guard<std::recursive_mutex> g(l.lock);
    if (!alive(l.docs, document))
        return FSCRT_ERRCODE_PARAM;
    close_document(l, document);
    return FSCRT_ERRCODE_SUCCESS;
}

// ---- Pages ---------------------------------------------------------------------------

FS_RESULT FSPDF_Page_StartParse(FSCRT_PAGE page, FS_DWORD, FSCRT_PROGRESS* progress)
{
    if (progress)
        *progress = nullptr;
    Library& l = lib();
    std::lock_guard<std::recursive_mutex> g(l.lock);
    if (!alive(l.pages, page) || !progress)
        return FSCRT_ERRCODE_PARAM;
    // The crop box as shown: a quarter turn swaps its sides.
    const poppler::rectf box = page->page->page_rect(poppler::crop_box);
    const auto o = page->page->orientation();
    const bool turned = o == poppler::page::landscape || o == poppler::page::seascape;
    page->width = turned ? box.height() : box.width();
    page->height = turned ? box.width() : box.height();
    if (!(page->width > 0) || !(page->height > 0))
        return FSCRT_ERRCODE_FORMAT;
    page->parsed = true;
    return FSCRT_ERRCODE_FINISHED;
}

FS_RESULT FSPDF_Page_GetSize(FSCRT_PAGE page, FS_FLOAT* width, FS_FLOAT* height)
{
    Library& l = lib();
    std::lock_guard<std::recursive_mutex> g(l.lock);
    if (!alive(l.pages, page) || !width || !height)
        return FSCRT_ERRCODE_PARAM;
    if (!page->parsed)
        return FSCRT_ERRCODE_NOTPARSED;
    *width = static_cast<FS_FLOAT>(page->width);
    *height = static_cast<FS_FLOAT>(page->height);
    return FSCRT_ERRCODE_SUCCESS;
}

FS_RESULT FSPDF_Page_GetMatrix(FSCRT_PAGE page, FS_INT32 x, FS_INT32 y, FS_INT32 width, FS_INT32 height,
                               FS_INT32 rotate, FSCRT_MATRIX* matrix)
{
    Library& l = lib();
    std::lock_guard<std::recursive_mutex> g(l.lock);
    if (!alive(l.pages, page) || !matrix || rotate != 0 || width <= 0 || height <= 0)
        return FSCRT_ERRCODE_PARAM;
    if (!page->parsed)
        return FSCRT_ERRCODE_NOTPARSED;
    matrix->a = static_cast<FS_FLOAT>(width / page->width);
    matrix->b = 0;
    matrix->c = 0;
    matrix->d = static_cast<FS_FLOAT>(-height / page->height);
    matrix->e = static_cast<FS_FLOAT>(x);
    matrix->f = static_cast<FS_FLOAT>(y + height);
    return FSCRT_ERRCODE_SUCCESS;
}

FS_RESULT FSPDF_Page_Clear(FSCRT_PAGE page) { return release(&Library::pages, page); }

// ---- Progress -------------------------------------------------------------------------

FS_RESULT FSCRT_Progress_Continue(FSCRT_PROGRESS progress, FSCRT_PAUSEHANDLER* pause)
{
    Library& l = lib();
    std::lock_guard<std::recursive_mutex> g(l.lock);
    if (!alive(l.progresses, progress))
        return FSCRT_ERRCODE_PARAM;
    if (progress->done)
        return FSCRT_ERRCODE_FINISHED;
    if (progress->failed != FSCRT_ERRCODE_SUCCESS)
        return progress->failed;
    if (pause && pause->need_to_pause_now && pause->need_to_pause_now(pause))
        return FSCRT_ERRCODE_PAUSED;
    const FS_RESULT r = render(*progress);
    if (r == FSCRT_ERRCODE_FINISHED)
        progress->done = true;
    else if (r < 0)
        progress->failed = r;
    return r;
}

FS_RESULT FSCRT_Progress_Release(FSCRT_PROGRESS progress) { return release(&Library::progresses, progress); }

// ---- Bitmaps -------------------------------------------------------------------------

FS_RESULT FSCRT_Bitmap_Create(FS_INT32 width, FS_INT32 height, FS_INT32 format, void* buffer, FS_INT32 pitch,
                              FSCRT_BITMAP* bitmap)
{
    if (bitmap)
        *bitmap = nullptr;
    if (!bitmap || width <= 0 || height <= 0 ||
        (format != FSCRT_BITMAPFORMAT_32BPP_BGRx && format != FSCRT_BITMAPFORMAT_24BPP_RGB))
        return FSCRT_ERRCODE_PARAM;
    const int pixel = format == FSCRT_BITMAPFORMAT_24BPP_RGB ? 3 : 4;
    if (buffer && pitch < width * static_cast<long long>(pixel))
        return FSCRT_ERRCODE_PARAM;
    const unsigned long long bytes =
        static_cast<unsigned long long>(pixel) * static_cast<unsigned long long>(width) * static_cast<unsigned long long>(height);
    if (!buffer && bytes > (1ULL << 32))
        return FSCRT_ERRCODE_OUTOFMEMORY;
    Library& l = lib();
    std::lock_guard<std::recursive_mutex> g(l.lock);
    auto rec = std::make_unique<FSCRT_BitmapRec>();
    rec->width = width;
    rec->height = height;
    rec->format = format;
    if (buffer) {
        rec->pitch = pitch;
        rec->data = static_cast<std::uint8_t*>(buffer);
    } else {
        rec->own.reset(new (std::nothrow) std::uint8_t[static_cast<std::size_t>(bytes)]);
        if (!rec->own)
            return FSCRT_ERRCODE_OUTOFMEMORY;
        rec->pitch = width * pixel;
        rec->data = rec->own.get();
    }
    *bitmap = add(l.bitmaps, std::move(rec));
    return FSCRT_ERRCODE_SUCCESS;
}

FS_RESULT FSCRT_Bitmap_FillRect(FSCRT_BITMAP bitmap, FS_ARGB colour, const FSCRT_RECT* rect)
{
    Library& l = lib();
    std::lock_guard<std::recursive_mutex> g(l.lock);
    if (!alive(l.bitmaps, bitmap))
        return FSCRT_ERRCODE_PARAM;
    FSCRT_RECT r{0, 0, bitmap->width, bitmap->height};
    if (rect) {
        r.left = std::max(rect->left, 0);
        r.top = std::max(rect->top, 0);
        r.right = std::min(rect->right, bitmap->width);
        r.bottom = std::min(rect->bottom, bitmap->height);
    }
    const std::uint8_t blue = static_cast<std::uint8_t>(colour), green = static_cast<std::uint8_t>(colour >> 8),
                       red = static_cast<std::uint8_t>(colour >> 16);
    const bool rgb = bitmap->format == FSCRT_BITMAPFORMAT_24BPP_RGB;
    const std::uint8_t px[4] = {rgb ? red : blue, green, rgb ? blue : red, 0};
    const int n = rgb ? 3 : 4;
    for (int y = r.top; y < r.bottom; ++y) {
        std::uint8_t* row = bitmap->data + static_cast<std::size_t>(y) * bitmap->pitch;
        if (rgb && blue == green && green == red) {
            std::memset(row + r.left * 3, blue, static_cast<std::size_t>(r.right - r.left) * 3);
            continue;
        }
        for (int x = r.left; x < r.right; ++x)
            std::memcpy(row + x * n, px, static_cast<std::size_t>(n));
    }
    return FSCRT_ERRCODE_SUCCESS;
}

FS_RESULT FSCRT_Bitmap_GetLineBuffer(FSCRT_BITMAP bitmap, FS_INT32 line, std::uint8_t** buffer)
{
    if (buffer)
        *buffer = nullptr;
    Library& l = lib();
    std::lock_guard<std::recursive_mutex> g(l.lock);
    if (!alive(l.bitmaps, bitmap) || !buffer || line < 0 || line >= bitmap->height)
        return FSCRT_ERRCODE_PARAM;
    *buffer = bitmap->data + static_cast<std::size_t>(line) * bitmap->pitch;
    return FSCRT_ERRCODE_SUCCESS;
}

FS_RESULT FSCRT_Bitmap_Release(FSCRT_BITMAP bitmap) { return release(&Library::bitmaps, bitmap); }

// ---- Rendering -----------------------------------------------------------------------

FS_RESULT FSCRT_Renderer_CreateOnBitmap(FSCRT_BITMAP bitmap, FSCRT_RENDERER* renderer)
{
    if (renderer)
        *renderer = nullptr;
    Library& l = lib();
    std::lock_guard<std::recursive_mutex> g(l.lock);
    if (!alive(l.bitmaps, bitmap) || !renderer)
        return FSCRT_ERRCODE_PARAM;
    auto rec = std::make_unique<FSCRT_RendererRec>();
    rec->bitmap = bitmap;
    *renderer = add(l.renderers, std::move(rec));
    return FSCRT_ERRCODE_SUCCESS;
}

FS_RESULT FSCRT_Renderer_CreateOnWindowsDC(HDC dc, FSCRT_RENDERER* renderer)
{
    if (renderer)
        *renderer = nullptr;
    if (!dc || !renderer)
        return FSCRT_ERRCODE_PARAM;
    Library& l = lib();
    std::lock_guard<std::recursive_mutex> g(l.lock);
    auto rec = std::make_unique<FSCRT_RendererRec>();
    rec->dc = dc;
    *renderer = add(l.renderers, std::move(rec));
    return FSCRT_ERRCODE_SUCCESS;
}

FS_RESULT FSCRT_Renderer_Release(FSCRT_RENDERER renderer) { return release(&Library::renderers, renderer); }

FS_RESULT FSPDF_RenderContext_Create(FSPDF_RENDERCONTEXT* context)
{
    if (!context)
        return FSCRT_ERRCODE_PARAM;
    Library& l = lib();
    std::lock_guard<std::recursive_mutex> g(l.lock);
    *context = add(l.contexts, std::make_unique<FSPDF_RenderContextRec>());
    return FSCRT_ERRCODE_SUCCESS;
}

FS_RESULT FSPDF_RenderContext_SetMatrix(FSPDF_RENDERCONTEXT context, const FSCRT_MATRIX* matrix)
{
    Library& l = lib();
    std::lock_guard<std::recursive_mutex> g(l.lock);
    if (!alive(l.contexts, context) || !matrix)
        return FSCRT_ERRCODE_PARAM;
    context->matrix = *matrix;
    return FSCRT_ERRCODE_SUCCESS;
}

FS_RESULT FSPDF_RenderContext_SetFlags(FSPDF_RENDERCONTEXT context, FS_DWORD flags)
{
    Library& l = lib();
    std::lock_guard<std::recursive_mutex> g(l.lock);
    if (!alive(l.contexts, context))
        return FSCRT_ERRCODE_PARAM;
    context->flags = flags;
    return FSCRT_ERRCODE_SUCCESS;
}

FS_RESULT FSPDF_RenderContext_StartPage(FSPDF_RENDERCONTEXT context, FSCRT_RENDERER renderer, FSCRT_PAGE page,
                                        FS_DWORD, FSCRT_PROGRESS* progress)
{
    if (progress)
        *progress = nullptr;
    Library& l = lib();
    std::lock_guard<std::recursive_mutex> g(l.lock);
    if (!alive(l.contexts, context) || !alive(l.renderers, renderer) || !alive(l.pages, page) || !progress)
        return FSCRT_ERRCODE_PARAM;
    if (!page->parsed)
        return FSCRT_ERRCODE_NOTPARSED;
    auto rec = std::make_unique<FSCRT_ProgressRec>();
    rec->render = true;
    rec->page = page;
    rec->renderer = renderer;
    rec->context = *context;
    *progress = add(l.progresses, std::move(rec));
    return FSCRT_ERRCODE_TOBECONTINUED;
}

FS_RESULT FSPDF_RenderContext_Release(FSPDF_RENDERCONTEXT context) { return release(&Library::contexts, context); }

// ---- Exit ----------------------------------------------------------------------------

FS_RESULT FSCRT_PDFModule_Finalize()
{
    Library& l = lib();
    std::lock_guard<std::recursive_mutex> g(l.lock);
    l.progresses.clear();
    l.pages.clear();
    l.docs.clear();
    l.finalized = true;
    return FSCRT_ERRCODE_SUCCESS;
}

FS_RESULT FSCRT_Library_DestroyMgr()
{
    Library& l = lib();
    std::lock_guard<std::recursive_mutex> g(l.lock);
    l.progresses.clear();
    l.renderers.clear();
    l.contexts.clear();
    l.bitmaps.clear();
    l.pages.clear();
    l.docs.clear();
    l.files.clear();
    l.finalized = false;
    return FSCRT_ERRCODE_SUCCESS;
}

namespace pdfsdk {
void set_drawing_limits(long long page_pixels, long long memory_bytes)
{
    g_page_pixels = page_pixels;
    g_child_memory = memory_bytes;
}

void set_drawing_program(const std::string& path)
{
    std::lock_guard<std::mutex> g(g_program_lock);
    g_program = path;
}

std::string drawing_program(bool* found)
{
    std::string set;
    {
        std::lock_guard<std::mutex> g(g_program_lock);
        set = g_program;
    }
    std::vector<std::string> places;
    if (!set.empty()) {
        places.push_back(set);
    } else {
        const std::string folder = shell::program_folder();
        if (!folder.empty())
            places.push_back(folder + pdfpage::kProgramName);
#ifdef VANTREL_PDFPAGE_INSTALLED
        places.emplace_back(VANTREL_PDFPAGE_INSTALLED);
#endif
#ifdef VANTREL_PDFPAGE_BUILT
        places.emplace_back(VANTREL_PDFPAGE_BUILT);
#endif
    }
    for (const std::string& place : places)
        if (runnable(place)) {
            if (found)
                *found = true;
            return place;
        }
    if (found)
        *found = false;
    return places.empty() ? std::string(pdfpage::kProgramName) : places.front();
}

int content_errors(FSCRT_PROGRESS progress)
{
    Library& l = lib();
    std::lock_guard<std::recursive_mutex> g(l.lock);
    if (!alive(l.progresses, progress) || !progress->done || !progress->drawing)
        return 0;
    return static_cast<int>(std::min<std::uint32_t>(progress->drawing->content_errors, INT32_MAX));
}

int live_handles()
{
    Library& l = lib();
    std::lock_guard<std::recursive_mutex> g(l.lock);
    return static_cast<int>(l.files.size() + l.docs.size() + l.pages.size() + l.progresses.size() + l.bitmaps.size() +
                            l.renderers.size() + l.contexts.size());
}
}  // namespace pdfsdk
