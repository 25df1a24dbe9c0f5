/*
 * Decodes bilevel images in Modified Huffman or Group 4 coding into a page whose set bits are
 * white. generate_huffmantree turns the code texts into three shared trees, for modes, white runs
 * and black runs, and must succeed before a decoder is called, since an empty tree makes every
 * code unknown. The decoders take bits from a reader, walk a tree to a finished code, add up run
 * lengths and clear the bits of the runs to be painted. Group 4 also keeps the colour changes of
 * the previous line, because each line is coded against the one above.
 */
#include "annotations/ccitt.h"

#include <cstring>

#include "model/message.h"

namespace {

// Run-length codes of ITU-T T.4, terminating (0..63) and make-up (64..1728).
const char* const WHITE_TERM[64] = {
    "00110101", "000111",   "0111",     "1000",     "1011",     "1100",     "1110",     "1111",
    "10011",    "10100",    "00111",    "01000",    "001000",   "000011",   "110100",   "110101",
    "101010",   "101011",   "0100111",  "0001100",  "0001000",  "0010111",  "0000011",  "0000100",
    "0101000",  "0101011",  "0010011",  "0100100",  "0011000",  "00000010", "00000011", "00011010",
    "00011011", "00010010", "00010011", "00010100", "00010101", "00010110", "00010111", "00101000",
    "00101001", "00101010", "00101011", "00101100", "00101101", "00000100", "00000101", "00001010",
    "00001011", "01010010", "01010011", "01010100", "01010101", "00100100", "00100101", "01011000",
    "01011001", "01011010", "01011011", "01001010", "01001011", "00110010", "00110011", "00110100",
};
// Entry i stands for a run of 64 * (i + 1) pixels, so the first is 64 and the last 1728; the order
// must not change.
const char* const WHITE_MAKEUP[27] = {
    "11011",     "10010",     "010111",    "0110111",   "00110110",  "00110111",  "01100100",
    "01100101",  "01101000",  "01100111",  "011001100", "011001101", "011010010", "011010011",
    "011010100", "011010101", "011010110", "011010111", "011011000", "011011001", "011011010",
    "011011011", "010011000", "010011001", "010011010", "011000",    "010011011",
};
const char* const BLACK_TERM[64] = {
    "0000110111",   "010",          "11",           "10",           "011",          "0011",
    "0010",         "00011",        "000101",       "000100",       "0000100",      "0000101",
    "0000111",      "00000100",     "00000111",     "000011000",    "0000010111",   "0000011000",
    "0000001000",   "00001100111",  "00001101000",  "00001101100",  "00000110111",  "00000101000",
    "00000010111",  "00000011000",  "000011001010", "000011001011", "000011001100", "000011001101",
    "000001101000", "000001101001", "000001101010", "000001101011", "000011010010", "000011010011",
    "000011010100", "000011010101", "000011010110", "000011010111", "000001101100", "000001101101",
    "000011011010", "000011011011", "000001010100", "000001010101", "000001010110", "000001010111",
    "000001100100", "000001100101", "000001010010", "000001010011", "000000100100", "000000110111",
    "000000111000", "000000100111", "000000101000", "000001011000", "000001011001", "000000101011",
    "000000101100", "000001011010", "000001100110", "000001100111",
};
const char* const BLACK_MAKEUP[27] = {
    "0000001111",    "000011001000",  "000011001001",  "000001011011",  "000000110011",  "000000110100",
    "000000110101",  "0000001101100", "0000001101101", "0000001001010", "0000001001011", "0000001001100",
    "0000001001101", "0000001110010", "0000001110011", "0000001110100", "0000001110101", "0000001110110",
    "0000001110111", "0000001010010", "0000001010011", "0000001010100", "0000001010101", "0000001011010",
    "0000001011011", "0000001100100", "0000001100101",
};
// Extended make-up codes 1792..2560, common to both colours.
const char* const EXTENDED_MAKEUP[13] = {
    "00000001000",  "00000001100",  "00000001101",  "000000010010", "000000010011",
    "000000010100", "000000010101", "000000010110", "000000010111", "000000011100",
    "000000011101", "000000011110", "000000011111",
};
// Entered in both run trees, so that an end of line is recognised as a code of its own; read_code
// then reports it as unknown.
const char* const EOL_CODE = "000000000001";

// The value counts for vertical codes alone: the distance from b1 to the new change, positive to
// the right. "011" puts the change one pixel right of b1, "010" one pixel left.
struct ModeCode {
    const char* code;
    std::int32_t kind;
    std::int32_t value;
};
const ModeCode MODE_CODES[10] = {
    {"0001", CODE_PASS, 0},         {"001", CODE_HORIZONTAL, 0},    {"1", CODE_VERTICAL, 0},
    {"011", CODE_VERTICAL, 1},      {"000011", CODE_VERTICAL, 2},   {"0000011", CODE_VERTICAL, 3},
    {"010", CODE_VERTICAL, -1},     {"000010", CODE_VERTICAL, -2},  {"0000010", CODE_VERTICAL, -3},
    {"000000000001000000000001", CODE_EOFB, 0},
};

// Indexed by TREE_SELECT and shared by all decoding. g_ready turns true only after the three trees
// are complete.
CODETREE g_trees[3];
bool g_ready = false;

// Reads bits most significant first; past the end it reports the end.
class BitReader {
public:
    BitReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    // 0 or 1; -1 at the end of the data.
    int next()
    {
        if (byte_ >= size_)
            return -1;
        // bit_ counts from the top of the byte: 0 reads the bit of value 128, 7 the bit of value
        // 1.
        const int bit = (data_[byte_] >> (7 - bit_)) & 1;
        if (++bit_ == 8) {
            bit_ = 0;
            ++byte_;
        }
        return bit;
    }
    // Does nothing on a byte boundary, so a row that ends exactly with a byte does not lose the
    // following one.
    void align()
    {
        if (bit_ != 0) {
            bit_ = 0;
            ++byte_;
        }
    }
    bool at_end() const { return byte_ >= size_; }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t byte_ = 0;
    int bit_ = 0;
};

// Both are negative so that they can share a return value with node indexes and run lengths, which
// are not.
enum { READ_END = -1, READ_UNKNOWN = -2 };

// Walks tree by the bits: the completed node's index, READ_END at the end
// of the data, READ_UNKNOWN for a missing child or an end of line.
int read_code(BitReader& in, const CODETREE& tree)
{
    if (tree.nodes.empty())
        return READ_UNKNOWN;
    std::int32_t node = 0;
    for (;;) {
        const int bit = in.next();
        if (bit < 0)
            return READ_END;
        // Index 0 means that there is no child, which works because the root is never anyone's
        // child.
        node = tree.nodes[static_cast<std::size_t>(node)].child[bit];
        if (node == 0)
            return READ_UNKNOWN;
        const CODETREE_NODE& n = tree.nodes[static_cast<std::size_t>(node)];
        if (n.kind == CODE_EOL)
            return READ_UNKNOWN;
        if (n.kind != CODE_INNER)
            return node;
    }
}

// One run of a colour (make-up codes accumulate until a terminating code):
// >= 0 the length, READ_END or READ_UNKNOWN; limit bounds the sum.
std::int64_t read_run(BitReader& in, int colour, std::int64_t limit)
{
    const CODETREE& tree = g_trees[colour == 0 ? TREE_WHITE : TREE_BLACK];
    std::int64_t run = 0;
    for (;;) {
        const int node = read_code(in, tree);
        if (node < 0)
            return node;
        const CODETREE_NODE& n = tree.nodes[static_cast<std::size_t>(node)];
        // A white run of 200 comes as make-up 192 and terminating 8. An exact multiple still needs
        // its terminating code: 64 is make-up 64 followed by terminating 0.
        run += n.value;
        if (n.kind == CODE_TERMINATING)
            return run;
        if (n.kind != CODE_MAKEUP)
            return READ_UNKNOWN;
        // Without this stop, corrupt data with make-up codes in a row could add up without bound.
        // With a limit of 100, a make-up code of 128 returns 128 at once, before its terminating
        // code is read.
        if (run > limit)
            return run;  // the caller reports the run past the width
    }
}

// PAINT_NONE matches neither colour, so decoding then moves along the data without touching the
// page.
bool paints(PAINT_RUNS paint, int colour)
{
    return (paint == PAINT_BLACK_CODED && colour == 1) || (paint == PAINT_WHITE_CODED && colour == 0);
}

}  // namespace

