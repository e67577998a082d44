/*
 * Turns macrocell text into a quadtree held in a NodeStore, and a World back into such text. On
 * the way in, Lines cuts the bytes into lines, Reader makes one Square of each leaf or node line
 * from squares already read, and Finish centres the last one in the level 32 plane and hands it to
 * the sink as a tree or as runs of cells. On the way out, TreeOf finds or builds a store, Writer
 * emits its distinct squares with children first, and Output passes the text on, plain or
 * gzip-compressed.
 */
#include "formats/macrocell.h"

#include <zlib.h>

#include <bit>
#include <cstring>
#include <new>
#include <unordered_map>
#include <vector>

#include "formats/life_rule.h"
#include "life/hash/hash_engine.h"
#include "life/hash/plane.h"
#include "life/hash/tree.h"
#include "life/node_cap.h"
#include "platform/files.h"

namespace formats {

namespace {

using life::hash::kLeafLevel;
using life::hash::kNone;
using life::hash::kPlaneLevel;
using life::hash::Leaf;
using life::hash::NodeStore;
using life::hash::Ref;

constexpr size_t kLongestLine = 4096;
constexpr uint64_t kCommentBytes = uint64_t{1} << 20;
constexpr int kLeaf8Level = 3;
constexpr int kHighestLevel = 255;
constexpr uint64_t kMostGeneration = UINT64_MAX;

// Lines of text from a byte source: LF, CR LF or CR end a line.
class Lines {
 public:
  Lines(ByteSource& source, CellSink& sink, Progress* progress)
      : source_(source), sink_(sink), progress_(progress), buffer_(1 << 16) {}

  // The next line; false at the end, on a read failure (Failed) or a line
  // longer than kLongestLine (TooLong).
  bool Next(std::string& line) {
    line.clear();
    if (ended_) return false;
    // Set once a character was taken, so a last line without a line end is still returned. A line
    // cut off by a stop or a read failure comes back the same way.
    bool any = false;
    for (;;) {
      if (pos_ == len_ && !Fill()) {
        ended_ = true;
        return any;
      }
      const char c = buffer_[pos_++];
      any = true;
      if (c == '\n') return true;
      if (c == '\r') {
        // The LF of a CR LF pair may be the first byte of the next piece, so the buffer is
        // refilled before looking. If nothing more comes, the CR alone ends the line.
        if ((pos_ < len_ || Fill()) && buffer_[pos_] == '\n') ++pos_;
        return true;
      }
      const unsigned char u = static_cast<unsigned char>(c);
      // Only a flag: reading goes on, and ReadAll looks at it once the lines have run out.
      if ((u < 0x20 && c != '\t' && u != 0x1A) || u == 0x7F) notText = true;
      // Checked before the character is stored, so a line of exactly 4096 characters passes and
      // the 4097th ends the reading.
      if (line.size() == kLongestLine) {
        tooLong = true;
        ended_ = true;
        return false;
      }
      line.push_back(c);
    }
  }
  // Next returns the same false for every kind of ending; these tell the caller which it was. With
  // the first three unset it was the plain end of the file.
  bool failed = false, stopped = false, tooLong = false, notText = false;
  // Raised by Reader after each line it gets, so messages count lines from 1.
  uint64_t number = 0;

