#pragma once
// A vector sink that keeps what a vector DC hands on, for reading drawn
// figures back (tests of printed pages).
#include <memory>
#include <optional>
#include <vector>

#include "platform/gdi/vector.h"

struct RecordingSink : gdi::VectorSink {
    struct Path {
        gdi::VectorPath path;
        std::optional<gdi::VectorFill> fill;
        std::optional<gdi::VectorStroke> stroke;
    };
    std::vector<Path> paths;
    std::vector<gdi::VectorGlyphRun> runs;
    std::vector<gdi::VectorImage> images;

    void path(const gdi::VectorPath& p, const gdi::VectorFill* f, const gdi::VectorStroke* s) override
    {
        paths.push_back({p, f ? std::optional(*f) : std::nullopt, s ? std::optional(*s) : std::nullopt});
    }
    void text(const gdi::VectorGlyphRun& run) override { runs.push_back(run); }
    void image(const gdi::VectorImage& image) override { images.push_back(image); }
};

// Plays a recorded picture through a vector DC of the given size and
// resolution into a fresh sink.
inline std::shared_ptr<RecordingSink> replay(HENHMETAFILE picture, int width, int height, int dpi)
{
    auto sink = std::make_shared<RecordingSink>();
    gdi::DeviceCaps caps;
    caps.horzres = width;
    caps.vertres = height;
    caps.logpixelsx = caps.logpixelsy = dpi;
    HDC dc = gdi_create_vector_dc(sink, caps);
    PlayEnhMetaFile(dc, picture, nullptr);
    DeleteDC(dc);
    return sink;
}