// Clears whole bytes where it can and masks the two ends. For 3..13, head is 0x1F and tail 0xF8:
// byte 0 loses pixels 3 to 7 and byte 1 pixels 8 to 12. An empty or reversed range changes
// nothing; the caller keeps the range within the row.
void paint_run(std::uint8_t* row, std::uint32_t from, std::uint32_t to)
{
    if (from >= to)
        return;
    std::uint32_t first = from / 8;
    const std::uint32_t last = (to - 1) / 8;
    const std::uint8_t head = static_cast<std::uint8_t>(0xFFu >> (from % 8));
    const std::uint8_t tail = static_cast<std::uint8_t>(0xFFu << (7 - (to - 1) % 8));
    // Both ends lie in one byte, so the masks must be combined: 2..5 gives 0x3F and 0xF8, together
    // 0x38, which is pixels 2 to 4. Applying them one after the other would clear neighbouring
    // pixels too.
    if (first == last) {
        row[first] &= static_cast<std::uint8_t>(~(head & tail));
        return;
    }
    row[first] &= static_cast<std::uint8_t>(~head);
    ++first;
    if (last > first)
        std::memset(row + first, 0, last - first);
    row[last] &= static_cast<std::uint8_t>(~tail);
}

// Follows the text bit by bit from the root, adding missing nodes, and marks the last node with
// kind and value. A refused code adds no branches: once a new node has been made, the rest of the
// path is new too and can no longer collide. Any character other than '1' counts as 0.
int huffmantree_addcode(CODETREE& tree, const char* code, std::int32_t kind, std::int32_t value)
{
    if (!code || !*code)
        return 0;
    if (tree.nodes.empty())
        tree.nodes.emplace_back();
    std::int32_t node = 0;
    for (const char* c = code; *c; ++c) {
        if (tree.nodes[static_cast<std::size_t>(node)].kind != CODE_INNER)
            return 0;  // runs through another code
        const int bit = *c == '1' ? 1 : 0;
        std::int32_t child = tree.nodes[static_cast<std::size_t>(node)].child[bit];
        if (child == 0) {
            // The new index is taken before the vector grows, and the parent is looked up again
            // afterwards, because growing may move the nodes and leave a reference dangling.
            child = static_cast<std::int32_t>(tree.nodes.size());
            tree.nodes.emplace_back();
            tree.nodes[static_cast<std::size_t>(node)].child[bit] = child;
        }
        node = child;
    }
    CODETREE_NODE& n = tree.nodes[static_cast<std::size_t>(node)];
    if (n.kind != CODE_INNER || n.child[0] != 0 || n.child[1] != 0)
        return 0;  // the code is taken or is a prefix of another
    n.kind = kind;
    n.value = value;
    return 1;
}