 private:
  bool Fill() {
    if (eof_) return false;
    // The sink and the progress receiver are asked before each piece, so a stop takes effect
    // within one buffer of input.
    if (!sink_.KeepReading() || !TellProgress()) {
      stopped = eof_ = true;
      return false;
    }
    size_t got = 0;
    if (!source_.Read(buffer_.data(), buffer_.size(), got)) {
      failed = eof_ = true;
      return false;
    }
    pos_ = 0;
    len_ = got;
    if (got == 0) eof_ = true;
    return got != 0;
  }
  // The bytes of the file read so far, between pieces.
  bool TellProgress() {
    // The position is capped at the size, so the report never exceeds the whole. With a size of 0
    // nothing is reported and reading continues.
    const uint64_t size = source_.Size(), at = source_.Position();
    return !progress_ || size == 0 || progress_->Advance(at < size ? at : size, size);
  }
  ByteSource& source_;
  CellSink& sink_;
  Progress* progress_;
  std::vector<char> buffer_;
  // The bytes from pos_ up to len_ are still unread.
  size_t pos_ = 0, len_ = 0;
  // eof_ means the source gives no more bytes, ended_ that Next gives no more lines; neither is
  // ever reset.
  bool eof_ = false, ended_ = false;
};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string Trim(const std::string& s, size_t from = 0) {
  size_t a = from, b = s.size();
  while (a < b && IsBlank(s[a])) ++a;
  while (b > a && IsBlank(s[b - 1])) --b;
  return s.substr(a, b - a);
}

// Digits only, at most `most`.
bool ParseNumber(const std::string& s, size_t& i, uint64_t most, uint64_t& out) {
  if (i >= s.size() || !IsDigit(s[i])) return false;
  uint64_t v = 0;
  for (; i < s.size() && IsDigit(s[i]); ++i) {
    const uint64_t d = uint64_t(s[i] - '0');
    // Tested before multiplying, so v cannot wrap. With most = 255 and v = 25, a digit 5 passes
    // since 250 / 10 is 25, while a digit 6 fails since 249 / 10 is 24. The subtraction needs most
    // to be at least 9.
    if (v > (most - d) / 10) return false;
    v = v * 10 + d;
  }
  out = v;
  return true;
}

// One square of the file: an 8 x 8 leaf's bits, a square of the plane's
// store (levels 4 to 32), or one taller than the plane (its children's numbers).
struct Square {
  // Its meaning follows the level: cell bits at level 3, a Ref from 4 to 32, an index into talls_
  // above that.
  uint64_t value;
  uint8_t level;
  // No live cell anywhere below, worked out from the children when the square is read.
  bool empty;
  // Set when a later node names this square as a child; Finish demands it of every square but the
  // last.
  bool used;
};
struct Tall {
  uint32_t child[4];
};

// Bit 0 of q picks the right half and bit 1 the lower half, so 0 to 3 are nw, ne, sw, se. Row r of
// the result lies in bits 8r to 8r + 7, leftmost cell lowest. For q = 2 it takes the low bytes of
// rows 8 to 15.
uint64_t Quarter8(const Leaf& l, int q) {
  uint64_t bits = 0;
  const int dx = (q & 1) * 8, dy = (q >> 1) * 8;
  for (int r = 0; r < 8; ++r) bits |= uint64_t((l.rows[dy + r] >> dx) & 0xFF) << (8 * r);
  return bits;
}

// The inverse of Quarter8, with the quarters in the same order.
Leaf FromQuarters(const uint64_t q[4]) {
  Leaf l{};
  for (int r = 0; r < 8; ++r) {
    l.rows[r] = uint16_t(((q[0] >> (8 * r)) & 0xFF) | ((q[1] >> (8 * r)) & 0xFF) << 8);
    l.rows[8 + r] = uint16_t(((q[2] >> (8 * r)) & 0xFF) | ((q[3] >> (8 * r)) & 0xFF) << 8);
  }
  return l;
}

class Reader {
 public:
  // The cap in nodes becomes a budget in bytes. A product beyond 64 bits is held at the maximum,
  // since a wrapped one would turn a huge cap into a tiny budget.
  Reader(ByteSource& source, CellSink& sink, uint64_t nodeCap, Progress* progress)
      : lines_(source, sink, progress),
        sink_(sink),
        budget_(nodeCap > UINT64_MAX / life::BytesPerListNode() ? UINT64_MAX : nodeCap * life::BytesPerListNode()) {}

  ReadStatus Read() { return ReadAll(); }

 private:
  ReadStatus Refuse(const std::string& why) {
    // A stop can cut a line in the middle and make it look malformed, so it takes precedence over
    // any complaint about the text.
    if (lines_.stopped) return ReadStatus::Stopped;
    sink_.Problem(why);
    return ReadStatus::Invalid;
  }
  ReadStatus AtLine(const std::string& why) { return Refuse("line " + std::to_string(lines_.number) + ": " + why); }
  // Running out of memory is no fault of the file: the sink is told and the status stays Ok.
  // ReadAll therefore needs outOfMemory_ to know that it must leave its loop.
  ReadStatus NoMemory() {
    sink_.ReaderOutOfMemory();
    return ReadStatus::Ok;
  }

