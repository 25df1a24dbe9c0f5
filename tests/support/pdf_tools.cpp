/*
 * Runs the poppler command-line tools on a PDF and parses what they print or write into page
 * texts, info fields, word boxes, grey pixels and colours. A tool that fails yields an empty or
 * default result, not a test failure. Tools that write a file do so in a TempDir local to the
 * call.
 */
#include "tests/support/pdf_tools.h"

#include <cmath>
#include <cstdio>
#include <regex>
#include <sstream>

#include "tests/support/private_cups.h"
#include "tests/support/temp_dir.h"

std::vector<std::string> pdf_page_texts(const std::string& path)
{
    std::string out;
    std::vector<std::string> pages;
    if (run_program({"pdftotext", "-layout", path, "-"}, &out) != 0)
        return pages;
    // pdftotext ends each page with a form feed, so "a\fb\f" gives "a" and "b"; anything after the
    // last feed is dropped.
    std::size_t start = 0;
    for (std::size_t ff; (ff = out.find('\f', start)) != std::string::npos; start = ff + 1)
        pages.push_back(out.substr(start, ff - start));
    return pages;
}

std::string pdf_info(const std::string& path, const std::string& field)
{
    std::string out;
    if (run_program({"pdfinfo", path}, &out) != 0)
        return "";
    std::istringstream in(out);
    std::string line;
    // The colon keeps "Page" from matching "Pages: 3". The padding before the value is erased, and
    // a value of spaces alone becomes "".
    while (std::getline(in, line))
        if (line.rfind(field + ":", 0) == 0) {
            std::string v = line.substr(field.size() + 1);
            v.erase(0, v.find_first_not_of(' '));
            return v;
        }
    return "";
}

std::vector<PdfWord> pdf_words(const std::string& path, int page)
{
    std::string out;
    std::vector<PdfWord> words;
    if (run_program({"pdftotext", "-bbox", "-f", std::to_string(page), "-l", std::to_string(page), path, "-"}, &out) != 0)
        return words;
    // Groups 1 to 4 are the box and 5 the text, kept as written: entities such as &amp; stay
    // escaped.
    std::regex word(R"re(<word xMin="([-0-9.]+)" yMin="([-0-9.]+)" xMax="([-0-9.]+)" yMax="([-0-9.]+)">([^<]*)</word>)re");
    for (auto it = std::sregex_iterator(out.begin(), out.end(), word); it != std::sregex_iterator(); ++it) {
        const std::smatch& m = *it;
        words.push_back(PdfWord{m[5], std::stod(m[1]), std::stod(m[2]), std::stod(m[3]), std::stod(m[4])});
    }
    return words;
}

GreyImage pdf_render(const std::string& path, int dpi, int page)
{
    GreyImage image;
    TempDir dir;
    // With -singlefile, pdftoppm adds only ".pgm" to this root, with no page number.
    std::string root = dir.file("page");
    if (run_program({"pdftoppm", "-r", std::to_string(dpi), "-gray", "-singlefile", "-f", std::to_string(page), "-l",
                     std::to_string(page), path, root}) != 0)
        return image;
    std::string pgm = read_file(root + ".pgm");
    // P5 <w> <h> <max>\n<bytes>
    std::istringstream in(pgm);
    std::string magic;
    int max = 0;
    in >> magic >> image.width >> image.height >> max;
    // Takes exactly the one whitespace byte after max. Skipping more could eat pixels, whose bytes
    // may look like whitespace.
    in.get();
    if (magic != "P5" || image.width <= 0 || image.height <= 0)
        return GreyImage{};
    std::size_t offset = static_cast<std::size_t>(in.tellg());
    image.pixels.assign(pgm.begin() + static_cast<std::ptrdiff_t>(offset), pgm.end());
    // Holds pixels to width times height: short data is padded with zeros, extra bytes are cut.
    image.pixels.resize(static_cast<std::size_t>(image.width) * image.height);
    return image;
}

std::set<std::uint32_t> pdf_colours(const std::string& path, int page)
{
    std::set<std::uint32_t> colours;
    TempDir dir;
    const std::string svg = dir.file("page.svg");
    if (run_program({"pdftocairo", "-svg", "-f", std::to_string(page), "-l", std::to_string(page), path, svg}) != 0)
        return colours;
    const std::string text = read_file(svg);
    // Percentages scale to 0..255 with rounding, so 50% gives 128; the first channel's percent
    // sign decides for all three.
    auto channel = [](const std::string& v, bool percent) {
        double d = std::stod(v);
        return static_cast<std::uint32_t>(std::lround(percent ? d * 255.0 / 100.0 : d));
    };
    static const std::regex rgb(R"((?:stroke|fill)[=:]\s*"?rgb\(\s*([0-9.]+)(%?)\s*,\s*([0-9.]+)%?\s*,\s*([0-9.]+)%?\s*\))");
    for (std::sregex_iterator it(text.begin(), text.end(), rgb), end; it != end; ++it) {
        const bool percent = (*it)[2].length() > 0;
        colours.insert(channel((*it)[1], percent) | channel((*it)[3], percent) << 8 | channel((*it)[4], percent) << 16);
    }
    static const std::regex hex(R"((?:stroke|fill)[=:]\s*"?#([0-9a-fA-F]{6}))");
    for (std::sregex_iterator it(text.begin(), text.end(), hex), end; it != end; ++it) {
        const std::uint32_t v = static_cast<std::uint32_t>(std::stoul((*it)[1], nullptr, 16));
        // Red goes in the low byte, as in the rgb() case above: #FF8000 becomes 0x0080FF, so both
        // notations of one colour make one entry.
        colours.insert((v >> 16 & 0xFF) | (v >> 8 & 0xFF) << 8 | (v & 0xFF) << 16);
    }
    return colours;
}