// Swapping with a temporary gives the memory back, which clear() need not do.
void huffmantree_free(CODETREE& tree) { CODETREE().nodes.swap(tree.nodes); }

// References handed out by huffmantree stay valid, but refer to an empty tree from here on.
void huffmantree_free_all()
{
    for (CODETREE& t : g_trees)
        huffmantree_free(t);
    g_ready = false;
}

int huffmantree_ready() { return g_ready ? 1 : 0; }

const CODETREE& huffmantree(TREE_SELECT which) { return g_trees[which]; }

// Builds from empty trees each time, since entering a code twice would be refused. After the first
// refusal, ok stays false and the && skips the remaining codes.
int generate_huffmantree()
{
    huffmantree_free_all();
    bool ok = true;
    for (const ModeCode& m : MODE_CODES)
        ok = ok && huffmantree_addcode(g_trees[TREE_MODE], m.code, m.kind, m.value);
    for (int i = 0; i < 64; ++i)
        ok = ok && huffmantree_addcode(g_trees[TREE_WHITE], WHITE_TERM[i], CODE_TERMINATING, i);
    for (int i = 0; i < 27; ++i)
        ok = ok && huffmantree_addcode(g_trees[TREE_WHITE], WHITE_MAKEUP[i], CODE_MAKEUP, 64 * (i + 1));
    ok = ok && huffmantree_addcode(g_trees[TREE_WHITE], EOL_CODE, CODE_EOL, 0);
    for (int i = 0; i < 64; ++i)
        ok = ok && huffmantree_addcode(g_trees[TREE_BLACK], BLACK_TERM[i], CODE_TERMINATING, i);
    for (int i = 0; i < 27; ++i)
        ok = ok && huffmantree_addcode(g_trees[TREE_BLACK], BLACK_MAKEUP[i], CODE_MAKEUP, 64 * (i + 1));
    ok = ok && huffmantree_addcode(g_trees[TREE_BLACK], EOL_CODE, CODE_EOL, 0);
    // The extended codes go into both run trees and carry on where the make-up tables end: i = 0
    // gives 1792, i = 12 gives 2560.
    for (int i = 0; i < 13; ++i) {
        ok = ok && huffmantree_addcode(g_trees[TREE_WHITE], EXTENDED_MAKEUP[i], CODE_MAKEUP, 1792 + 64 * i);
        ok = ok && huffmantree_addcode(g_trees[TREE_BLACK], EXTENDED_MAKEUP[i], CODE_MAKEUP, 1792 + 64 * i);
    }
    if (!ok) {
        // Half-built trees are freed, so that huffmantree_ready and the trees agree.
        huffmantree_free_all();
        show_message("ERROR(generate_huffmantree): Could not generate Huffman tree.");
        return 0;
    }
    g_ready = true;
    return 1;
}