  ReadStatus ReadAll() {
    std::string line;
    if (!lines_.Next(line)) return Refuse("no header line");
    ++lines_.number;
    // A byte-order mark is dropped before the header test, which looks at the very first bytes.
    if (line.compare(0, 3, "\xEF\xBB\xBF") == 0) line.erase(0, 3);
    if (!LooksMacrocell(line.data(), line.size())) return Refuse("the first line is not [M2]");
    sink_.Begin();
    store_ = std::make_unique<NodeStore>(budget_);
    // Every square read may be needed later: nothing is collected while reading.
    store_->SetCollection(false);
    while (lines_.Next(line)) {
      ++lines_.number;
      const ReadStatus s = Line(line);
      if (s != ReadStatus::Ok || outOfMemory_) return s;
    }
    // The order matters. A stop is not an error, so it comes first; bytes that are not text come
    // before the length limit, because binary data may run on without line ends and the caller
    // should hear that it is not text.
    if (lines_.stopped) return ReadStatus::Stopped;
    if (lines_.failed) return Refuse("the file cannot be read to its end (damaged or cut short)");
    // Text throughout, or the bytes only begin like it (records of a cell list may).
    if (lines_.notText) return Refuse("a byte that no text holds");
    if (lines_.tooLong) return AtLine("a line longer than " + std::to_string(kLongestLine) + " characters");
    return Finish();
  }

  ReadStatus Line(const std::string& line) {
    if (line.empty() || Trim(line).empty() || line[0] == '#' || line[0] == '[') {
      // The line end counts as well, so a flood of blank lines also reaches the limit. "#R" and
      // "#G" lines count too.
      comments_ += line.size() + 1;
      if (comments_ > kCommentBytes) return AtLine("more than 1 MiB of comments");
      if (line.size() >= 2 && line[0] == '#' && (line[1] == 'R' || line[1] == 'r')) return Rule(Trim(line, 2));
      if (line.size() >= 2 && line[0] == '#' && (line[1] == 'G' || line[1] == 'g')) return GenerationLine(line);
      return ReadStatus::Ok;
    }
    // The first character alone decides the kind of line; a leading "$" is a leaf whose top row is
    // empty.
    if (line[0] == '.' || line[0] == '*' || line[0] == '$') return LeafLine(line);
    if (IsDigit(line[0])) return NodeLine(line);
    return AtLine("neither a leaf, a node nor a comment");
  }

  // A bare "#R" is taken as 23/3. Any other rule is named in the sink before the read ends.
  ReadStatus Rule(const std::string& rule) {
    if (rule.empty() || IsLifeRule(rule)) return ReadStatus::Ok;
    if (lines_.stopped) return ReadStatus::Stopped;
    sink_.otherRule = RuleName(rule);
    sink_.Problem("rule " + sink_.otherRule + " is not B3/S23");
    return ReadStatus::OtherRule;
  }

  ReadStatus GenerationLine(const std::string& line) {
    const std::string t = Trim(line, 2);
    size_t i = 0;
    uint64_t g = 0;
    // The number must fill the rest of the line: "#G 12a" and a bare "#G" are both refused.
    if (!ParseNumber(t, i, kMostGeneration, g) || i != t.size())
      return AtLine("the generation is not a number below 2^64");
    // With several "#G" lines the last one holds.
    generation_ = g;
    return ReadStatus::Ok;
  }

  // The budget covers the reader's own tables as well as the store. The count is limited too,
  // because children are kept as 32-bit numbers starting at 1.
  bool Room() {
    if (squares_.size() * sizeof(Square) + talls_.size() * sizeof(Tall) + store_->Bytes() > budget_) return false;
    return squares_.size() < UINT32_MAX - 1;
  }

  bool Add(const Square& s) {
    if (!Room()) return false;
    try {
      squares_.push_back(s);
    } catch (const std::bad_alloc&) {
      return false;
    }
    return true;
  }

  ReadStatus LeafLine(const std::string& line) {
    uint64_t bits = 0;
    int row = 0, col = 0;
    for (char c : line) {
      if (c == '$') {
        // The eighth "$" leaves row at 8, which is allowed at the end of a full leaf; a ninth is
        // refused, and so is any cell after the eighth.
        if (++row > 8) return AtLine("a leaf of more than 8 rows");
        col = 0;
        continue;
      }
      if (c != '.' && c != '*') return AtLine("a leaf holds only ., * and $");
      if (row >= 8 || col >= 8) return AtLine("a leaf row of more than 8 cells");
      // In "$$..*$.*$" the live cells are row 2, column 2 and row 3, column 1, which set bits 18
      // and 25.
      if (c == '*') bits |= uint64_t{1} << (8 * row + col);
      ++col;
    }
    // An empty leaf is added too, since it takes a number and the later squares count on it.
    if (!Add({bits, kLeaf8Level, bits == 0, false})) return Out();
    return ReadStatus::Ok;
  }

  ReadStatus Out() {
    outOfMemory_ = true;
    return NoMemory();
  }

