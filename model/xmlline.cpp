#include "model/xmlline.h"

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>

#include "model/message.h"
#include "model/recfile.h"
#include "model/savefile.h"
#include "model/strhelp.h"
#include "platform/codepage.h"

namespace {

int g_decimals = 10;

// Size of the reading buffer: a line is read in pieces of this size less
// one and joined, so long lines are read whole.
constexpr int XML_LINE_BUFFER = 350;

// Files opened for writing: the lines gather in a block of the writer
// and reach the stream in writes of this size, not one write per line;
// the stream has a buffer of its own of the same size. Both belong to the
// stream until xml_close.
constexpr std::size_t XML_WRITE_BUFFER = 64 * 1024;

struct WriteStream {
    std::unique_ptr<char[]> buffer;
    std::string block;
    bool failed = false;
};

std::map<FILE*, WriteStream>& write_streams()
{
    static std::map<FILE*, WriteStream> streams;
    return streams;
}

// The last stream looked up, as lines of one file follow one another.
FILE* g_last_stream = nullptr;
WriteStream* g_last_write = nullptr;

WriteStream* write_stream(FILE* stream)
{
    if (stream == g_last_stream)
        return g_last_write;
    auto found = write_streams().find(stream);
    g_last_stream = stream;
    g_last_write = found == write_streams().end() ? nullptr : &found->second;
    return g_last_write;
}

// Hands the gathered lines to the stream; a failed or short write stays
// the file's failure.
void flush_block(FILE* stream, WriteStream& w)
{
    if (w.block.empty())
        return;
    const bool taken = std::fwrite(w.block.data(), 1, w.block.size(), stream) == w.block.size();
    w.failed = w.failed || !taken || crt::stream_failed(stream);
    w.block.clear();
}

// The line being put together. It is kept between calls, so once it has
// grown to the longest line a written line costs no allocation.
std::string& line_buffer()
{
    thread_local std::string line;
    return line;
}

// Starts a line: the indentation of its level.
std::string& begin_line(int level)
{
    std::string& line = line_buffer();
    line.assign(static_cast<std::size_t>(level > 0 ? level : 0) * 5, ' ');
    return line;
}

// Whether append_text changes c.
bool changed_in_text(char c, bool escape, bool utf8)
{
    const auto u = static_cast<unsigned char>(c);
    if (u >= 0x80)
        return utf8;
    return escape && (u < 0x20 || c == '"' || c == '&' || c == '\'' || c == '<' || c == '>');
}

// Appends text, with escape as xml_escaped forms it, with utf8 converted
// from code page 1252 to UTF-8 as the file holds it.
void append_text(std::string& out, std::string_view text, bool escape, bool utf8 = true)
{
    // The runs of characters that stay as they are go over whole.
    const char* run = text.data();
    const char* const end = run + text.size();
    for (const char* p = run; p != end; ++p) {
        const char c = *p;
        if (!changed_in_text(c, escape, utf8))
            continue;
        out.append(run, static_cast<std::size_t>(p - run));
        run = p + 1;
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0x80 && utf8) {
            out += cp1252_to_utf8(std::string_view(&c, 1));
            continue;
        }
        switch (c) {
        case '"': out += "&quot;"; break;
        case '&': out += "&amp;"; break;
        case '\'': out += "&apos;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '\t': out += "&#9;"; break;
        case '\n': out += "&#10;"; break;
        case '\r': out += "&#13;"; break;
        default:
            // The other control characters have no form in XML 1.0.
            out += u < 0x20 ? '?' : c;
        }
    }
    out.append(run, static_cast<std::size_t>(end - run));
}

// Hands the bytes to the stream in one call; 1 when the stream took them
// and has not failed.
int put_bytes(FILE* stream, const std::string& bytes)
{
    if (!stream)
        return 0;
    if (WriteStream* w = write_stream(stream)) {
        w->block += bytes;
        if (w->block.size() >= XML_WRITE_BUFFER)
            flush_block(stream, *w);
        return w->failed ? 0 : 1;
    }
    const bool taken = std::fwrite(bytes.data(), 1, bytes.size(), stream) == bytes.size();
    return taken && !crt::stream_failed(stream) ? 1 : 0;
}

