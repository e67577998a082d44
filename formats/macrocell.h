// Macrocell files (.mc, and .mc.gz through the gzip layer): a pattern as
// its canonical quadtree, each distinct square written once.
//
//   [M2] (anything)         the first line
//   #R B3/S23               the rule (any usual spelling of 23/3, or no #R line)
//   #G 4096                 the generation (below 2^64)
//   #C ..., other # lines   comments
//   $$..*$.*$               a leaf of 8 x 8 cells: rows of . and *, each ended by $;
//                           rows and cells left out at the end are empty
//   4 1 0 2 3               a node: level, then its nw, ne, sw, se children by number
//
// Leaves and nodes are numbered in file order from 1; 0 is the empty square
// of whatever level is needed; a child is a square defined earlier, one
// level down (leaves are level 3). The last square is the pattern. A tree
// of level L covers x from -2^(L-1) to 2^(L-1) - 1 and y from -2^(L-1) + 1 to
// 2^(L-1): row r of it is y = r + 1 - 2^(L-1), column c is x = c - 2^(L-1).
//
// The plane wraps at 2^32 cells: a tree of level 32 is the whole plane (its
// bottom row, y = 2^31, is the row y = -2^31). A taller tree is read when
// every live cell lies in that square; one with a live cell outside is
// refused, as is a plane full of live cells (2^64 of them, more than a count
// holds) and everything else a file can get wrong (a child defined later or
// of the wrong level, a level above 255, a number too large, a truncated
// file: one whose squares are not all used by the pattern, or whose
// compressed data ends early), each with a message that says what. Comment lines take at most
// 1 MiB in all, and every square counts against the node cap, so no file
// takes more time or memory than its pattern needs.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "formats/readers.h"
#include "life/world.h"

namespace formats {

// The first line begins with "[M2]".
bool LooksMacrocell(const char* head, size_t n);

// Reads a macrocell file from the source's first byte (a byte-order mark
// may come first). The tree goes whole to a sink that takes it
// (CellSink::TakeTree); other sinks get the live cells in the canonical
// order (row by row, see life/hash/plane.h). A rule other than 23/3 is
// ReadStatus::OtherRule (named in CellSink::otherRule); invalid files are
// ReadStatus::Invalid after the sink was begun, with the reason told to
// CellSink::Problem; a file with a byte that no text holds is invalid too
// (it may be the records of a cell list that only begin like a macrocell
// file: the caller decides). The node cap bounds the squares read. `progress`
// is told the bytes of the file read, between pieces.
ReadStatus ReadMacrocell(ByteSource& source, CellSink& sink, uint64_t nodeCap, Progress* progress = nullptr);

// Writes the World's cells as a macrocell file with its generation (#G when
// not 0): the smallest tree centred as above that holds them (at least
// level 4). Compressed with gzip when asked. A platform result code;
// kNoMemory when the tree of a World whose engine keeps a list cannot be built.
constexpr int kNoMemory = -2;
int WriteMacrocellFile(const std::string& path, const life::World& w, bool gzip);
// The same text in memory (tests).
bool MacrocellText(const life::World& w, std::string& out);

// ".mc" or ".mc.gz" (without regard to case); gzip tells which.
bool IsMacrocellName(const std::string& path, bool& gzip);

}  // namespace formats