  ReadStatus NodeLine(const std::string& line) {
    size_t i = 0;
    uint64_t level = 0, child[4];
    if (!ParseNumber(line, i, kHighestLevel, level)) return AtLine("a level above " + std::to_string(kHighestLevel));
    if (level <= kLeaf8Level) return AtLine("a node of level " + std::to_string(level) + " (leaves are 8 x 8)");
    // The number this node will get. Children must be below it, which rules out cycles and keeps
    // squares_[c - 1] within range.
    const uint64_t self = squares_.size() + 1;
    for (uint64_t& c : child) {
      if (i >= line.size() || !IsBlank(line[i])) return AtLine("a node needs a level and four children");
      while (i < line.size() && IsBlank(line[i])) ++i;
      if (!ParseNumber(line, i, UINT32_MAX, c)) return AtLine("a child number that is not a number below 2^32");
      if (c >= self) return AtLine("a child (" + std::to_string(c) + ") that is not defined before it");
      // Child 0 has no entry in squares_ and fits any level, so it skips this test.
      if (c != 0 && squares_[c - 1].level != level - 1)
        return AtLine("a child (" + std::to_string(c) + ") of level " + std::to_string(squares_[c - 1].level) +
                      " in a node of level " + std::to_string(level));
    }
    while (i < line.size() && IsBlank(line[i])) ++i;
    if (i != line.size()) return AtLine("more than four children");
    for (uint64_t c : child)
      if (c != 0) squares_[c - 1].used = true;
    bool empty = true;
    for (uint64_t c : child) empty = empty && (c == 0 || squares_[c - 1].empty);
    const int lv = int(level);
    Square s{0, uint8_t(lv), empty, false};
    // Four 8 x 8 squares become one 16 x 16 leaf of the store. An empty one is not stored: its
    // value is Ref 0, which parents pass on as the empty leaf.
    if (lv == kLeafLevel) {
      uint64_t q[4];
      for (int k = 0; k < 4; ++k) q[k] = child[k] == 0 ? 0 : squares_[child[k] - 1].value;
      const Ref r = empty ? 0 : store_->MakeLeaf(FromQuarters(q));
      if (r == kNone) return Out();
      s.value = r;
    } else if (lv <= kPlaneLevel) {
      Ref c[4];
      // Child 0 carries no level of its own, so it becomes the store's empty square one level
      // down.
      for (int k = 0; k < 4; ++k) c[k] = child[k] == 0 ? store_->Empty(lv - 1) : Ref(squares_[child[k] - 1].value);
      const Ref r = empty ? store_->Empty(lv) : store_->MakeNode(lv, c[0], c[1], c[2], c[3]);
      if (r == kNone) return Out();
      s.value = r;
    } else {
      // Add checks the room only after the entry in talls_ exists, so it is checked here as well.
      if (!Room()) return Out();
      try {
        talls_.push_back({{uint32_t(child[0]), uint32_t(child[1]), uint32_t(child[2]), uint32_t(child[3])}});
      } catch (const std::bad_alloc&) {
        return Out();
      }
      s.value = talls_.size() - 1;
    }
    if (!Add(s)) return Out();
    return ReadStatus::Ok;
  }

  // The square of the plane's store for file square n of level 31 or 32, or its empty square.
  Ref StoreSquare(uint32_t n, int level) const { return n == 0 ? store_->Empty(level) : Ref(squares_[n - 1].value); }

  // Within a tall square of the file, only the corner square of level 31 toward the tree's middle may hold cells.
  bool OnlyCorner(uint32_t n, int level, int corner, Ref& out) const {
    if (level == kPlaneLevel - 1) {
      out = StoreSquare(n, level);
      return true;
    }
    if (n == 0) {
      out = store_->Empty(kPlaneLevel - 1);
      return true;
    }
    const Square& s = squares_[n - 1];
    if (s.empty) {
      out = store_->Empty(kPlaneLevel - 1);
      return true;
    }
    // The children of a level 32 square are the wanted size: three must be empty and the one at
    // the corner is the answer.
    if (level == kPlaneLevel) {
      const Ref r = Ref(s.value);
      for (int q = 0; q < 4; ++q)
        if (q != corner && !store_->IsEmpty(store_->Child(r, q), level - 1)) return false;
      out = store_->Child(r, corner);
      return true;
    }
    const Tall& t = talls_[s.value];
    for (int q = 0; q < 4; ++q)
      if (q != corner && t.child[q] != 0 && !squares_[t.child[q] - 1].empty) return false;
    // The recursion follows a single child, so even a tree of level 255 takes at most 223 calls.
    return OnlyCorner(t.child[corner], level - 1, corner, out);
  }