// Ends the line and hands it to the stream.
int write_line(FILE* stream, std::string& line)
{
    line += '\n';
    return put_bytes(stream, line);
}

// A real value as "%.<decimals>f" (C locale) in buffer; "0" when it does
// not fit.
constexpr std::size_t REAL_TEXT_SIZE = 400;
std::string_view real_text(char (&buffer)[REAL_TEXT_SIZE], double value)
{
    const auto [end, ec] = std::to_chars(buffer, buffer + REAL_TEXT_SIZE, value, std::chars_format::fixed, g_decimals);
    if (ec != std::errc())
        return "0";
    return std::string_view(buffer, static_cast<std::size_t>(end - buffer));
}

// "<name>text</name>" with the text escaped.
int element_line(FILE* stream, int level, std::string_view name, std::string_view text)
{
    std::string& line = begin_line(level);
    line += '<';
    append_text(line, name, false);
    line += '>';
    append_text(line, text, true);
    line += "</";
    append_text(line, name, false);
    line += '>';
    return write_line(stream, line);
}

// Number of bytes of a UTF-8 sequence starting with c, 0 when c cannot
// start one.
int utf8_length(unsigned char c)
{
    if (c < 0x80)
        return 1;
    if (c >= 0xC2 && c <= 0xDF)
        return 2;
    if ((c & 0xF0) == 0xE0)
        return 3;
    if (c >= 0xF0 && c <= 0xF4)
        return 4;
    return 0;
}

// True when text holds at least one non-ASCII character and is valid UTF-8.
bool is_utf8_text(std::string_view text)
{
    bool wide = false;
    for (std::size_t i = 0; i < text.size();) {
        int len = utf8_length(static_cast<unsigned char>(text[i]));
        if (len == 0 || i + static_cast<std::size_t>(len) > text.size())
            return false;
        for (int k = 1; k < len; ++k)
            if ((static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]) & 0xC0) != 0x80)
                return false;
        if (len > 1)
            wide = true;
        i += static_cast<std::size_t>(len);
    }
    return wide;
}

// The code page 1252 text of one code point ('?' when it has none).
std::string from_code_point(std::uint32_t cp)
{
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF))
        return std::string(1, static_cast<char>(cp));
    std::string utf8;
    if (cp < 0x800) {
        utf8.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        utf8.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        utf8.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        utf8.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        utf8.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        return "?";
    }
    return utf8_to_cp1252(utf8);
}

// A numeric character reference "&#<digits>;" or "&#x<hex>;" at text[pos]:
// its length (0 when there is none) and its code point.
std::size_t numeric_reference(std::string_view text, std::size_t pos, std::uint32_t& cp)
{
    std::size_t i = pos + 2;
    if (i > text.size() || text.substr(pos, 2) != "&#")
        return 0;
    int base = 10;
    if (i < text.size() && (text[i] == 'x' || text[i] == 'X')) {
        base = 16;
        ++i;
    }
    std::size_t digits_start = i;
    cp = 0;
    while (i < text.size() && i - digits_start < 8) {
        char c = text[i];
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            break;
        cp = cp * static_cast<std::uint32_t>(base) + static_cast<std::uint32_t>(d);
        ++i;
    }
    if (i == digits_start || i >= text.size() || text[i] != ';')
        return 0;
    return i + 1 - pos;
}

// Reads one whole line (without its line end); false at the end of file.
bool read_whole_line(FILE* stream, std::string& line)
{
    line.clear();
    char buffer[XML_LINE_BUFFER];
    bool any = false;
    while (safe_fgets(buffer, XML_LINE_BUFFER, stream)) {
        any = true;
        line += buffer;
        if (!line.empty() && line.back() == '\n')
            break;
    }
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.pop_back();
    return any;
}

}  // namespace

