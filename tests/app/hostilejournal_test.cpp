// The readers that complete an interrupted save of the files they read (the
// border files of the title block, the header notes, the palette's COLOR.LST
// and COLOR.PRJ, the project's MULT.HDR and COMMENTS.TXT) meet a journal
// made to harm in the auxiliary-files folder or the project's: each writes
// and renames nothing outside the folder, neither hangs nor aborts, sets
// aside with one box a journal it cannot apply, reads again as before, and
// the folder's later saves work.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "model/colorstore.h"
#include "model/dirs.h"
#include "model/header.h"
#include "model/lifecycle.h"
#include "output/borders.h"
#include "platform/msgbox.h"
#include "tests/model/lifecycle_fixture.h"
#include "tests/support/hostile_journal.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

// A reader: the folder of its files, the files a journal names (the first
// is the one made a link; the reader reads it or a file saved with it),
// and the reading.
struct Reader {
    const char* name;
    bool aux;
    std::vector<std::string> files;
    std::function<void()> read;
};

std::vector<Reader> readers()
{
    auto title = [] {
        char value[256] = {};
        h_get_value(4, value);
    };
    return {
        {"border file (title block)", true, {"A.BDR"}, [] { read_border_file(0); }},
        {"header notes", true, {"HDRNOTE1.TXT"}, [] { create_project_hdrnotes(); }},
        {"palette COLOR.LST", true, {"COLOR.LST"}, [] {
             open_color(0, 0);
             close_color();
         }},
        {"palette COLOR.PRJ", false, {"COLOR.PRJ"}, [] {
             open_color(0, 1);
             close_color();
         }},
        {"title MULT.HDR", false, {"MULT.HDR", "COMMENTS.TXT"}, title},
        {"title COMMENTS.TXT", false, {"COMMENTS.TXT", "MULT.HDR"}, title},
    };
}

COLOR_REC scheme(const char* name)
{
    COLOR_REC rec;
    std::strncpy(rec.name, name, COLOR_NAME_LEN - 1);
    rec.red_high = 200;
    return rec;
}

class HostileJournalReaders : public ClosedProjectTest {
protected:
    void SetUp() override
    {
        ClosedProjectTest::SetUp();
        msgbox_script::set_unexpected_handler([](const msgbox_script::Box&) {});
    }
    fs::path root() const { return dir_.path(); }
    fs::path aux() const { return root() / "AUX"; }
    fs::path job() const { return root() / "JOB.DIR"; }
    void open_job()
    {
        program_dirs().projects_dir = root().string() + "/";
        program_dirs().project_name = "JOB";
        ASSERT_EQ(openproj(nullptr), 1);
    }
};

}  // namespace

TEST_F(HostileJournalReaders, EachReaderHarmsNothingOutsideAndTheFolderIsUsedAsItStands)
{
    const fs::path outside = root() / "OUTSIDE";
    for (const Reader& r : readers()) {
        for (const test::HostileJournal& c : test::hostile_journals()) {
            SCOPED_TRACE(std::string(r.name) + ": " + c.name);
            if (project_flags().project_open)
                closeproj(nullptr, CLOSE_DISCARD);
            fs::remove_all(job());
            fs::remove_all(root() / "JOB.TMP");
            fs::remove_all(aux());
            fs::create_directories(aux());
            fs::remove_all(outside);
            fs::create_directories(outside);
            open_job();
            // The folder's files as a save left them.
            const std::vector<COLOR_REC> first{scheme("ONE")};
            ASSERT_EQ(write_color_schemes(&first, scheme("ONE")), 1);
            const fs::path dir = r.aux ? aux() : job();
            std::vector<test::JournalData> files;
            for (const std::string& f : r.files)
                files.push_back({f, read_file((dir / f).string())});
            c.make(dir, outside, files);
            const std::string wrong = test::read_hostile(c, dir, outside, files, [&] {
                r.read();
                return true;
            });
            EXPECT_EQ(wrong, "");
            if (!wrong.empty())
                continue;
            // Read again, and saved: the folder is used as its files stand.
            msgbox_script::clear_shown();
            r.read();
            const std::vector<COLOR_REC> schemes{scheme("ONE"), scheme("TWO")};
            EXPECT_EQ(write_color_schemes(&schemes, scheme("TWO")), 1);
            EXPECT_EQ(write_color_schemes(nullptr, scheme("THREE")), 1);
            EXPECT_TRUE(test::journal_boxes().empty()) << test::journal_boxes().front();
        }
    }
    if (project_flags().project_open)
        closeproj(nullptr, CLOSE_DISCARD);
}
