#pragma once
// The drawing program "vantrel-pdfpage" (platform/pdf/main.cpp) and the
// PDF library (platform/pdf/fsdk.cpp) that starts one for each page drawn:
// what passes between them.
//
// The program is started as
//     vantrel-pdfpage <memory allowance in bytes> <the starter's process id>
// with the socket to the starter at kSocketFd, the document open for
// reading at kDocumentFd and the shared memory file the rows may be left
// in at kPixelsFd. It limits its own address space to what it maps at its
// start plus the allowance before it reads anything, then reads a
// PageRequest and the password's bytes from the socket, draws, and sends
// a DrawnPage: where its rows of red-green-blue pixels lie in its memory,
// and how many errors the page's content held. The starter either copies
// them straight out of its memory, band by band, answering kAnswerRelease
// and the number of rows taken after each band (the program gives their
// memory back, so that the page is held once between the two), and ends
// it; or answers kAnswerToFile, and the program leaves them in the shared
// file in the format asked for and ends with kPageDrawn.
#include <cerrno>
#include <cstddef>
#include <cstdint>

#include <sys/socket.h>
#include <sys/types.h>

namespace pdfpage {

inline constexpr const char* kProgramName = "vantrel-pdfpage";

inline constexpr int kSocketFd = 3;
inline constexpr int kDocumentFd = 4;
inline constexpr int kPixelsFd = 5;

// Changes whenever PageRequest or DrawnPage does: a program of another
// build refuses the page rather than misreading it.
inline constexpr std::uint32_t kRequestVersion = 0x56504402;

// The longest password passed.
inline constexpr std::uint32_t kMaxPassword = 1u << 16;

struct PageRequest {
    std::uint32_t version = kRequestVersion;
    std::int32_t index = 0;            // the page, from 0
    double xres = 72, yres = 72;       // pixels an inch
    std::int32_t x = 0, y = 0;         // the part drawn, in pixels of the whole page
    std::int32_t width = 0, height = 0;
    std::int32_t bytes_per_pixel = 4;  // of the rows left in the shared file: 3 RGB, 4 BGRx
    std::int32_t antialias = 1;
    std::uint32_t password_length = 0;
};

struct DrawnPage {
    std::uint64_t data = 0;
    std::uint64_t row_bytes = 0;
    // The syntax errors the PDF library met in the page's content while
    // drawing it: what they stood for is missing from the page.
    std::uint32_t content_errors = 0;
    std::uint32_t unused = 0;
};

inline constexpr char kAnswerToFile = 'f';
inline constexpr char kAnswerRelease = 'r';  // followed by a std::uint64_t: the rows taken

// The program's exit codes.
enum : int {
    kPageDrawn = 0,
    kPageUnreadable = 10,   // the document or page could not be read
    kPageLocked = 11,       // the password does not open it
    kPageUndecrypted = 12,  // its content does not decrypt to a page
    kPageBadRequest = 13,   // started wrongly, or by another build
};

// Sends or receives all of n bytes down the socket: false when its other
// end is gone first (never a broken pipe's signal).
inline bool send_all(int fd, const void* data, std::size_t n)
{
    const auto* p = static_cast<const std::uint8_t*>(data);
    while (n > 0) {
        const ssize_t w = send(fd, p, n, MSG_NOSIGNAL);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            return false;
        p += w;
        n -= static_cast<std::size_t>(w);
    }
    return true;
}

inline bool receive_all(int fd, void* data, std::size_t n)
{
    auto* p = static_cast<std::uint8_t*>(data);
    while (n > 0) {
        const ssize_t r = recv(fd, p, n, 0);
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            return false;
        p += r;
        n -= static_cast<std::size_t>(r);
    }
    return true;
}

}  // namespace pdfpage