  // The plane around the file's tree: its middle at the plane's middle.
  Ref Plane(int level, const Ref child[4]) {
    Ref c[4] = {child[0], child[1], child[2], child[3]};
    // Each round puts every quarter into the inner corner of an otherwise empty square one level
    // up. The nw quarter, q = 0, touches the middle with its se corner, so it goes to position 3,
    // hence 3 - q. The loop ends with four squares of level 31.
    for (int l = level; l < kPlaneLevel; ++l) {
      const Ref e = store_->Empty(l - 1);
      for (int q = 0; q < 4; ++q) {
        Ref around[4] = {e, e, e, e};
        around[3 - q] = c[q];
        c[q] = store_->MakeNode(l, around[0], around[1], around[2], around[3]);
        // A failed node must not be passed on as a child in the next round.
        if (c[q] == kNone) return kNone;
      }
    }
    return store_->MakeNode(kPlaneLevel, c[0], c[1], c[2], c[3]);
  }

  ReadStatus Finish() {
    Ref plane = store_->Empty(kPlaneLevel);
    if (!squares_.empty()) {
      // Children come before their parents, so a file that ends too soon usually leaves squares no
      // node has named. The last square is the root and is exempt.
      for (size_t k = 0; k + 1 < squares_.size(); ++k)
        if (!squares_[k].used)
          return Refuse("square " + std::to_string(k + 1) + " is no part of the pattern: the file may be cut short");
      const uint32_t root = uint32_t(squares_.size());
      const Square& top = squares_[root - 1];
      // Nothing to place: plane is still the empty plane, as it is for a file without squares.
      if (top.empty) {
      } else if (top.level == kLeaf8Level) {
        // An 8 x 8 leaf alone: x from -4, y from -3.
        for (int r = 0; r < 8; ++r)
          for (int c = 0; c < 8; ++c) {
            if (((top.value >> (8 * r + c)) & 1) == 0) continue;
            plane = life::hash::SetCell(*store_, plane, life::hash::TreeX(c - 4), life::hash::TreeY(r - 3), true);
            if (plane == kNone) return Out();
          }
      } else if (top.level == kLeafLevel) {
        // Its quarters go into the inner corners of the four leaves round the middle.
        Ref child[4];
        const Leaf& l = store_->leaf(Ref(top.value));
        for (int q = 0; q < 4; ++q) {
          uint64_t quarters[4] = {0, 0, 0, 0};
          quarters[3 - q] = Quarter8(l, q);
          child[q] = store_->MakeLeaf(FromQuarters(quarters));
          if (child[q] == kNone) return Out();
        }
        plane = Plane(kLeafLevel + 1, child);
      } else if (top.level <= kPlaneLevel) {
        Ref child[4];
        for (int q = 0; q < 4; ++q) child[q] = store_->Child(Ref(top.value), q);
        plane = top.level == kPlaneLevel ? Ref(top.value) : Plane(top.level, child);
      } else {
        Ref child[4];
        const Tall& t = talls_[top.value];
        // A child's corner toward the middle is the one opposite its own position, so child q is
        // searched toward 3 - q.
        for (int q = 0; q < 4; ++q)
          if (!OnlyCorner(t.child[q], top.level - 1, 3 - q, child[q]))
            return Refuse("live cells beyond the plane of 2^32 x 2^32 cells");
        plane = store_->MakeNode(kPlaneLevel, child[0], child[1], child[2], child[3]);
      }
      if (plane == kNone) return Out();
      // Only a plane full of cells has 2^64, which no count holds.
      bool full = true;
      // Counted by quarters because the total would wrap to 0 in 64 bits. Each level 31 quarter
      // holds at most 2^31 x 2^31 = 2^62 cells.
      for (int q = 0; q < 4; ++q)
        full = full && store_->Population(store_->Child(plane, q), kPlaneLevel - 1) == uint64_t{1} << 62;
      if (full) return Refuse("a plane full of live cells: more than 64 bits count");
    }
    sink_.Generation(generation_);
    squares_ = {};
    talls_ = {};
    // Squares had to be kept while any of them could still be named; with the root known that no
    // longer holds.
    store_->SetCollection(true);
    life::hash::Tree tree;
    tree.plane = plane;
    tree.generation = generation_;
    // The tree owns the store from here on and store_ is null, so no later step may go through
    // store_.
    tree.store = std::move(store_);
    tree.store->Pin(0, plane);
    if (sink_.TakeTree(tree)) return ReadStatus::Ok;
    return HandCells(tree);
  }