// row belongs to the caller and moves on only past complete rows, so a further piece of data can
// continue where this one stopped. If the data ends or fails within a row, the runs already
// painted stay, but the row is not counted.
DECODE_RESULT decode_modhuffman(const std::uint8_t* data, std::size_t size, MONO_PAGE& page, std::uint32_t& row,
                                PAINT_RUNS paint)
{
    BitReader in(data, size);
    const std::int64_t width = page.width;
    while (row < page.height && !in.at_end()) {
        std::int64_t pos = 0;
        // Each row starts with a white run; a row that begins black has a white run of length 0 in
        // front.
        int colour = 0;
        std::uint8_t* out = page.row(row);
        while (pos < width) {
            const std::int64_t run = read_run(in, colour, width);
            if (run == READ_END)
                return DECODE_FINISHED;
            if (run == READ_UNKNOWN)
                return DECODE_UNRECOGNISED;
            // Checked before painting, because paint_run does not test the row's bounds itself.
            if (pos + run > width)
                return DECODE_RUN_TOO_LONG;
            if (run > 0 && paints(paint, colour))
                paint_run(out, static_cast<std::uint32_t>(pos), static_cast<std::uint32_t>(pos + run));
            pos += run;
            colour ^= 1;
        }
        // Drops the fill bits after the last run, as the next row begins on a new byte.
        in.align();
        ++row;
    }
    return DECODE_FINISHED;
}

