/*
 * Feeds byte strings and files to the pattern readers and checks the status, cells and rule name
 * that come back. The readers push cells into a RecordingSink, which counts the calls and can
 * refuse cells as if memory had run out. Record and CellsOf turn cells into eight-byte records and
 * back, so expected lists can be worked out from the bytes under test. The last test goes through
 * a real file, from WriteCellRecords to ReadPatternFile. Length is part of many inputs: bytes that
 * are no known text still count as a cell list when their number is a multiple of eight.
 */
#include "formats/readers.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "formats/cell_list.h"
#include "formats/life_rule.h"
#include "tests/harness.h"

namespace {

using Cells = std::vector<std::pair<int32_t, int32_t>>;
using formats::ReadStatus;

// Records what a reader hands over, skipping repeats as the program's sink does.
struct RecordingSink : formats::CellSink {
  // Drops whatever an earlier Begin had started, so the cells compared are those added since the
  // latest one. The counters are kept, which lets a test notice a second Begin.
  void Begin() override {
    ++begun;
    cells.clear();
    seen.clear();
  }
  bool Add(int32_t x, int32_t y) override {
    ++adds;
    // The limit is tested before the repeat check, so a full sink refuses a cell it already holds
    // as well. The refused call has been counted in adds by then.
    if (limit >= 0 && static_cast<int>(cells.size()) == limit) return false;
    // A repeat is dropped but still answered with true, because false tells the reader to stop.
    // Adding (1,2), (1,2), (0,0) leaves two cells and adds at 3.
    if (seen.insert({x, y}).second) cells.push_back({x, y});
    return true;
  }
  // A negative limit means no limit. With a limit of n the sink holds n distinct cells and returns
  // false from the next Add on.
  int begun = 0, adds = 0, limit = -1;
  Cells cells;
  // Answers whether a cell came before, while the vector keeps the order of first arrival that the
  // tests compare.
  std::set<std::pair<int32_t, int32_t>> seen;
};

// Spells one cell as the eight bytes of a cell list: x then y, each as 32 bits with the low byte
// first. Record(3, -4) gives 03 00 00 00 FC FF FF FF.
std::string Record(int32_t x, int32_t y) {
  std::string s;
  for (int32_t v : {x, y}) {
    // Going through unsigned gives negative numbers their two's complement bytes and keeps the
    // shifts below well defined.
    uint32_t u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((u >> (8 * i)) & 0xFF));
  }
  return s;
}

// The cells that records spell, in their order.
Cells CellsOf(const std::string& records) {
  // The inverse of Record. It works on raw bytes without calling the readers, so it can serve as
  // an independent expectation.
  Cells out;
  auto at = [&](size_t i) {
    uint32_t v = 0;
    // Starts at the highest byte, as the low one is stored first. The cast to unsigned char
    // matters for bytes from 0x80 up, such as the 0xEF of a byte-order mark: a signed char would
    // be sign-extended and overwrite the bits above it.
    for (int k = 3; k >= 0; --k) v = v << 8 | static_cast<unsigned char>(records[i + size_t(k)]);
    return static_cast<int32_t>(v);
  };
  // A tail shorter than eight bytes is left out, so the inputs given here should be whole records.
  for (size_t i = 0; i + 8 <= records.size(); i += 8) out.push_back({at(i), at(i + 4)});
  return out;
}

// Records whose first bytes spell a Life header, with a byte further on that no text holds.
const std::string kCtrlZThenZeros("#Life 1.05\x1a\0\0\0\0\0", 16);
// The explicit length keeps the NULs, at the first of which a plain literal would end. 10 + 1 + 1
// + 4 bytes make 16, exactly two records.
const std::string kNulsInAComment("#Life 1.06\n#\0\0\0\0", 16);
// Three bytes of mark, ten of header, the Ctrl-Z and two NULs: again 16, with the length given for
// the sake of the NULs.
const std::string kMarkHeaderCtrlZ("\xEF\xBB\xBF#Life 1.05\x1a\0\0", 16);
// 32 bytes, or four records. The control bytes leave out LF and CR, which would end the
// description line early. Changing the length to something that is no multiple of eight would turn
// this into a text case.
const std::string kBinaryDescription =
    "#Life 1.05\n#D\x01\x02\x03\x04\x05\x06\x07\x08\t\x0b\x0c\x0e\x0f\x10\x11\x12\x13\n*";