  // Runs of live cells, row by row, to a sink that takes cells.
  ReadStatus HandCells(life::hash::Tree& tree) {
    struct Runs final : life::hash::RowVisitor {
      explicit Runs(CellSink& s) : sink(s) {}
      bool Bits(uint32_t Y, uint32_t X, uint16_t bits) override {
        const int32_t y = life::hash::PlaneY(Y);
        for (uint32_t b = bits; b != 0;) {
          // The lowest bit is the leftmost cell. Bits 0x67 give a run of 3 at offset 0, leaving
          // 0x60, then a run of 2 at offset 5. A run that crosses a 16-cell border arrives in
          // pieces.
          const int start = std::countr_zero(b), length = std::countr_one(b >> start);
          if (!sink.AddRun(life::hash::PlaneX(X + uint32_t(start)), y, uint32_t(length))) return false;
          b &= ~((1u << (start + length)) - 1);
        }
        return true;
      }
      CellSink& sink;
    } runs(sink_);
    const uint64_t side = uint64_t{1} << kPlaneLevel;
    // The tree's last row is y = -2^31, the lowest y of all, so it is walked first and rows 0 to
    // 2^32 - 2 follow. When the first walk is ended by the sink the second is left out.
    if (life::hash::WalkRows(*tree.store, tree.plane, uint32_t(side - 1), uint32_t(side - 1), runs))
      life::hash::WalkRows(*tree.store, tree.plane, 0, uint32_t(side - 2), runs);
    return ReadStatus::Ok;
  }

  Lines lines_;
  CellSink& sink_;
  uint64_t budget_;
  std::unique_ptr<NodeStore> store_;
  // Square n of the file is at index n - 1, as 0 is the empty square.
  std::vector<Square> squares_;
  std::vector<Tall> talls_;
  uint64_t comments_ = 0, generation_ = 0;
  bool outOfMemory_ = false;
};

// Bytes out, gzip-compressed when asked, into a file replaced only when complete or into memory.
class Output {
 public:
  // Exactly one of file and text is expected; Emit prefers text when it is set.
  Output(platform::SafeWriter* file, std::string* text, bool gzip) : file_(file), text_(text), gzip_(gzip) {
    if (gzip_) {
      // Adding 16 to the window bits makes zlib write a gzip header and trailer instead of its
      // own.
      ok_ = deflateInit2(&z_, 9, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY) == Z_OK;
      open_ = ok_;
    }
  }
  ~Output() {
    if (open_) deflateEnd(&z_);
  }
  // Reports no errors: after a failure the text goes nowhere, and the caller learns of it from
  // Finish.
  void Put(const std::string& s) {
    pending_ += s;
    if (pending_.size() >= (1 << 16)) Drain(false);
  }
  // Must follow the last Put; until then text may still be pending and the gzip stream has no end.
  bool Finish() {
    Drain(true);
    return ok_;
  }
  // The file's error, if there was one. It stays kFileOk when the compressor failed.
  int code = platform::kFileOk;

 private:
  void Emit(const char* p, size_t n) {
    if (n == 0 || !ok_) return;
    if (text_ != nullptr) {
      text_->append(p, n);
    } else {
      code = file_->Write(p, n);
      if (code != platform::kFileOk) ok_ = false;
    }
  }
  void Drain(bool end) {
    if (!ok_) return;
    if (!gzip_) {
      Emit(pending_.data(), pending_.size());
      pending_.clear();
      return;
    }
    z_.next_in = reinterpret_cast<Bytef*>(pending_.data());
    z_.avail_in = uInt(pending_.size());
    unsigned char out[1 << 16];
    int r;
    do {
      z_.next_out = out;
      z_.avail_out = sizeof out;
      r = deflate(&z_, end ? Z_FINISH : Z_NO_FLUSH);
      // Other results are not fatal: a call with nothing left to do may report a buffer error, and
      // the loop then ends by itself.
      if (r == Z_STREAM_ERROR) {
        ok_ = false;
        return;
      }
      // A full output buffer means more may be waiting, so deflate is called again. At the end the
      // loop runs until the stream is closed. Only then is all of pending_ consumed and can be
      // cleared.
      Emit(reinterpret_cast<const char*>(out), sizeof out - z_.avail_out);
    } while (z_.avail_out == 0 || (end && r != Z_STREAM_END));
    pending_.clear();
  }