DECODE_RESULT decode_group4(const std::uint8_t* data, std::size_t size, MONO_PAGE& page, std::uint32_t first_row,
                            PAINT_RUNS paint)
{
    BitReader in(data, size);
    const std::int64_t width = page.width;
    // Changing elements: positions where the colour changes, alternately to
    // black and to white, closed by two markers at the width. Duplicates
    // (runs of length 0) keep the alternation. A line holds at most
    // width + 3 elements; more are corrupt data.
    const std::size_t capacity = static_cast<std::size_t>(width) + 3;
    std::vector<std::int64_t> ref, cur;
    ref.reserve(capacity + 2);
    cur.reserve(capacity + 2);
    // The imaginary line above the first row is all white, so its changes all lie at the width. A
    // row that is white as well then takes a single vertical code of value 0: b1 is the width, a1
    // becomes the width and the row is done.
    ref.assign({width, width});
    const CODETREE& modes = g_trees[TREE_MODE];
    for (std::uint32_t row = first_row; row < page.height; ++row) {
        std::uint8_t* out = page.row(row);
        // Starts left of the first pixel, so that a change at position 0 in the line above still
        // counts as right of a0. Where a pixel position is needed, -1 is taken as 0.
        std::int64_t a0 = -1;
        int colour = 0;
        cur.clear();
        std::size_t bi = 0;  // search start in ref
        auto record = [&](std::int64_t pos) {
            if (cur.size() >= capacity)
                return false;
            cur.push_back(pos);
            return true;
        };
        // Paints from the present a0, so it must be called before a0 is moved.
        auto run_to = [&](std::int64_t end, int c) {
            const std::int64_t from = a0 < 0 ? 0 : a0;
            if (end > from && paints(paint, c))
                paint_run(out, static_cast<std::uint32_t>(from), static_cast<std::uint32_t>(end));
        };
        while (a0 < width) {
            // b1: the first changing element right of a0 of the colour
            // opposite to a0's (elements at even indexes turn to black).
            while (bi > 0 && ref[bi - 1] > a0)
                --bi;
            while (bi < ref.size() && (ref[bi] <= a0 || static_cast<int>(bi & 1) != colour))
                ++bi;
            const std::int64_t b1 = bi < ref.size() ? ref[bi] : width;
            const std::int64_t b2 = bi + 1 < ref.size() ? ref[bi + 1] : width;
            const int node = read_code(in, modes);
            if (node == READ_END)
                return DECODE_FINISHED;
            if (node == READ_UNKNOWN)
                return DECODE_UNRECOGNISED;
            const CODETREE_NODE& n = modes.nodes[static_cast<std::size_t>(node)];
            if (n.kind == CODE_EOFB)
                return DECODE_FINISHED;
            if (n.kind == CODE_PASS) {
                if (b2 > width)
                    return DECODE_RUN_TOO_LONG;
                // The run continues below b2 in the same colour, so no change is recorded and the
                // colour is not switched.
                run_to(b2, colour);
                a0 = b2;
            } else if (n.kind == CODE_VERTICAL) {
                // With b1 at 40 and a value of -2, the colour changes at 38.
                const std::int64_t a1 = b1 + n.value;
                if (a1 > width)
                    return DECODE_RUN_TOO_LONG;
                // a1 may equal a0, which is a run of length 0; it is still recorded, because the
                // parity of the indexes tells the colour.
                if (a1 < (a0 < 0 ? 0 : a0))
                    return DECODE_UNRECOGNISED;  // a1 left of a0
                run_to(a1, colour);
                if (!record(a1))
                    return DECODE_UNRECOGNISED;
                a0 = a1;
                colour ^= 1;
            } else if (n.kind == CODE_HORIZONTAL) {
                // Two runs in a row, the second in the other colour. From 10 in white, runs of 5
                // and 3 record changes at 15 and 18 and leave a0 at 18, again in white, so colour
                // is not switched.
                const std::int64_t start = a0 < 0 ? 0 : a0;
                const std::int64_t r1 = read_run(in, colour, width);
                if (r1 == READ_END)
                    return DECODE_FINISHED;
                if (r1 == READ_UNKNOWN)
                    return DECODE_UNRECOGNISED;
                const std::int64_t r2 = read_run(in, colour ^ 1, width);
                if (r2 == READ_END)
                    return DECODE_FINISHED;
                if (r2 == READ_UNKNOWN)
                    return DECODE_UNRECOGNISED;
                if (start + r1 > width || start + r1 + r2 > width)
                    return DECODE_RUN_TOO_LONG;
                run_to(start + r1, colour);
                a0 = start + r1;
                if (!record(a0))
                    return DECODE_UNRECOGNISED;
                run_to(a0 + r2, colour ^ 1);
                a0 += r2;
                if (!record(a0))
                    return DECODE_UNRECOGNISED;
            } else {
                return DECODE_UNRECOGNISED;
            }
        }
        // The markers give the next line a b1 and b2 at the right edge. At width 20 with pixels 10
        // to 14 black, and vertical or horizontal codes up to the edge, the list is 10, 15, 20,
        // 20, 20.
        cur.push_back(width);
        cur.push_back(width);
        ref.swap(cur);
    }
    return DECODE_FINISHED;
}
