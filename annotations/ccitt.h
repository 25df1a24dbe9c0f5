#pragma once
// CCITT code trees (the run-length codes of ITU-T T.4 and the mode codes
// of T.6) and the Modified Huffman and Group 4 decoders the bilevel
// readers share.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "annotations/planrec.h"

enum CODE_KIND : std::int32_t {
    CODE_INNER = 0,
    CODE_TERMINATING = 1,
    CODE_MAKEUP = 2,
    CODE_EOL = 3,
    CODE_PASS = 4,
    CODE_HORIZONTAL = 5,
    CODE_VERTICAL = 6,
    CODE_EOFB = 7,
};

struct CODETREE_NODE {
    std::int32_t kind = CODE_INNER;
    std::int32_t value = 0;
    std::int32_t child[2] = {0, 0};  // node indexes; 0 = none (the root is never a child)
};
struct CODETREE {
    std::vector<CODETREE_NODE> nodes;  // nodes[0] is the root when not empty
};

enum TREE_SELECT { TREE_MODE = 0, TREE_WHITE = 1, TREE_BLACK = 2 };

// Builds the three trees (freeing earlier ones): 1, or 0 after
// "ERROR(generate_huffmantree): Could not generate Huffman tree.".
int generate_huffmantree();
// 1 while the trees are built.
int huffmantree_ready();
const CODETREE& huffmantree(TREE_SELECT which);
void huffmantree_free_all();
// Enters a code text of '0' and '1' into tree: 1, or 0 for an empty text
// or one that runs through or ends on another code.
int huffmantree_addcode(CODETREE& tree, const char* code, std::int32_t kind, std::int32_t value);
void huffmantree_free(CODETREE& tree);

// Which runs clear their bits: none, those coded black, those coded white.
enum PAINT_RUNS { PAINT_NONE = 0, PAINT_BLACK_CODED = 1, PAINT_WHITE_CODED = 2 };

enum DECODE_RESULT {
    DECODE_FINISHED = 0,   // data, EOFB or the page's rows ended
    DECODE_UNRECOGNISED,   // an unknown code (or an EOL): decoding stops, rows kept
    DECODE_RUN_TOO_LONG,   // a run past the width: the load fails
};

// Modified Huffman: rows byte-aligned, each starting white. Decodes data
// into page from row *row on; *row is advanced past every finished row.
DECODE_RESULT decode_modhuffman(const std::uint8_t* data, std::size_t size, MONO_PAGE& page, std::uint32_t& row,
                                PAINT_RUNS paint);
// Group 4 (T.6) from an all-white reference line, from row first_row on,
// until EOFB, the data end or the page's last row.
DECODE_RESULT decode_group4(const std::uint8_t* data, std::size_t size, MONO_PAGE& page, std::uint32_t first_row,
                            PAINT_RUNS paint);

// Clears pixels from..to-1 of a row (1 = white, most significant bit first).
void paint_run(std::uint8_t* row, std::uint32_t from, std::uint32_t to);