  platform::SafeWriter* file_;
  std::string* text_;
  bool gzip_;
  bool ok_ = true, open_ = false;
  z_stream z_{};
  std::string pending_;
};

// Squares numbered as they go out, children first, each distinct one once.
class Writer {
 public:
  Writer(const NodeStore& s, Output& out) : s_(s), out_(out) {}

  void Pattern(Ref plane) {
    // The smallest tree of level >= 4 centred on the plane's middle that holds every live cell.
    int level = kPlaneLevel;
    Ref child[4];
    for (int q = 0; q < 4; ++q) child[q] = s_.Child(plane, q);
    bool empty = plane == s_.Empty(kPlaneLevel);
    // An empty plane writes no squares, which Reader takes back as the empty plane.
    if (empty) return;
    while (level > kLeafLevel + 1) {
      // child holds the quarters of a tree of the current level. The tree can shrink by one level
      // when each quarter has cells only in its inner corner. The new quarters are gathered apart,
      // so a failed attempt leaves child as it was.
      Ref inner[4];
      bool ok = true;
      for (int q = 0; q < 4 && ok; ++q) {
        for (int k = 0; k < 4; ++k)
          if (k != 3 - q && !s_.IsEmpty(s_.Child(child[q], k), level - 2)) ok = false;
        inner[q] = s_.Child(child[q], 3 - q);
      }
      if (!ok) break;
      --level;
      for (int q = 0; q < 4; ++q) child[q] = inner[q];
    }
    uint32_t n[4];
    if (level == kLeafLevel + 1) {
      // Children are leaves: a tree of level 4 when only their inner quarters hold cells.
      bool inner = true;
      uint64_t q8[4];
      for (int q = 0; q < 4; ++q) {
        const Leaf& l = s_.leaf(child[q]);
        for (int k = 0; k < 4; ++k)
          if (k != 3 - q && Quarter8(l, k) != 0) inner = false;
        q8[q] = Quarter8(l, 3 - q);
      }
      // The four inner 8 x 8 quarters form a 16 x 16 tree, the smallest one written.
      if (inner) {
        for (int q = 0; q < 4; ++q) n[q] = Leaf8(q8[q]);
        Line(kLeafLevel, n);
        return;
      }
    }
    for (int q = 0; q < 4; ++q) n[q] = Emit(child[q], level - 1);
    // The root goes out last, as the format asks, and takes no number because nothing refers to
    // it.
    Line(level, n);
  }

 private:
  // Called once after each numbered line is put out, so the count matches the position in the
  // file.
  uint32_t Next() { return ++count_; }
  void Line(int level, const uint32_t n[4]) {
    out_.Put(std::to_string(level) + ' ' + std::to_string(n[0]) + ' ' + std::to_string(n[1]) + ' ' +
             std::to_string(n[2]) + ' ' + std::to_string(n[3]) + '\n');
  }
  uint32_t Leaf8(uint64_t bits) {
    if (bits == 0) return 0;
    // The 0 is a placeholder until the leaf's line is out and its number known.
    auto [it, fresh] = leaves8_.try_emplace(bits, 0);
    if (!fresh) return it->second;
    std::string text;
    int last = 7;
    while (((bits >> (8 * last)) & 0xFF) == 0) --last;
    for (int r = 0; r <= last; ++r) {
      const uint32_t row = uint32_t((bits >> (8 * r)) & 0xFF);
      // Stops at the row's last live cell, and rows after the last live one are left out. Bits 18
      // and 25 give "$$..*$.*$".
      for (int c = 0; c < 8 && (row >> c) != 0; ++c) text += ((row >> c) & 1) ? '*' : '.';
      text += '$';
    }
    out_.Put(text + '\n');
    return it->second = Next();
  }
  uint32_t Emit(Ref r, int level) {
    if (s_.IsEmpty(r, level)) return 0;
    // Leaves and nodes have separate maps, so equal Ref values of the two kinds do not collide.
    auto& memo = level == kLeafLevel ? leaves_ : nodes_;
    if (auto it = memo.find(r); it != memo.end()) return it->second;
    uint32_t n[4];
    if (level == kLeafLevel) {
      const Leaf& l = s_.leaf(r);
      for (int q = 0; q < 4; ++q) n[q] = Leaf8(Quarter8(l, q));
    } else {
      // The children's lines go out during these calls, before this node's own line and number.
      for (int q = 0; q < 4; ++q) n[q] = Emit(s_.Child(r, q), level - 1);
    }
    Line(level, n);
    const uint32_t k = Next();
    memo.emplace(r, k);
    return k;
  }

