// vantrel-pdfpage: draws one part of one PDF page for the PDF library
// (platform/pdf/pagedraw.h says how it is started and what it answers).
// It is a program of its own, so that a page that asks for more memory or
// time than a page may take ends only it, and so that starting it costs
// the same however large the program that asks for the page has grown.
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include <malloc.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <Error.h>
#include <GlobalParams.h>
#include <PDFDoc.h>
#include <SplashOutputDev.h>
#include <splash/SplashBitmap.h>

#include "platform/pdf/pagedraw.h"

namespace {

using namespace pdfpage;

// The address space limit is kept out under the address sanitizer, which
// reserves far more than it uses.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kLimitAddressSpace = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kLimitAddressSpace = false;
#else
constexpr bool kLimitAddressSpace = true;
#endif
#else
constexpr bool kLimitAddressSpace = true;
#endif

int g_errors = 0;         // errors and warnings poppler reported
int g_syntax_errors = 0;  // the errors alone

void count_error(ErrorCategory category, Goffset, const char*)
{
    if (category == errSyntaxError || category == errSyntaxWarning)
        ++g_errors;
    if (category == errSyntaxError)
        ++g_syntax_errors;
}

// Gives the memory of the rows before `rows` back to the system once the
// starter has taken them (or they are in the shared file): whole pages of
// them, from where the last call stopped.
void release_rows(const std::uint8_t* data, std::size_t row_bytes, std::size_t rows, std::uintptr_t& released)
{
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto first = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t begin = std::max(released, (first + page - 1) / page * page);
    const std::uintptr_t end = (first + row_bytes * rows) / page * page;
    if (end <= begin)
        return;
    madvise(reinterpret_cast<void*>(begin), end - begin, MADV_DONTNEED);
    released = end;
}

// A whole decimal number of the command line; -1 when it is not one.
long long number(const char* text)
{
    if (!text || !*text)
        return -1;
    char* end = nullptr;
    errno = 0;
    const long long v = std::strtoll(text, &end, 10);
    return errno == 0 && *end == '\0' && v >= 0 ? v : -1;
}

// What the process maps now, in bytes.
rlim_t mapped_now()
{
    long pages = 0;
    if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld", &pages) != 1)
            pages = 0;
        std::fclose(f);
    }
    return static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE));
}

bool sane(const PageRequest& r)
{
    constexpr std::int32_t kMaxSide = 1 << 28;
    return r.version == kRequestVersion && r.index >= 0 && r.xres > 0 && r.yres > 0 && r.xres < 1e9 &&
           r.yres < 1e9 && r.x >= 0 && r.y >= 0 && r.width > 0 && r.height > 0 && r.width < kMaxSide &&
           r.height < kMaxSide && (r.bytes_per_pixel == 3 || r.bytes_per_pixel == 4) &&
           r.password_length <= kMaxPassword;
}

}  // namespace

