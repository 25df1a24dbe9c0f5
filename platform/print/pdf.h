#pragma once
// PDF documents made of recorded pages: each page is played through a
// vector DC onto a cairo PDF surface.
#include <memory>
#include <string>

#include "platform/gdi/internal.h"

namespace print {

// The sheet of a printer DC in device pixels and PDF points.
struct PageSize {
    gdi::DeviceCaps caps;      // printable area, resolution, sheet, offsets
    double width_pt = 612, height_pt = 792;
};

class PdfWriter {
public:
    // A PDF at `path` (which must exist, empty); null when cairo cannot
    // write there.
    static std::unique_ptr<PdfWriter> create(const std::string& path, const PageSize& size, const std::string& title);
    ~PdfWriter();
    PdfWriter(const PdfWriter&) = delete;
    PdfWriter& operator=(const PdfWriter&) = delete;

    // Adds one page drawn by the recording (device pixels of the printable area).
    bool add_page(const gdi::EnhMetaFile& page, const PageSize& size);
    // Writes the rest of the file; false (with cairo's reason) on failure.
    bool finish(std::string& error);

private:
    struct Impl;
    explicit PdfWriter(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace print
