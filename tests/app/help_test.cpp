// Context help: the topic table, F1 through the keyboard hook and F1 on a
// highlighted menu item.
#include "planview/bars/toolwindows.h"
#include "planview/modes/appmsg.h"
#include "app/plot/plotjob.h"
#include "app/shell/help.h"
#include "geometry/view3d.h"
#include "model/dirs.h"
#include "platform/menu.h"
#include "platform/paths.h"
#include "platform/print/spooler.h"
#include "platform/shell.h"
#include "platform/msgbox.h"
#include "tests/app/shell_fixture.h"
#include "tests/support/temp_dir.h"

#include <filesystem>
#include <fstream>

namespace {

using Help = ShellTest;

std::vector<DWORD_PTR> topics_opened()
{
    std::vector<DWORD_PTR> t;
    for (const auto& c : shell::calls())
        if (c.function == "HtmlHelpA")
            t.push_back(c.data);
    return t;
}

TEST(HelpTopics, CommandTable)
{
    const std::pair<int, int> cases[] = {
        {1000, 50}, {1500, 55}, {1501, 56}, {1509, 56}, {1510, 1006}, {4500, 305}, {6923, 421},
        {6950, 1100}, {8500, 500}, {10000, 604}, {10703, 1004}, {12001, 2001}, {4711, 1006}, {0, 1006},
    };
    for (auto [id, topic] : cases) {
        EXPECT_EQ(command_helptopic(id), topic) << id;
    }
}

TEST(HelpTopics, OpenHelpNamesTheFileAndTopic)
{
    shell::clear_calls();
    open_help(0);
    open_help(352);
    ASSERT_EQ(shell::calls().size(), 2u);
    EXPECT_EQ(shell::calls()[0].target, shell::program_folder() + "help/guide.html");
    EXPECT_EQ(shell::calls()[0].command, HH_HELP_CONTEXT);
    EXPECT_EQ(shell::calls()[0].data, 1006u);
    EXPECT_EQ(shell::calls()[1].data, 352u);
    set_helptopic(205);
    EXPECT_EQ(get_helptopic(), 205);
    open_current_help();
    EXPECT_EQ(shell::calls().back().data, 205u);
    clear_helptopic();
    EXPECT_EQ(get_helptopic(), 0);
}

TEST(HelpGuide, FoundBesideTheProgramOrInstalledElseItsAbsenceIsSaid)
{
    namespace fs = std::filesystem;
    // The build puts the guide beside every program that opens it.
    EXPECT_EQ(user_guide_path(shell::program_folder()), shell::program_folder() + "help/guide.html");

    TempDir tree;
    const std::string bin = tree.file("bin") + "/";
    fs::create_directories(bin);
    EXPECT_EQ(user_guide_path(bin), "");
    EXPECT_EQ(user_guide_path(""), "");
    // Not found: a message names the file and where it belongs.
    shell::clear_calls();
    msgbox_script::expect(IDOK, "the user's guide \"guide.html\" is missing. It belongs in the folder " + bin + "help/");
    EXPECT_EQ(open_user_guide(bin, 0), nullptr);
    EXPECT_TRUE(shell::calls().empty());

    // Installed: share/vantrel/help beside bin.
    fs::create_directories(tree.file("share/vantrel/help"));
    std::ofstream(tree.file("share/vantrel/help/guide.html")) << "<html></html>";
    const std::string installed = bin + "../share/vantrel/help/guide.html";
    EXPECT_EQ(user_guide_path(bin), installed);
    // Beside the program comes first.
    fs::create_directories(bin + "help");
    std::ofstream(bin + "help/guide.html") << "<html></html>";
    EXPECT_EQ(user_guide_path(bin), bin + "help/guide.html");

    // The desktop's opener missing: said in words, naming the guide.
    shell::set_launcher([](const std::string&) { return shell::Opened::no_opener; });
    msgbox_script::expect(IDOK, "the desktop's opener \"xdg-open\" could not be started (it comes with the Debian "
                                "package xdg-utils). The user's guide is the file " + bin + "help/guide.html");
    EXPECT_EQ(open_user_guide(bin, 352), nullptr);
    // The opener ran but no program could open the guide (no browser):
    // said the same way, naming the guide.
    shell::set_launcher([](const std::string&) { return shell::Opened::nothing_opens; });
    msgbox_script::expect(IDOK, "Help cannot be shown: the desktop's opener \"xdg-open\" found no program to open it "
                                "with (a web browser is needed). The user's guide is the file " + bin +
                                    "help/guide.html; open it in a web browser.");
    EXPECT_EQ(open_user_guide(bin, 352), nullptr);
    // Started: nothing said.
    std::vector<std::string> opened;
    shell::set_launcher([&](const std::string& target) {
        opened.push_back(target);
        return shell::Opened::yes;
    });
    EXPECT_NE(open_user_guide(bin, 0), nullptr);
    shell::set_launcher({});
    EXPECT_EQ(opened, std::vector<std::string>{bin + "help/guide.html"});
    EXPECT_EQ(msgbox_script::pending(), 0u);
    EXPECT_EQ(msgbox_script::shown().size(), 3u);
}

// The guide tells where the "PDF File" printer puts its files as the
// printer does: the home folder, or the desktop's Documents folder when
// one is named.
TEST(HelpGuide, SaysWherePrintedPdfFilesGo)
{
    std::ifstream in(user_guide_path(shell::program_folder()));
    ASSERT_TRUE(in);
    std::string guide((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string text;  // the words, the markup and line breaks left out
    bool tag = false;
    for (char c : guide) {
        if (c == '<' || c == '>')
            tag = c == '<';
        else if (!tag)
            text += c == '\n' ? ' ' : c;
    }
    EXPECT_EQ(text.find("in your Documents folder"), std::string::npos);
    EXPECT_NE(text.find("\"PDF File\" saves the sheet as a PDF file named after the document, such as Vantrel "
                        "Document.pdf (Vantrel Document (2).pdf when that name is taken), in your home folder, or "
                        "in the Documents folder your desktop names (XDG_DOCUMENTS_DIR in "
                        "~/.config/user-dirs.dirs) when it has one."),
              std::string::npos);
    EXPECT_NE(text.find("PDF files of the \"PDF File\" printer: your home folder, or the Documents folder your "
                        "desktop names (XDG_DOCUMENTS_DIR in ~/.config/user-dirs.dirs) when it has one."),
              std::string::npos);

    // And so the printer does.
    TempDir home;
    const char* old_home = std::getenv("HOME");
    const std::string saved_home = old_home ? old_home : "";
    const char* old_config = std::getenv("XDG_CONFIG_HOME");
    const std::string saved_config = old_config ? old_config : "";
    setenv("HOME", home.path().c_str(), 1);
    unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(print::documents_folder(), home.path().string());
    std::filesystem::create_directories(home.file(".config"));
    std::filesystem::create_directories(home.file("Papers"));
    std::ofstream(home.file(".config/user-dirs.dirs")) << "XDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n";
    EXPECT_EQ(print::documents_folder(), home.file("Papers"));
    setenv("HOME", saved_home.c_str(), 1);
    if (old_config)
        setenv("XDG_CONFIG_HOME", saved_config.c_str(), 1);
}

TEST_F(Help, F1OpensTheTopicOfWhatRuns)
{
    start();
    SetFocus(main);
    drv.key(VK_F1);
    EXPECT_EQ(topics_opened(), std::vector<DWORD_PTR>{1006});

    // A running mode's topic.
    SendMessageA(main, WM_COMMAND, 2104, 0);
    shell::clear_calls();
    drv.key(VK_F1);
    EXPECT_EQ(topics_opened(), std::vector<DWORD_PTR>{124});
    SendMessageA(main, UM_ENDMODE, 0, 0);

    // A tool-window button under the cursor opens its own help; off the
    // buttons F1 opens the contents.
    const TOOLWINDOW_REC& top = toolwindow_list(0).back();  // File, Project, ...
    POINT at = toolwindow_buttonpos(top, 1, 5);  // Section Defaults
    ClientToScreen(top.hwnd, &at);
    at.x += 5;
    at.y += 5;
    SetCursorPos(at.x, at.y);
    shell::clear_calls();
    drv.key(VK_F1);
    EXPECT_EQ(topics_opened(), std::vector<DWORD_PTR>{static_cast<DWORD_PTR>(command_helptopic(5200))});
    POINT gap = toolwindow_buttonpos(top, 0, 0);
    ClientToScreen(top.hwnd, &gap);
    SetCursorPos(gap.x - 30, gap.y + 5);  // on the toolbar's name
    shell::clear_calls();
    drv.key(VK_F1);
    EXPECT_EQ(topics_opened(), std::vector<DWORD_PTR>{1006});
}

TEST_F(Help, F1InTheActive3DViewOpensItsTopic)
{
    start();
    SendMessageA(main, WM_COMMAND, 2104, 0);  // a mode with its own topic runs
    // A plain window stands for the 3D view.
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "HELPTEST:VIEW3D";
    RegisterClassA(&wc);
    HWND view = CreateWindowExA(0, "HELPTEST:VIEW3D", "3D", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 200,
                                nullptr, nullptr, nullptr, nullptr);
    view3d_state().window = view;
    SetActiveWindow(view);
    SetFocus(view);
    shell::clear_calls();
    drv.key(VK_F1);
    EXPECT_EQ(topics_opened(), std::vector<DWORD_PTR>{1100});
    view3d_state().window = nullptr;
    DestroyWindow(view);
    SendMessageA(main, UM_ENDMODE, 0, 0);
}

TEST_F(Help, F1HeldOrDuringACaptureDoesNothingMore)
{
    start();
    SetFocus(main);
    drv.key_down(VK_F1);
    drv.key_down(VK_F1);  // repeat
    drv.key_up(VK_F1);
    EXPECT_EQ(topics_opened().size(), 1u);

    shell::clear_calls();
    SetCapture(main);
    drv.key(VK_F1);
    EXPECT_TRUE(topics_opened().empty());
    ReleaseCapture();
}

TEST_F(Help, F1OnAMenuItemOpensItsTopicInstead)
{
    start();
    drv.expect_menu([](test::MenuModal& m) {
        m.highlight(8500);  // "&Plot...\tCtrl-P"
        m.hold_key(VK_F1);
        m.idle();
    });
    user::track_menubar(main, 7);
    drv.pump();
    drv.key_up(VK_F1);
    std::vector<DWORD_PTR> topics = topics_opened();
    ASSERT_FALSE(topics.empty());
    EXPECT_EQ(topics.back(), 500u);
    // The command did not run: it would have said that no project is open
    // (a message box nobody expected) and opened no preview.
    EXPECT_EQ(plotpreview_isopen(), 0);
    EXPECT_EQ(shell_state().f1_on_menu, 0);
}

}  // namespace