// A pattern line with control bytes after its 255 characters; every record
// differs, as the writer's do.
std::string BinaryPastColumn255() {
  std::string s = "#Life 1.05\n";
  // The header takes 11 bytes, so the pattern line's 255 looked-at characters end at offset 266.
  const size_t lineEnd = s.size() + 255;
  // Each record spells its own index in binary, lowest bit first, with stars for ones. Record 2,
  // at offsets 16 to 23, becomes ".*......". A uniform fill would repeat records, and the sink
  // would drop the repeats and no longer match CellsOf.
  for (size_t i = s.size(); i < lineEnd; ++i) s.push_back((i / 8 >> (i % 8)) & 1 ? '*' : '.');
  while ((s.size() + 3) % 8 != 0 || s.size() < lineEnd + 10) s.push_back(static_cast<char>(1 + s.size() / 8 % 8));
  // The control bytes stop where three more bytes complete a record. Here that is at 277, so the
  // string has 280 bytes, or 35 records.
  return s + "\n*\n";
}
// Serves both as reader input and, through CellsOf, as cells for the writer, so the two tests
// agree on the same bytes.
const std::string kBinaryPastColumn255 = BinaryPastColumn255();

// One input and what reading it must give. The rule defaults to empty, so an entry that does not
// name one also demands that the reader reports none.
struct Case {
  const char* what;
  std::string bytes;
  ReadStatus status;
  Cells cells;            // only looked at when status is Ok
  std::string rule = {};  // the rule named when status is OtherRule
};

// Puts the Life 1.05 header line in front, 12 bytes with its CR LF. Count these when the size of
// an entry matters.
std::string L(const std::string& body) { return "#Life 1.05\r\n" + body; }