FILE* xml_open(const char* path, int mode)
{
    if (mode == 1 || mode == 2) {
        FILE* f = mode == 1 ? open_saved_stream(path, "w+t") : retry_fopen(path, "w+t");
        if (!f) {
            show_message("ERROR(xml_open): Could not open XML file.");
            return nullptr;
        }
        // The stream comes unbuffered; it is given a buffer of its own
        // (without one, stdio keeps its single byte).
        WriteStream w;
        w.buffer = std::make_unique<char[]>(XML_WRITE_BUFFER);
        if (std::setvbuf(f, w.buffer.get(), _IOFBF, XML_WRITE_BUFFER) != 0)
            w.buffer.reset();
        w.block.reserve(XML_WRITE_BUFFER + 1024);
        write_streams()[f] = std::move(w);
        g_last_stream = nullptr;
        return f;
    }
    // A file that may not be written (read-only media) is still read.
    if (FILE* f = retry_fopen(path, "r+t"))
        return f;
    return retry_fopen(path, "rt");
}

int xml_close(FILE* stream)
{
    // What the buffer still holds is written first, so that a failed write
    // is the stream's failure as any earlier one.
    bool failed = false;
    if (stream) {
        if (WriteStream* w = write_stream(stream)) {
            flush_block(stream, *w);
            failed = w->failed;
        }
        std::fflush(stream);
    }
    int result = close_saved_stream(stream);
    if (failed && result == 0)
        result = EOF;
    write_streams().erase(stream);
    g_last_stream = nullptr;
    if (result != 0)
        show_message("ERROR(xml_close): Could not close XML file.");
    return result;
}

void xml_discard(FILE* stream)
{
    if (!stream)
        return;
    // Closed before its buffer goes.
    discard_saved_stream(stream);
    write_streams().erase(stream);
    g_last_stream = nullptr;
}

void xml_set_decimals(int n) { g_decimals = n < 0 ? 0 : n; }

int xml_prolog(FILE* stream, int level)
{
    std::string& line = begin_line(level);
    line += "<?xml version=\"1.0\"?>";
    return write_line(stream, line);
}

int xml_start_tag(FILE* stream, int level, const char* name, int empty, std::initializer_list<XML_ATTR> attributes)
{
    std::string& line = begin_line(level);
    line += '<';
    append_text(line, name, false);
    for (const XML_ATTR& a : attributes) {
        if (!a.name || !a.value)
            break;
        line += ' ';
        append_text(line, a.name, false);
        line += "=\"";
        append_text(line, a.value, true);
        line += '"';
    }
    line += '>';
    if (empty) {
        line += "</";
        append_text(line, name, false);
        line += '>';
    }
    return write_line(stream, line);
}

int xml_end_tag(FILE* stream, int level, const char* name)
{
    std::string& line = begin_line(level);
    line += "</";
    append_text(line, name, false);
    line += '>';
    return write_line(stream, line);
}

int xml_text_element(FILE* stream, int level, const char* name, const char* text)
{
    return element_line(stream, level, name, text ? text : "");
}

int xml_int_element(FILE* stream, int level, const char* name, int value)
{
    char buffer[16];
    const char* end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    return element_line(stream, level, name, std::string_view(buffer, static_cast<std::size_t>(end - buffer)));
}

int xml_real_element(FILE* stream, int level, const char* name, double value)
{
    char buffer[REAL_TEXT_SIZE];
    return element_line(stream, level, name, real_text(buffer, value));
}

std::string xml_int_to_str(int value) { return std::to_string(value); }

std::string xml_real_to_str(double value)
{
    char buffer[REAL_TEXT_SIZE];
    return std::string(real_text(buffer, value));
}

std::string xml_escaped(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    append_text(out, text, true, false);
    return out;
}

int xml_escape(FILE* stream, std::string_view text)
{
    std::string& out = line_buffer();
    out.clear();
    append_text(out, text, true);
    return put_bytes(stream, out);
}

