#pragma once
// Reading PDFs in tests through poppler's command line tools.
#include <cstdint>
#include <set>
#include <string>
#include <vector>

// The text of each page (pdftotext -layout); empty when the file cannot be read.
std::vector<std::string> pdf_page_texts(const std::string& path);
// A field of pdfinfo ("Pages", "Page size", ...), blanks trimmed; "" when missing.
std::string pdf_info(const std::string& path, const std::string& field);

// The words of a page with their boxes in points (pdftotext -bbox).
struct PdfWord {
    std::string text;
    double x_min = 0, y_min = 0, x_max = 0, y_max = 0;
};
std::vector<PdfWord> pdf_words(const std::string& path, int page = 1);

// A page rendered in grey (pdftoppm), one byte a pixel, rows top-down.
struct GreyImage {
    int width = 0, height = 0;
    std::vector<std::uint8_t> pixels;
    std::uint8_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};
GreyImage pdf_render(const std::string& path, int dpi, int page = 1);

// The colours a page's strokes and fills are drawn in (pdftocairo -svg),
// each r | g << 8 | b << 16 as RGB() packs it; empty when it cannot be read.
std::set<std::uint32_t> pdf_colours(const std::string& path, int page = 1);