// Size and opening bytes together choose the reading. "hello, world 16" with its LF has 16 bytes
// and is two records, while the 17-byte variant is invalid. A header followed by plain text stays
// text whatever the size: "#R" with nothing after it also comes to 16 bytes and is still refused.
// Check the length again after editing an entry.
std::vector<Case> Cases() {
  // 45 stars more than the 255 that a line may contribute, so the expected cells stop at x = 254.
  std::string longLine(300, '*');
  Cells first255;
  for (int i = 0; i < 255; ++i) first255.push_back({i, 0});
  // Run-length text without a position and plaintext are both centred, with the middle rounded
  // down. A width of 4 therefore runs from -1 to 2, and a height of 2 from 0 to 1. The widest
  // accepted pattern has its last cell at 4294967293 and is shifted by 2147483646, which puts that
  // cell at 2147483647. Two columns more would land it at 2147483648, outside 32 bits.
  return {
      // Life 1.05 subset.
      {"block (-5,3)", L("#P -5 3\r\n*.*\r\n*\r\n"), ReadStatus::Ok, {{-5, 3}, {-3, 3}, {-5, 4}}},
      {"empty line takes a row", L("#P 10 -2\r\n\r\n*\r\n"), ReadStatus::Ok, {{10, -1}}},
      {"description between pattern lines", L("#P 0 0\r\n*\r\n#D hello\r\n.*\r\n"), ReadStatus::Ok, {{0, 0}, {1, 1}}},
      {"normal-rules line", L("#N\r\n*\r\n"), ReadStatus::Ok, {{0, 0}}},
      {"rule 23/3", L("#R 23/3\r\n*\r\n"), ReadStatus::Ok, {{0, 0}}},
      {"rule, third character not looked at", L("#Rx23/3\r\n*\r\n"), ReadStatus::Ok, {{0, 0}}},
      {"rule with trailing space", L("#R 23/3 \r\n*\r\n"), ReadStatus::Invalid, {}},
      {"rule in another notation", L("#R B3/S23\r\n"), ReadStatus::Invalid, {}},
      {"rule with nothing after R", L("#R\r\n"), ReadStatus::Invalid, {}},
      {"other rule", L("#R 23/36\r\n*\r\n"), ReadStatus::OtherRule, {}, "B36/S23"},
      {"other rule in births and survivals", L("#R B36/S23\r\n"), ReadStatus::OtherRule, {}, "B36/S23"},
      {"rule line of no rule", L("#R 23/9\r\n"), ReadStatus::Invalid, {}},
      {"block with one number", L("#P 5\r\n"), ReadStatus::Invalid, {}},
      {"block with two spaces before x", L("#P  5 5\r\n"), ReadStatus::Invalid, {}},
      {"block with a letter after y", L("#P 5 5a\r\n"), ReadStatus::Invalid, {}},
      {"block with a space after y", L("#P 5 5 \r\n"), ReadStatus::Invalid, {}},
      {"block with several spaces before y and signs", L("#P +7    -8\r\n*\r\n"), ReadStatus::Ok, {{7, -8}}},
      {"block number out of 32 bits", L("#P 2147483648 0\r\n"), ReadStatus::Invalid, {}},
      {"block at the 32-bit limits", L("#P -2147483648 2147483647\r\n*\r\n"), ReadStatus::Ok, {{INT32_MIN, INT32_MAX}}},
      {"block sign without digits", L("#P - 1\r\n"), ReadStatus::Invalid, {}},
      {"block line with nothing after P", L("#P 4 4\r\n*\r\n#P\r\n*\r\n"), ReadStatus::Ok, {{4, 4}, {0, 0}}},
      {"lower-case directive", L("#d text\r\n"), ReadStatus::Invalid, {}},
      {"other directive", L("#C text\r\n"), ReadStatus::Invalid, {}},
      {"hash alone", L("#\r\n"), ReadStatus::Invalid, {}},
      {"space in a pattern line", L("* *\r\n"), ReadStatus::Invalid, {}},
      {"letter in a pattern line", L(".O\r\n"), ReadStatus::Invalid, {}},
      {"tab in a pattern line", L("*\t\r\n"), ReadStatus::Invalid, {}},
      {"300-character line", L(longLine + "\r\n"), ReadStatus::Ok, first255},
      {"characters past 255 not looked at", L(std::string(255, '.') + "xyz\r\n*\r\n"), ReadStatus::Ok, {{0, 1}}},
      {"header alone", "#Life 1.05", ReadStatus::Ok, {}},
      {"header alone with line end", "#Life 1.05\r\n", ReadStatus::Ok, {}},
      {"pattern before any block line", L("*\r\n.*\r\n"), ReadStatus::Ok, {{0, 0}, {1, 1}}},
      {"Ctrl-Z ends the text", L("*\r\n\x1agarbage\r\n"), ReadStatus::Ok, {{0, 0}}},
      {"Ctrl-Z ends the text of whole records", L("*\r\n\x1agarbage\r\n\x1a"), ReadStatus::Ok, {{0, 0}}},
      // A byte no text holds in a file of whole records: records, not text.
      {"records: header, Ctrl-Z, zeros", kCtrlZThenZeros, ReadStatus::Ok, CellsOf(kCtrlZThenZeros)},
      {"records: Life 1.06 header, NULs in a comment", kNulsInAComment, ReadStatus::Ok, CellsOf(kNulsInAComment)},
      {"records: mark, header, Ctrl-Z", kMarkHeaderCtrlZ, ReadStatus::Ok, CellsOf(kMarkHeaderCtrlZ)},
      {"records: control bytes in a description", kBinaryDescription, ReadStatus::Ok, CellsOf(kBinaryDescription)},
      {"records: control bytes past column 255", kBinaryPastColumn255, ReadStatus::Ok, CellsOf(kBinaryPastColumn255)},
      // Not whole records: text, as it always was.
      {"control bytes in a description", L("#D \x01\x02\r\n*\r\n"), ReadStatus::Ok, {{0, 0}}},
      {"zeros after a Ctrl-Z", L("*\r\n\x1a\0\0"), ReadStatus::Ok, {{0, 0}}},
      {"Life 1.06, NULs in a comment", std::string("#Life 1.06\n#\0\n1 2\n", 17), ReadStatus::Ok, {{1, 2}}},
      {"bare LF line ends", "#Life 1.05\n#P 1 1\n**\n", ReadStatus::Ok, {{1, 1}, {2, 1}}},
      {"bare CR line ends", "#Life 1.05\r#P 1 1\r*\r*", ReadStatus::Ok, {{1, 1}, {1, 2}}},
      {"overlapping blocks name a cell twice",
       L("#P 0 0\r\n**\r\n#P 1 0\r\n**\r\n"),
       ReadStatus::Ok,
       {{0, 0}, {1, 0}, {2, 0}}},
      {"header with trailing text", "#Life 1.05 \r\n*\n", ReadStatus::Invalid, {}},
      // Not a header, so eight-byte records like any other file of that size.
      {"header with trailing text in 16 bytes is a list",
       "#Life 1.05 \r\n*\r\n",
       ReadStatus::Ok,
       {{0x66694C23, 0x2E312065}, {0x0D203530, 0x0A0D2A0A}}},
      {"header in other case", "#life 1.05\r\n*\r\n", ReadStatus::Invalid, {}},
      {"other version", "#Life 1.02\r\n*\r\n", ReadStatus::Invalid, {}},
      // Cell lists.
      {"cell list of 8 bytes", Record(3, -4), ReadStatus::Ok, {{3, -4}}},
      {"cell list keeps order",
       Record(5, 5) + Record(-1, 0) + Record(0, -1),
       ReadStatus::Ok,
       {{5, 5}, {-1, 0}, {0, -1}}},
      {"cell list of 12 bytes", Record(1, 1) + std::string(4, '\0'), ReadStatus::Invalid, {}},
      {"cell list of 20 bytes", Record(1, 1) + Record(2, 2) + std::string(4, '\0'), ReadStatus::Invalid, {}},
      {"cell list naming a cell twice", Record(1, 2) + Record(1, 2) + Record(0, 0), ReadStatus::Ok, {{1, 2}, {0, 0}}},
      {"first cell x = 1718176803, y = 774971493 (\"#Life 1.\") stays a list",
       Record(1718176803, 774971493),
       ReadStatus::Ok,
       {{1718176803, 774971493}}},
      {"cell list whose first byte is '#'", Record(35, 0) + Record(-221, 7), ReadStatus::Ok, {{35, 0}, {-221, 7}}},
      // Text of no kind that is read: records when it has their size, else invalid.
      {"16 bytes of prose", "hello, world 16\n", ReadStatus::Ok, {{0x6C6C6568, 0x77202C6F}, {0x646C726F, 0x0A363120}}},
      {"17 bytes of prose", "hello, world 17!\n", ReadStatus::Invalid, {}},
      {"23 bytes of prose", "The quick brown fox ok\n", ReadStatus::Invalid, {}},
      {"UTF-8 comment in the first bytes", "#N Caf\xC3\xA9\nx = 1, y = 1\no!", ReadStatus::Ok, {{0, 0}}},
      {"byte-order mark before Life 1.05", "\xEF\xBB\xBF#Life 1.05\n*\n", ReadStatus::Ok, {{0, 0}}},
      {"byte-order mark before RLE", "\xEF\xBB\xBFx = 1, y = 1\n2o!", ReadStatus::Ok, {{0, 0}, {1, 0}}},
      {"first cell of printable bytes stays a list",
       Record(0x20202020, 0x41414141) + Record(0, 0),
       ReadStatus::Ok,
       {{0x20202020, 0x41414141}, {0, 0}}},
      {"first cell with an 0x0A byte stays a list",
       Record(0x0A000000, 0x7F000000),
       ReadStatus::Ok,
       {{0x0A000000, 0x7F000000}}},
      // Life 1.06.
      {"Life 1.06", "#Life 1.06\n0 0\n-3 7\n  12\t-1 \n", ReadStatus::Ok, {{0, 0}, {-3, 7}, {12, -1}}},
      {"Life 1.06 with rule and comment", "#Life 1.06\r\n#D glider\r\n#R B3/S23\r\n1 1\r\n", ReadStatus::Ok, {{1, 1}}},
      {"Life 1.06 with another rule", "#Life 1.06\n#R B36/S23\n1 1\n", ReadStatus::OtherRule, {}, "B36/S23"},
      {"Life 1.06 with a rule of its own name",
       "#Life 1.06\n#R HighLife\n1 1\n",
       ReadStatus::OtherRule,
       {},
       "HighLife"},
      {"Life 1.06 with one number", "#Life 1.06\n1\n", ReadStatus::Invalid, {}},
      {"Life 1.06 with junk", "#Life 1.06\n1 2 3\n", ReadStatus::Invalid, {}},
      // Run-length.
      // Without a position, the middle of the bounding box lands at (0, 0).
      {"RLE glider",
       "#N Glider\nx = 3, y = 3, rule = B3/S23\nbo$2bo$3o!\n",
       ReadStatus::Ok,
       {{0, -1}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}}},
      {"RLE placed by its cells, not by its header",
       "x = 9, y = 9\n3$4b2o$4bo!",
       ReadStatus::Ok,
       {{0, 0}, {1, 0}, {0, 1}}},
      {"RLE of even width and height",
       "x = 4, y = 2\n4o$4o!",
       ReadStatus::Ok,
       {{-1, 0}, {0, 0}, {1, 0}, {2, 0}, {-1, 1}, {0, 1}, {1, 1}, {2, 1}}},
      {"RLE as wide as the plane holds",
       "x = 1, y = 1\no2147483647b2147483645bo!",
       ReadStatus::Ok,
       {{-2147483646, 0}, {2147483647, 0}}},
      {"RLE wider than the plane", "x = 1, y = 1\no2147483647b2147483647bo!", ReadStatus::Invalid, {}},
      {"RLE position",
       "#CXRLE Pos=-10,20 Gen=4\nx = 2, y = 2\n2o$bo!",
       ReadStatus::Ok,
       {{-10, 20}, {-9, 20}, {-9, 21}}},
      {"RLE rule 23/3", "x = 1, y = 1, rule = 23/3\no!", ReadStatus::Ok, {{0, 0}}},
      {"RLE rule lower case", "x=1,y=1,rule=b3/s23\r\no!\r\n", ReadStatus::Ok, {{0, 0}}},
      {"RLE rule S/B", "x = 1, y = 1, rule = S23/B3\no!", ReadStatus::Ok, {{0, 0}}},
      {"RLE another rule", "x = 1, y = 1, rule = B36/S23\no!", ReadStatus::OtherRule, {}, "B36/S23"},
      {"RLE another rule, S/B", "x = 1, y = 1, rule = 23/36\no!", ReadStatus::OtherRule, {}, "B36/S23"},
      {"RLE another rule with a bad position",
       "#CXRLE Pos=1\nx = 1, y = 1, rule = B36/S23\no!",
       ReadStatus::Invalid,
       {}},
      {"RLE bounded rule", "x = 1, y = 1, rule = B3/S23:T10,10\no!", ReadStatus::OtherRule, {}, "B3/S23:T10,10"},
      {"RLE runs across lines",
       "x = 5, y = 3\n5o$\n2$\n3b2o!",
       ReadStatus::Ok,
       {{-2, -1}, {-1, -1}, {0, -1}, {1, -1}, {2, -1}, {1, 2}, {2, 2}}},
      {"RLE without the closing !", "x = 1, y = 1\no", ReadStatus::Invalid, {}},
      {"RLE other state letter", "x = 1, y = 1\nA!", ReadStatus::Invalid, {}},
      {"RLE without header", "#C comment\nbo$2bo$3o!\n", ReadStatus::Invalid, {}},
      {"RLE count out of range", "x = 1, y = 1\n99999999999o!", ReadStatus::Invalid, {}},
      {"RLE run leaving the plane", "#CXRLE Pos=2147483646,0\nx = 3, y = 1\n3o!", ReadStatus::Invalid, {}},
      {"RLE huge dead run is no memory", "x = 1, y = 1\n2000000000b$o!", ReadStatus::Ok, {{0, 0}}},
      {"RLE with an 8-bit comment", "#C Caf\xE9\nx = 1, y = 1\no!\n#C d\xE9j\xE0", ReadStatus::Ok, {{0, 0}}},
      // Records that only begin like run-length text: the control bytes after "!" are no text.
      {"records spelling an RLE header",
       std::string("x=1,y=1\no!\0\0\0\0\0\0", 16),
       ReadStatus::Ok,
       {{0x2C313D78, 0x0A313D79}, {0x216F, 0}}},
      {"RLE of another rule with commas in it",
       "x = 1, y = 1, rule = B3/S23:T72,48\no!",
       ReadStatus::OtherRule,
       {},
       "B3/S23:T72,48"},
      {"RLE of another rule in 40 bytes",
       "x = 1, y = 1, rule = B36/S23\no!o!o!o!oo!",
       ReadStatus::OtherRule,
       {},
       "B36/S23"},
      // Plaintext.
      {"plaintext", "!Name: glider\n!\n.O\n..O\nOOO\n", ReadStatus::Ok, {{0, -1}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}}},
      {"plaintext with stars and empty line", ".*.\r\n\r\n*..", ReadStatus::Ok, {{1, -1}, {0, 1}}},
      {"plaintext with a space", "!x\n.O O.\n", ReadStatus::Invalid, {}},
      {"named plaintext with a fault in 16 bytes", "!Name: x\n.O O\n.\n", ReadStatus::Invalid, {}},
      {"plaintext of prose", "Once upon a time\n", ReadStatus::Invalid, {}},
  };
}