  const NodeStore& s_;
  Output& out_;
  uint32_t count_ = 0;
  std::unordered_map<uint64_t, uint32_t> leaves8_;
  std::unordered_map<Ref, uint32_t> leaves_, nodes_;
};

// The World's cells as a tree: the far engine's own, or one built from the cells.
bool TreeOf(const life::World& w, std::unique_ptr<NodeStore>& own, const NodeStore*& store, Ref& plane) {
  if (const life::hash::FarEngine* far = w.Far()) {
    store = &far->Store();
    plane = far->Plane();
    return true;
  }
  const uint64_t cap = w.NodeCap(), used = w.NodesInUse();
  // A tree built here exists beside the World's nodes, so it gets only what they leave of the cap.
  const uint64_t spare = cap > used ? cap - used : 0;
  own = std::make_unique<NodeStore>(spare > UINT64_MAX / life::BytesPerListNode() ? UINT64_MAX
                                                                                  : spare * life::BytesPerListNode());
  life::hash::LeafBatch batch;
  bool ok = true;
  life::ForEachCell(w, [&](life::Point c) {
    // The walk cannot be ended from in here, so after a failure the remaining cells are passed
    // over.
    if (!ok) return;
    const uint32_t X = life::hash::TreeX(c.x), Y = life::hash::TreeY(c.y);
    bool fresh;
    Leaf* l = batch.At(life::hash::LeafKey(X, Y), Leaf{}, fresh);
    if (l == nullptr) {
      ok = false;
      return;
    }
    // The low four bits give the place within the 16 x 16 leaf: X = 37 is bit 5 of its row.
    l->rows[Y & 15] |= uint16_t(1u << (X & 15));
  });
  if (!ok) return false;
  plane = life::hash::WriteLeaves(*own, own->Empty(kPlaneLevel), batch.Take());
  store = own.get();
  return plane != kNone;
}

bool Write(const life::World& w, Output& out) {
  // Keeps a tree built by TreeOf alive until Pattern is done; it stays null when the far engine's
  // store is used.
  std::unique_ptr<NodeStore> own;
  const NodeStore* store = nullptr;
  Ref plane = kNone;
  // Fails before any text is put out. Output errors are not seen here but by Finish.
  if (!TreeOf(w, own, store, plane)) return false;
  out.Put("[M2] (lifeplane " LIFEPLANE_VERSION ")\n#R B3/S23\n");
  if (w.Generation64() != 0) out.Put("#G " + std::to_string(w.Generation64()) + "\n");
  Writer(*store, out).Pattern(plane);
  return true;
}

}  // namespace

bool LooksMacrocell(const char* head, size_t n) { return n >= 4 && std::memcmp(head, "[M2]", 4) == 0; }

ReadStatus ReadMacrocell(ByteSource& source, CellSink& sink, uint64_t nodeCap, Progress* progress) {
  Reader reader(source, sink, nodeCap, progress);
  return reader.Read();
}

int WriteMacrocellFile(const std::string& path, const life::World& w, bool gzip) {
  platform::SafeWriter file;
  int code = file.Begin(path);
  if (code != platform::kFileOk) return code;
  Output out(&file, nullptr, gzip);
  if (!Write(w, out)) {
    file.Abort();
    return kNoMemory;
  }
  if (!out.Finish()) {
    file.Abort();
    // A compressor failure leaves no file code, so a general one is returned in its place.
    return out.code != platform::kFileOk ? out.code : platform::kFileAccessDenied;
  }
  return file.Commit();
}

bool MacrocellText(const life::World& w, std::string& text) {
  text.clear();
  Output out(nullptr, &text, false);
  return Write(w, out) && out.Finish();
}

bool IsMacrocellName(const std::string& path, bool& gzip) {
  auto endsWith = [&](const char* ext) {
    const size_t n = std::strlen(ext);
    if (path.size() < n) return false;
    for (size_t i = 0; i < n; ++i) {
      char c = path[path.size() - n + i];
      if (c >= 'A' && c <= 'Z') c = char(c + 32);
      if (c != ext[i]) return false;
    }
    return true;
  };
  // Set in every case, so gzip is false when the name is not a macrocell name.
  gzip = endsWith(".mc.gz");
  return gzip || endsWith(".mc");
}

}  // namespace formats