int main(int argc, char** argv)
{
    // First of all, before anything is read: the memory this process may
    // take, and no descriptor of the starter's but the three passed.
    const long long allowance = argc == 3 ? number(argv[1]) : -1;
    const long long starter = argc == 3 ? number(argv[2]) : -1;
    if (allowance < 0 || starter <= 0)
        return kPageBadRequest;
    if (kLimitAddressSpace) {
        const rlim_t limit = mapped_now() + static_cast<rlim_t>(allowance);
        const rlimit as{limit, limit};
        if (setrlimit(RLIMIT_AS, &as) != 0)
            return kPageBadRequest;
    }
    close_range(kPixelsFd + 1, ~0U, 0);
    // Ends with its starter (checked again in case it ended before).
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != static_cast<pid_t>(starter))
        return kPageBadRequest;

    PageRequest request;
    if (!receive_all(kSocketFd, &request, sizeof request) || !sane(request))
        return kPageBadRequest;
    std::string password(request.password_length, '\0');
    if (!password.empty() && !receive_all(kSocketFd, password.data(), password.size()))
        return kPageBadRequest;
    const int w = request.width, h = request.height;
    const std::size_t out_row = static_cast<std::size_t>(w) * static_cast<std::size_t>(request.bytes_per_pixel);

    setErrorCallback(count_error);
    globalParams = std::make_unique<GlobalParams>();
    std::optional<GooString> pw;
    if (!password.empty())
        pw = GooString(password);
    PDFDoc doc(std::make_unique<GooString>("/proc/self/fd/" + std::to_string(kDocumentFd)), pw, pw);
    if (!doc.isOk())
        return doc.getErrorCode() == errEncrypted ? kPageLocked : kPageUnreadable;
    if (request.index >= doc.getNumPages())
        return kPageUnreadable;
    SplashColor paper{255, 255, 255};
    SplashOutputDev out(splashModeRGB8, 4, false, paper);
    const bool aa = request.antialias != 0;
    out.setFontAntialias(aa);
    out.setVectorAntialias(aa);
    out.setFreeTypeHinting(false, false);
    out.startDoc(&doc);
    // The bitmap drawn into (its pixels and their coverage) is by far the
    // largest thing made: it is served from the heap, grown for it
    // beforehand with huge pages behind it, so that its first writes fault
    // once per 2 MB rather than once per page.
    const std::size_t bitmap_bytes = static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4 + (16u << 20);
    if (bitmap_bytes < static_cast<std::size_t>(INT_MAX / 2)) {
        mallopt(M_MMAP_MAX, 0);
        mallopt(M_TRIM_THRESHOLD, INT_MAX);
        if (void* heap = std::malloc(bitmap_bytes)) {
            // (The whole huge pages of it.)
            constexpr std::uintptr_t kHuge = std::uintptr_t{1} << 21;
            const auto start = reinterpret_cast<std::uintptr_t>(heap);
            const std::uintptr_t from = (start + kHuge - 1) & ~(kHuge - 1), to = (start + bitmap_bytes) & ~(kHuge - 1);
            if (to > from)
                madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
            std::free(heap);
        }
    }
    const int before = g_errors, syntax_before = g_syntax_errors;
    doc.displayPageSlice(&out, request.index + 1, request.xres, request.yres, 0, false, true, false, request.x,
                         request.y, w, h);
    SplashBitmap* bitmap = out.getBitmap();
    if (!bitmap || bitmap->getWidth() < w || bitmap->getHeight() < h)
        return kPageUnreadable;
    // Content that decrypts to nothing but errors is not a page.
    if (doc.isEncrypted() && g_errors - before >= 1) {
        bool blank = true;
        for (int row = 0; row < h && blank; ++row) {
            const SplashColorPtr p = bitmap->getDataPtr() + static_cast<std::size_t>(row) * bitmap->getRowSize();
            for (int i = 0; i < w * 3 && blank; ++i)
                blank = p[i] == 255;
        }
        if (blank)
            return kPageUndecrypted;
    }
    const SplashColorPtr src = bitmap->getDataPtr();
    const std::size_t in_row = static_cast<std::size_t>(bitmap->getRowSize());
    DrawnPage drawn;
    drawn.data = reinterpret_cast<std::uintptr_t>(src);
    drawn.row_bytes = in_row;
    drawn.content_errors = static_cast<std::uint32_t>(std::max(0, g_syntax_errors - syntax_before));
    if (!send_all(kSocketFd, &drawn, sizeof drawn))
        _exit(kPageUnreadable);
    // The starter takes the rows, saying how far it has come after each
    // band, and ends the program when it has them all; or it asks for the
    // shared file.
    std::uintptr_t released = 0;
    for (;;) {
        char answer = 0;
        const ssize_t got = read(kSocketFd, &answer, 1);
        if (got < 0 && errno == EINTR)
            continue;
        if (got == 1 && answer == kAnswerToFile)
            break;
        std::uint64_t taken = 0;
        if (got != 1 || answer != kAnswerRelease || !receive_all(kSocketFd, &taken, sizeof taken))
            _exit(kPageUnreadable);
        release_rows(src, in_row, static_cast<std::size_t>(std::min<std::uint64_t>(taken, static_cast<std::uint64_t>(h))),
                     released);
    }
    const std::size_t bytes = out_row * static_cast<std::size_t>(h);
    void* mapped = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, kPixelsFd, 0);
    if (mapped == MAP_FAILED)
        _exit(kPageUnreadable);
    auto* dst = static_cast<std::uint8_t*>(mapped);
    // A band of rows at a time, whose memory is given back once they are
    // in the file: the page is held once, not twice.
    const int band = std::max(1, static_cast<int>((4u << 20) / std::max<std::size_t>(in_row, 1)));
    for (int row = 0; row < h; ++row) {
        if (row > 0 && row % band == 0)
            release_rows(src, in_row, static_cast<std::size_t>(row), released);
        const std::uint8_t* s = src + static_cast<std::size_t>(row) * in_row;
        std::uint8_t* o = dst + static_cast<std::size_t>(row) * out_row;
        if (request.bytes_per_pixel == 3) {
            std::memcpy(o, s, out_row);
            continue;
        }
        for (int c = 0; c < w; ++c, s += 3, o += 4) {
            o[0] = s[2];
            o[1] = s[1];
            o[2] = s[0];
            o[3] = 0;
        }
    }
    // Nothing is torn down: the process ends here.
    _exit(kPageDrawn);
}