TEST(Readers, TableOfFiles) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.what);
    RecordingSink sink;
    EXPECT_EQ(formats::ReadPatternBytes(c.bytes, sink), c.status);
    // One Begin per read, also for input that is refused or that looks like text and turns out to
    // be records.
    EXPECT_EQ(sink.begun, 1);
    // After a refusal the cells already handed over are not compared, so a reader may find a fault
    // after it has begun adding.
    if (c.status == ReadStatus::Ok) {
      EXPECT_EQ(sink.cells, c.cells);
    }
    // Compared for every status: a rule name left behind by a successful or invalid read fails
    // too.
    EXPECT_EQ(sink.otherRule, c.rule);
  }
}

// Notations that can be taken apart are rewritten with births first, and a missing part stays
// empty: "/3" becomes "B3/S". Two bare numbers are survivals, then births. Names and bounded rules
// keep their text, apart from spaces around them.
TEST(Readers, RuleNamesInBirthsAndSurvivals) {
  const std::pair<std::string, std::string> cases[] = {
      {"23/36", "B36/S23"}, {"b36s23", "B36/S23"}, {"S23/B36", "B36/S23"},     {"B234", "B234/S"},
      {"B3/S23", "B3/S23"}, {"/3", "B3/S"},        {" HighLife ", "HighLife"}, {"B3/S23:T10,10", "B3/S23:T10,10"},
  };
  for (const auto& [rule, name] : cases) EXPECT_EQ(formats::RuleName(rule), name) << rule;
}

