// cairo and CUPS are opened by the first document printed or the first
// look at the printers, never at start-up, and printing works through them.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>

#include "platform/gdi.h"
#include "platform/gdi/internal.h"
#include "platform/print/pdf.h"
#include "platform/print/spooler.h"

namespace {

// RTLD_NOLOAD gives a handle only if the library is already in the process, so asking does not
// load it. A handle that is given adds a reference, which dlclose drops again.
bool loaded(const char* soname)
{
    void* h = dlopen(soname, RTLD_NOW | RTLD_NOLOAD);
    if (h)
        dlclose(h);
    return h != nullptr;
}

TEST(LazyPrinting, TheLibrariesAreOpenedByTheirFirstUse)
{
    // Holds only while nothing earlier in this process has opened either library, so a test that
    // prints cannot run before this one in the same program.
    ASSERT_FALSE(loaded("libcairo.so.2"));
    ASSERT_FALSE(loaded("libcups.so.2"));

    char dir[] = "/tmp/lazyprint-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string pdf = std::string(dir) + "/page.pdf";
    std::ofstream(pdf).close();

    print::PageSize size;
    auto writer = print::PdfWriter::create(pdf, size, "Lazy");
    ASSERT_NE(writer, nullptr);
    EXPECT_TRUE(loaded("libcairo.so.2"));
    EXPECT_FALSE(loaded("libcups.so.2"));
    HDC rec = CreateEnhMetaFileA(nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(rec, nullptr);
    Rectangle(rec, 10, 10, 200, 100);
    HENHMETAFILE page = CloseEnhMetaFile(rec);
    ASSERT_NE(page, nullptr);
    auto recorded = gdi::find<gdi::EnhMetaFile>(page);
    ASSERT_NE(recorded, nullptr);
    EXPECT_TRUE(writer->add_page(*recorded, size));
    std::string error;
    EXPECT_TRUE(writer->finish(error)) << error;
    writer.reset();
    DeleteEnhMetaFile(page);
    std::ifstream in(pdf, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes.rfind("%PDF-", 0), 0u);

    // No print service here: the list still has "PDF File", at once.
    setenv("CUPS_SERVER", (std::string(dir) + "/no-cups.sock").c_str(), 1);
    std::vector<print::Printer> printers;
    // CUPS_SERVER now names a socket that does not exist in the new directory, which keeps the
    // machine's own printers out of the list. It has to be set before this first use of CUPS.
    print::list_printers(printers);
    EXPECT_TRUE(loaded("libcups.so.2"));
    ASSERT_EQ(printers.size(), 1u);
    EXPECT_EQ(printers.front().name, print::PDF_FILE_PRINTER);

    // rmdir removes only an empty directory, so the file goes first.
    unlink(pdf.c_str());
    rmdir(dir);
}

}  // namespace