void xml_unescape(std::string& text)
{
    static constexpr struct {
        std::string_view entity;
        char c;
    } kEntities[] = {{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&apos;", '\''}, {"&quot;", '"'}};
    std::string out;
    out.reserve(text.size());
    std::string_view in = text;
    for (std::size_t i = 0; i < in.size();) {
        if (in[i] == '&') {
            bool done = false;
            for (const auto& e : kEntities) {
                if (in.substr(i, e.entity.size()) == e.entity) {
                    out += e.c;
                    i += e.entity.size();
                    done = true;
                    break;
                }
            }
            if (done)
                continue;
            std::uint32_t cp = 0;
            if (std::size_t n = numeric_reference(in, i, cp)) {
                out += from_code_point(cp);
                i += n;
                continue;
            }
        }
        out += in[i++];
    }
    text = std::move(out);
}

void xml_split_line(std::string line, XML_LINE_KIND& kind, std::string& name, std::string& attributes,
                    std::string& text)
{
    kind = XML_OTHER;
    name.clear();
    attributes.clear();
    text.clear();
    trim_blanks(line, 1);

    if (line.size() >= 5 && line.starts_with("<?xml")) {
        kind = XML_DECL;
        if (line.size() > 7)
            name = line.substr(5, line.size() - 7);
    } else if (line.size() > 3 && line.starts_with("<!--")) {
        kind = XML_COMMENT;
        if (line.size() > 7)
            name = line.substr(4, line.size() - 7);
    } else if (!line.empty() && line[0] == '<') {
        int state = 0;
        for (std::size_t i = 1; i < line.size(); ++i) {
            char c = line[i];
            bool stop = false;
            switch (state) {
            case 0:
                if (c == '/') {
                    kind = XML_END;
                    state = 4;
                } else {
                    kind = XML_START;
                    name += c;
                    state = 1;
                }
                break;
            case 1:
                if (c == ' ') {
                    attributes += c;
                    state = 2;
                } else if (c == '>') {
                    state = 3;
                } else {
                    name += c;
                }
                break;
            case 2:
                if (c == '>' && !attributes.empty() && attributes.back() == '/') {
                    attributes.pop_back();
                    kind = XML_ELEMENT;
                    stop = true;
                } else if (c == '>') {
                    state = 3;
                } else {
                    attributes += c;
                }
                break;
            case 3:
                if (c == '<') {
                    kind = XML_ELEMENT;
                    stop = true;
                } else {
                    text += c;
                }
                break;
            default:
                if (c == '>')
                    stop = true;
                else
                    name += c;
            }
            if (stop)
                break;
        }
    }
    xml_unescape(name);
    xml_unescape(text);
}

void xml_read_line(FILE* stream, XML_LINE_KIND& kind, std::string& name, std::string& attributes, std::string& text,
                   int& end)
{
    kind = XML_OTHER;
    name.clear();
    attributes.clear();
    text.clear();
    end = 0;
    std::string line;
    if (!read_whole_line(stream, line)) {
        end = 1;
        return;
    }
    if (is_utf8_text(line))
        line = utf8_to_cp1252(line);
    xml_split_line(std::move(line), kind, name, attributes, text);
}

int xml_get_attr(std::string_view attributes, int n, std::string& name, std::string& value)
{
    name.clear();
    value.clear();
    std::size_t i = 0;
    for (int index = 0; index <= n; ++index) {
        std::string this_name;
        while (i < attributes.size() && attributes[i] != '=')
            this_name += attributes[i++];
        if (i >= attributes.size())
            return 0;
        ++i;
        while (i < attributes.size() && attributes[i] != '"' && attributes[i] != '\'')
            ++i;
        if (i >= attributes.size())
            return 0;
        char quote = attributes[i++];
        std::size_t close = attributes.find(quote, i);
        if (close == std::string_view::npos)
            return 0;
        if (index == n) {
            name = this_name;
            trim_blanks(name, 1);
            value.assign(attributes.substr(i, close - i));
            xml_unescape(name);
            xml_unescape(value);
            return 1;
        }
        i = close + 1;
    }
    return 0;
}