TEST(Readers, FilesShorterThanEightBytesNeverBeginTheSink) {
  // Covers 0 to 7 bytes. Eight is the smallest input that gets past the length check, being one
  // record.
  for (size_t n = 0; n < 8; ++n) {
    RecordingSink sink;
    EXPECT_EQ(formats::ReadPatternBytes(Record(1, 2).substr(0, n), sink), ReadStatus::TooShort) << n;
    EXPECT_EQ(sink.begun, 0);
  }
  RecordingSink sink;
  // Seven characters that begin like a header: the length is judged before the content.
  EXPECT_EQ(formats::ReadPatternBytes("#Life 1", sink), ReadStatus::TooShort);
}

TEST(Readers, OutOfMemoryStopsReadingAndStillAccepts) {
  RecordingSink sink;
  sink.limit = 2;
  // The third cell is refused and the fourth must never be offered, hence 3 calls for 2 stored
  // cells.
  std::string list = Record(0, 0) + Record(1, 0) + Record(2, 0) + Record(3, 0);
  EXPECT_EQ(formats::ReadPatternBytes(list, sink), ReadStatus::Ok);
  EXPECT_EQ(sink.cells.size(), 2u);
  EXPECT_EQ(sink.adds, 3);  // the failed one, then no more

  RecordingSink text;
  text.limit = 1;
  // The second star is refused. The "xx" line would make the file invalid, so Ok also shows that
  // nothing after the refusal is parsed.
  EXPECT_EQ(formats::ReadPatternBytes(L("***\r\nxx\r\n"), text), ReadStatus::Ok);
  EXPECT_EQ(text.adds, 2);

  RecordingSink rle;
  rle.limit = 10;
  // Ten cells fit and the eleventh call fails. A reader that ignored the refusal would go on for
  // two billion calls.
  EXPECT_EQ(formats::ReadPatternBytes("x = 1, y = 1\n2000000000o!", rle), ReadStatus::Ok);
  EXPECT_EQ(rle.adds, 11);
}

