#include "tests/support/pdf_tools.h"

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
    in.get();
    if (magic != "P5" || image.width <= 0 || image.height <= 0)
        return GreyImage{};
    std::size_t offset = static_cast<std::size_t>(in.tellg());
    image.pixels.assign(pgm.begin() + static_cast<std::ptrdiff_t>(offset), pgm.end());
    image.pixels.resize(static_cast<std::size_t>(image.width) * image.height);
    return image;
}
