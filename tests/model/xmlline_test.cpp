/*
 * Tests the line-based XML writer and reader against exact bytes, against printf and against each
 * other. Writer tests create a file in a temporary directory, close it and then compare its
 * content; reader tests split single strings, or read a whole file back through read_all. The
 * number of decimals and the file call hook are state shared between tests, so a test that changes
 * them sets them back before it ends.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "model/xmlline.h"
#include "platform/crt.h"
#include "platform/msgbox.h"
#include "tests/support/temp_dir.h"

namespace {

struct Line {
    XML_LINE_KIND kind;
    std::string name, attributes, text;
};

// Reads until the reader raises its end flag. The flag is tested before the push, so the call that
// meets the end of the file adds no entry.
std::vector<Line> read_all(const std::string& path)
{
    std::vector<Line> lines;
    FILE* f = xml_open(path.c_str(), 0);
    // ASSERT_NE needs a function returning void, so a failed open is recorded here and the
    // function returns an empty list by hand.
    EXPECT_NE(f, nullptr);
    if (!f)
        return lines;
    for (;;) {
        Line l{};
        int end = 0;
        xml_read_line(f, l.kind, l.name, l.attributes, l.text, end);
        if (end)
            break;
        lines.push_back(l);
    }
    xml_close(f);
    return lines;
}

// Every tricky character of the program's code page: markup characters,
// control characters a text may hold, and letters beyond ASCII (e acute,
// the euro sign at 0x80, y diaeresis at 0xFF).
const std::string kAwkward = std::string("A<B & \"C\" 'd' > e\t1\n2\r3 ") + "\xE9\x80\xFF";

}  // namespace

TEST(XmlWriter, LaysOutOneElementPerIndentedLine)
{
    TempDir dir;
    std::string path = dir.file("OUT.XML");
    FILE* f = xml_open(path.c_str(), 1);
    ASSERT_NE(f, nullptr);
    // The setting outlives the test, so tests that depend on it set it first and leave it at 10.
    xml_set_decimals(10);
    xml_prolog(f, 0);
    xml_start_tag(f, 0, "Project", 0);
    // The null name ends the attribute list, so y is not written although it follows. Level 2
    // indents by ten spaces, five per level, and the 1 after the name puts the end tag on the same
    // line.
    xml_start_tag(f, 2, "Point", 1, {{"id", "3"}, {"x", "1.5"}, {nullptr, "ignored"}, {"y", "2"}});
    xml_real_element(f, 1, "Scale", 2.5);
    xml_int_element(f, 1, "Count", -7);
    xml_end_tag(f, 0, "Project");
    // The content is compared after the close, because output may still sit in a buffer before it.
    EXPECT_EQ(xml_close(f), 0);

    EXPECT_EQ(read_file(path), "<?xml version=\"1.0\"?>\r\n"
                               "<Project>\r\n"
                               "          <Point id=\"3\" x=\"1.5\"></Point>\r\n"
                               "     <Scale>2.5000000000</Scale>\r\n"
                               "     <Count>-7</Count>\r\n"
                               "</Project>\r\n");
    xml_set_decimals(2);
    EXPECT_EQ(xml_real_to_str(1.0 / 3), "0.33");
    xml_set_decimals(10);
    EXPECT_EQ(xml_real_to_str(-0.125), "-0.1250000000");
}

// Reals read as printf's "%.<decimals>f" in the C locale gives them: signs
// (also of a zero and of what rounds to zero), halves rounded to even on
// the exact binary value, the largest and smallest magnitudes.
TEST(XmlWriter, RealsAsPrintfWritesThem)
{
    auto printf_text = [](int decimals, double v) {
        // The longest text is a negative number near the double maximum: a sign, 309 digits, a
        // point and 15 decimals, which fits in 512 bytes.
        char buffer[512];
        std::snprintf(buffer, sizeof buffer, "%.*f", decimals, v);
        return std::string(buffer);
    };
    // What an entry exercises depends on the decimals: with 0, 0.5 gives 0 while 1.5 and 2.5 both
    // give 2; with 2, 0.125 gives 0.12. The tiny negative values must keep their sign, as in
    // -0.0000000000.
    const double table[] = {0.0, -0.0, 1.0, -1.0, 0.5, 1.5, 2.5, -2.5, 0.125, -0.125, 0.00000000005, 0.00000000015,
                            0.00000000025, -0.00000000005, 0.000000000049999, 1e-11, -1e-11, 1e-300, -4.9e-324,
                            0.1, 0.7, 1.0 / 3, -2.0 / 3, 9.99999999995, 9.999999999949999, 99999.99999999999,
                            123456789.123456789, -987654321.0000000005, 4503599627370495.5, 9007199254740993.0,
                            1e15, 1e16, -1e17, 1e22, 1.8446744073709552e19, 1e300, -1e308,
                            std::numeric_limits<double>::max(), std::numeric_limits<double>::denorm_min(),
                            std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};
    // The fixed seed makes the engine deliver the same sequence on every run, so a mismatch can be
    // reproduced.
    std::mt19937_64 random(79);
    std::uniform_real_distribution<double> mantissa(-1.0, 1.0);
    std::uniform_int_distribution<int> exponent(-40, 40);
    std::uniform_int_distribution<long long> ticks(-100000000000LL, 100000000000LL);
    for (int decimals : {10, 0, 1, 2, 6, 15}) {
        xml_set_decimals(decimals);
        for (double v : table)
            ASSERT_EQ(xml_real_to_str(v), printf_text(decimals, v)) << decimals << " " << v;
        for (int i = 0; i < 20000; ++i) {
            // Any magnitude; and values a half away from a last decimal.
            const double any = std::ldexp(mantissa(random), exponent(random));
            // With 2 decimals, 12 ticks give 12.5 * 0.01, about 0.125. Such products land on or
            // right beside a half, where a shortcut that scales and rounds would pick the wrong
            // last digit.
            const double half = (static_cast<double>(ticks(random)) + 0.5) * std::pow(10.0, -decimals);
            for (double v : {any, half})
                ASSERT_EQ(xml_real_to_str(v), printf_text(decimals, v)) << decimals << " " << v;
        }
    }
    xml_set_decimals(10);
}

TEST(XmlWriter, OpenFailureIsReported)
{
    TempDir dir;
    // The expected message is registered before the call that raises it. The open fails because
    // the NODIR directory was never created.
    msgbox_script::expect(IDOK, "ERROR(xml_open): Could not open XML file.");
    EXPECT_EQ(xml_open(dir.file("NODIR/OUT.XML").c_str(), 1), nullptr);
    // Reading a missing file fails without a message.
    EXPECT_EQ(xml_open(dir.file("MISSING.XML").c_str(), 0), nullptr);
}

// Files far larger than the writer's buffer: every line whole and in
// order across the blocks, each line end CR LF.
TEST(XmlWriter, LinesAcrossManyBlocksStayWhole)
{
    TempDir dir;
    std::string path = dir.file("BIG.XML");
    FILE* f = xml_open(path.c_str(), 1);
    ASSERT_NE(f, nullptr);
    xml_set_decimals(10);
    std::string expected;
    for (int i = 0; i < 20000; ++i) {
        ASSERT_EQ(xml_real_element(f, 3, "X2D1", i / 3.0), 1);
        // The number comes from xml_real_to_str itself, so this test covers layout and block
        // boundaries; the digits are checked against printf elsewhere.
        expected += "               <X2D1>" + xml_real_to_str(i / 3.0) + "</X2D1>\r\n";
        ASSERT_EQ(xml_text_element(f, 2, "Name", kAwkward.c_str()), 1);
        // Tab, line feed and carriage return become character references, which keeps the element
        // on one line. The three high bytes become UTF-8, for example 0x80 turns into E2 82 AC.
        expected += "          <Name>A&lt;B &amp; &quot;C&quot; &apos;d&apos; &gt; e&#9;1&#10;2&#13;3 "
                    "\xC3\xA9\xE2\x82\xAC\xC3\xBF</Name>\r\n";
    }
    ASSERT_EQ(xml_close(f), 0);
    EXPECT_EQ(read_file(path), expected);
}

// A write that fails (a full disk) fails the stream: the close says so.
TEST(XmlWriter, FailedWriteIsReportedAtTheLatestByTheClose)
{
    TempDir dir;
    std::string path = dir.file("FULL.XML");
    FILE* f = xml_open(path.c_str(), 1);
    ASSERT_NE(f, nullptr);
    // The hook makes write calls fail with ENOSPC and returns 0 for other calls, so the close
    // itself is not made to fail directly.
    crt::set_file_call_hook([](crt::FileCall call, const char*) { return call == crt::FileCall::Write ? ENOSPC : 0; });
    // The results of these two calls are not checked, since buffered text may not reach the disk
    // until the close.
    xml_prolog(f, 0);
    xml_text_element(f, 0, "Name", "x");
    msgbox_script::expect(IDOK, "ERROR(xml_close): Could not close XML file.");
    EXPECT_NE(xml_close(f), 0);
    // The hook would otherwise stay installed and fail the writes of later tests.
    crt::set_file_call_hook({});
}

TEST(XmlReader, ClassifiesAndSplitsLines)
{
    struct Case {
        std::string line;
        XML_LINE_KIND kind;
        std::string name, attributes, text;
    };
    // Attributes keep their leading space, and a declaration or comment returns its content in the
    // name. A start tag with text but no end tag stays XML_START. Without attributes, the slash of
    // <Empty/> stays in the name and the kind is XML_START too.
    const Case cases[] = {
        {"<?xml version=\"1.0\"?>", XML_DECL, " version=\"1.0\"", "", ""},
        {"<!-- note -->", XML_COMMENT, " note ", "", ""},
        {"     <Project>", XML_START, "Project", "", ""},
        {"<Group kind=\"2\">", XML_START, "Group", " kind=\"2\"", ""},
        {"<Detail kind=\"ridge\"/>", XML_ELEMENT, "Detail", " kind=\"ridge\"", ""},
        {"<Name>A &amp; B</Name>", XML_ELEMENT, "Name", "", "A & B"},
        {"<Point id=\"3\"></Point>", XML_ELEMENT, "Point", " id=\"3\"", ""},
        {"<Note>open text", XML_START, "Note", "", "open text"},
        {"<Empty/>", XML_START, "Empty/", "", ""},
        {"</Project>  ", XML_END, "Project", "", ""},
        {"", XML_OTHER, "", "", ""},
        {"plain text", XML_OTHER, "", "", ""},
        {"<", XML_OTHER, "", "", ""},
    };
    for (const Case& c : cases) {
        XML_LINE_KIND kind;
        // The outputs start as "x" so that a field the splitter leaves untouched shows up as a
        // mismatch, also for XML_OTHER lines.
        std::string name = "x", attributes = "x", text = "x";
        xml_split_line(c.line, kind, name, attributes, text);
        EXPECT_EQ(kind, c.kind) << c.line;
        EXPECT_EQ(name, c.name) << c.line;
        EXPECT_EQ(attributes, c.attributes) << c.line;
        EXPECT_EQ(text, c.text) << c.line;
    }
}

TEST(XmlReader, AttributesByPosition)
{
    std::string name, value;
    EXPECT_EQ(xml_get_attr(" a='1' b=\"2\"", 1, name, value), 1);
    EXPECT_EQ(name, "b");
    EXPECT_EQ(value, "2");
    EXPECT_EQ(xml_get_attr(" a='1' b=\"2\"", 0, name, value), 1);
    EXPECT_EQ(name, "a");
    EXPECT_EQ(value, "1");
    // A value ends at the same quote character that opened it, so the double quote inside a='it"s'
    // neither ends it nor shifts the position of b.
    EXPECT_EQ(xml_get_attr(" a='it\"s' b=\"x &lt; y\"", 1, name, value), 1);
    EXPECT_EQ(value, "x < y");
    EXPECT_EQ(xml_get_attr(" a='it\"s'", 0, name, value), 1);
    EXPECT_EQ(value, "it\"s");
    // A position past the last attribute returns 0 and empties both outputs, which still held the
    // previous result.
    EXPECT_EQ(xml_get_attr(" a='1' b=\"2\"", 2, name, value), 0);
    EXPECT_EQ(name, "");
    EXPECT_EQ(value, "");
    EXPECT_EQ(xml_get_attr(" a='unclosed", 0, name, value), 0);
}

TEST(XmlReader, UnescapeReplacesEachCharacterOnce)
{
    // &amp;lt; must become &lt; and stop there; a second pass over the result would turn it into
    // <. Numeric references work in decimal and hex, &#x20AC; maps to the code page byte 0x80, and
    // unknown or empty references stay as they are.
    std::string t = "&amp;lt; &lt;&gt;&apos;&quot; &#65;&#x42; &#x20AC; &bogus; &#;";
    xml_unescape(t);
    EXPECT_EQ(t, "&lt; <>'\" AB \x80 &bogus; &#;");
}

TEST(XmlFile, AwkwardTextRoundTripsThroughWriterAndReader)
{
    TempDir dir;
    std::string path = dir.file("ROUND.XML");
    std::string long_text(500, 'x');
    // The ampersand after 500 plain characters checks that escaping still works at the end of a
    // long text.
    long_text += "&end";
    FILE* f = xml_open(path.c_str(), 1);
    ASSERT_NE(f, nullptr);
    xml_prolog(f, 0);
    xml_start_tag(f, 0, "Objects", 0, {{"title", kAwkward.c_str()}});
    xml_text_element(f, 1, "Name", kAwkward.c_str());
    xml_start_tag(f, 1, "Detail", 1, {{"kind", kAwkward.c_str()}, {"n", "2"}});
    xml_text_element(f, 1, "Long", long_text.c_str());
    xml_end_tag(f, 0, "Objects");
    ASSERT_EQ(xml_close(f), 0);

    std::vector<Line> lines = read_all(path);
    // Six calls wrote six lines. The count holds only because the line breaks inside kAwkward are
    // written as references; raw ones would split the elements.
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0].kind, XML_DECL);
    EXPECT_EQ(lines[1].kind, XML_START);
    std::string name, value;
    ASSERT_EQ(xml_get_attr(lines[1].attributes, 0, name, value), 1);
    EXPECT_EQ(value, kAwkward);
    EXPECT_EQ(lines[2].kind, XML_ELEMENT);
    EXPECT_EQ(lines[2].name, "Name");
    EXPECT_EQ(lines[2].text, kAwkward);
    EXPECT_EQ(lines[3].kind, XML_ELEMENT);
    ASSERT_EQ(xml_get_attr(lines[3].attributes, 0, name, value), 1);
    EXPECT_EQ(name, "kind");
    EXPECT_EQ(value, kAwkward);
    ASSERT_EQ(xml_get_attr(lines[3].attributes, 1, name, value), 1);
    EXPECT_EQ(value, "2");
    EXPECT_EQ(lines[4].text, long_text);
    EXPECT_EQ(lines[5].kind, XML_END);
    EXPECT_EQ(lines[5].name, "Objects");
}

TEST(XmlFile, WrittenFilesAreWellFormed)
{
    // The shell returns nonzero when the tool is not found, and the test is then skipped instead
    // of failed.
    if (std::system("command -v xmllint >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "xmllint (libxml2-utils) is not installed";
    TempDir dir;
    std::string path = dir.file("CHECK.XML");
    std::string controls;
    // Starts at 1 because a zero byte would end the C string. XML 1.0 permits just tab, line feed
    // and carriage return below 0x20, so the writer may not pass the others through, not even as
    // references.
    for (int c = 1; c < 0x20; ++c)
        controls += static_cast<char>(c);
    std::string all_high;
    for (int c = 0x7F; c <= 0xFF; ++c)
        all_high += static_cast<char>(c);
    FILE* f = xml_open(path.c_str(), 1);
    ASSERT_NE(f, nullptr);
    xml_prolog(f, 0);
    xml_start_tag(f, 0, "Report", 0, {{"a", kAwkward.c_str()}, {"b", controls.c_str()}});
    xml_text_element(f, 1, "Text", kAwkward.c_str());
    xml_text_element(f, 1, "Controls", controls.c_str());
    xml_text_element(f, 1, "High", all_high.c_str());
    xml_start_tag(f, 1, "Empty", 1, {{"c", all_high.c_str()}});
    xml_end_tag(f, 0, "Report");
    ASSERT_EQ(xml_close(f), 0);
    // The quotes keep the path one shell argument if it contains spaces.
    std::string cmd = "xmllint --noout '" + path + "'";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << read_file(path);
}

TEST(XmlFile, FilesOfOlderVersionsInCodePageBytesReadUnchanged)
{
    TempDir dir;
    std::string path = dir.file("OLD.XML");
    // The lone byte E9 is not valid UTF-8, and the declaration is the same one the writer now puts
    // before UTF-8 text, so it cannot tell the two apart. The reader has to keep such a byte as it
    // is.
    write_file(path, "<?xml version=\"1.0\"?>\r\n<Name>Caf\xE9 &amp; Bar</Name>\r\n");
    std::vector<Line> lines = read_all(path);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1].text, "Caf\xE9 & Bar");
}