// The order of digits within a part does not matter, and the slash may go when letters mark the
// parts. A repeated digit, a bare "3/23" with its parts swapped, a bounded rule and a leading
// space are all refused.
TEST(Readers, LifeRuleNotations) {
  for (const char* yes : {"23/3", "32/3", "B3/S23", "b3/s23", "B3S23", "s23/b3", "S23B3", "B3/S32"})
    EXPECT_TRUE(formats::IsLifeRule(yes)) << yes;
  for (const char* no :
       {"", "23", "3/23", "B3", "B3/S23/", "B3/S2", "B36/S23", "B3/S233", "life", "B3/B23", "B3/S23:P10,10", " B3/S23"})
    EXPECT_FALSE(formats::IsLifeRule(no)) << no;
}

// A large file streams through in pieces; the look-ahead survives buffer refills.
TEST(Readers, LargeInputsAcrossBufferBoundaries) {
  // 160000 bytes of distinct cells. The sample from the middle shows that no record was lost or
  // shifted on the way there.
  std::string list;
  for (int i = 0; i < 20000; ++i) list += Record(i, -i);
  RecordingSink sink;
  ASSERT_EQ(formats::ReadPatternBytes(list, sink), ReadStatus::Ok);
  ASSERT_EQ(sink.cells.size(), 20000u);
  EXPECT_EQ(sink.cells[12345], std::make_pair(12345, -12345));

  // Only odd rows hold cells, two each, so 2500 rows give 5000. The empty rows must still be
  // counted for the last cell to be at (2, 4999). The text has 17512 bytes, a multiple of eight,
  // and must be read as text all the same.
  std::string text = "#Life 1.05\r\n";
  for (int i = 0; i < 5000; ++i) text += (i % 2 ? "*.*\r\n" : "\r\n");
  RecordingSink t;
  ASSERT_EQ(formats::ReadPatternBytes(text, t), ReadStatus::Ok);
  EXPECT_EQ(t.cells.size(), 5000u);
  EXPECT_EQ(t.cells.back(), std::make_pair(2, 4999));
}

// What the writer writes loads back as the same cells in the same order,
// wherever the pattern lies, also when its records happen to be printable.
TEST(Readers, WhatTheWriterWritesLoadsBackAsTheSameCellsInOrder) {
  const Cells glider = {{1, 0}, {2, 1}, {0, 2}, {1, 2}, {2, 2}};
  // Moves the glider with wrap-around at 32 bits. The sum is made in 64 bits to avoid signed
  // overflow. With dy at INT32_MAX, row 0 stays at 2147483647 and row 1 wraps to -2147483648, so
  // that pattern lies across the edge of the plane.
  auto at = [&](int64_t dx, int64_t dy) {
    Cells out;
    for (const auto& [x, y] : glider) out.push_back({int32_t(uint32_t(x + dx)), int32_t(uint32_t(y + dy))});
    return out;
  };
  // Puts a chosen cell in front, which fixes the first eight bytes of the file, where a text
  // format would be recognised.
  auto withFirst = [&](int32_t x, int32_t y) {
    Cells out = {{x, y}};
    for (const auto& c : glider) out.push_back(c);
    return out;
  };
  // The numbers are text read as low-byte-first integers: 1718176803 is 0x66694C23, the bytes
  // "#Lif", and 774971493 is "e 1.". No list may name a cell twice, since the sink would drop the
  // repeat and the comparison would fail.
  const std::pair<const char*, Cells> cases[] = {
      {"(0, 0)", at(0, 0)},
      {"(10^9, 10^9)", at(1000000000, 1000000000)},
      {"(-2^31, 2^31 - 1)", at(INT32_MIN, INT32_MAX)},
      {"(0x41414141, 0x41414141)", at(0x41414141, 0x41414141)},
      {"(-0x41414141, -0x41414141)", at(-0x41414141, -0x41414141)},
      {"digits only: \"33332333\"", withFirst(0x33333333, 0x33333233)},
      {"first record \"#Life 1.\"", withFirst(1718176803, 774971493)},
      {"first record \"#Life 1.05\" and a line end", {{1718176803, 774971493}, {0x0A0D3530, 0}}},
      {"first record \"!Name: x\"", withFirst(0x6D614E21, 0x78203A65)},
      {"first record \"x = 1, y\"", withFirst(0x203D2078, 0x79202C31)},
      // Records that spell a Life header and then a byte no text holds.
      {"\"#Life 1.05\" Ctrl-Z", {{1718176803, 774971493}, {1717552, 0}}},
      {"\"#Life 1.06\" LF \"#\" NULs", {{1718176803, 774971493}, {587871792, 0}}},
      {"mark \"#Life 1.05\" Ctrl-Z", {{599768047, 1701210444}, {808333600, 6709}}},
      {"control bytes in a description", CellsOf(kBinaryDescription)},
      {"control bytes past column 255", CellsOf(kBinaryPastColumn255)},
  };
  ScopedTempDir dir;
  for (const auto& [what, cells] : cases) {
    SCOPED_TRACE(what);
    // Restarts for each case, as the callback below advances it by reference.
    size_t k = 0;
    // Each case writes over the file of the one before. A failed write ends the test, because the
    // read would otherwise meet the previous case's cells.
    ASSERT_EQ(formats::WriteCellRecords("p.lif",
                                        [&](int32_t& x, int32_t& y) {
                                          // False tells the writer that the cells are used up; x
                                          // and y are not set then.
                                          if (k == cells.size()) return false;
                                          x = cells[k].first;
                                          y = cells[k].second;
                                          ++k;
                                          return true;
                                        }),
              0);
    RecordingSink sink;
    EXPECT_EQ(formats::ReadPatternFile("p.lif", sink), ReadStatus::Ok);
    EXPECT_EQ(sink.cells, cells);
  }
}

}  // namespace
