#include "formats/pattern_text.h"

#include <algorithm>
#include <limits>

#include "formats/cell_list.h"
#include "formats/gzip_writer.h"
#include "platform/files.h"

namespace formats {

namespace {

constexpr size_t kRleLine = 70;
constexpr int64_t kMaxCount = std::numeric_limits<int32_t>::max();
// Cells between two reports of progress.
constexpr size_t kTellEvery = size_t{1} << 16;
// Bytes handed to the file at a time.
constexpr size_t kWritePiece = size_t{1} << 18;

// Rows from the top, each from the left, a cell named twice once. A large
// sort goes in pieces (sorted runs, then merges of them), none long, with the
// progress told between them.
void SortRows(std::vector<PatternCell>& cells, ProgressParts& parts, size_t part) {
  const auto before = [](PatternCell a, PatternCell b) { return a.y != b.y ? a.y < b.y : a.x < b.x; };
  const size_t n = cells.size();
  // A run's sort costs about log2(kTellEvery) = 16 steps a cell, each round of merges one.
  size_t rounds = 0;
  for (size_t w = kTellEvery; w < n; w *= 2) ++rounds;
  parts.Begin(part, uint64_t(n) * (16 + rounds));
  uint64_t done = 0;
  for (size_t i = 0; i < n; i += kTellEvery) {
    const size_t end = std::min(n, i + kTellEvery);
    std::sort(cells.begin() + long(i), cells.begin() + long(end), before);
    done += 16 * uint64_t(end - i);
    parts.Advance(done);
  }
  for (size_t w = kTellEvery; w < n; w *= 2) {
    for (size_t i = 0; i + w < n; i += 2 * w) {
      const size_t end = std::min(n, i + 2 * w);
      std::inplace_merge(cells.begin() + long(i), cells.begin() + long(i + w), cells.begin() + long(end), before);
      done += end - i;
      parts.Advance(done);
    }
  }
  cells.erase(
      std::unique(cells.begin(), cells.end(), [](PatternCell a, PatternCell b) { return a.x == b.x && a.y == b.y; }),
      cells.end());
}

// Runs go out as items that are never split across lines.
class RleLines {
 public:
  explicit RleLines(std::string& out) : out_(out) {}
  void Item(int64_t count, char tag) {
    // A count the reader cannot take in one piece goes in several.
    while (count > kMaxCount) {
      Put(kMaxCount, tag);
      count -= kMaxCount;
    }
    if (count > 0) Put(count, tag);
  }
  void End() {
    Put(1, '!');
    out_ += '\n';
  }

 private:
  void Put(int64_t count, char tag) {
    std::string item = count == 1 ? std::string(1, tag) : std::to_string(count) + tag;
    if (width_ + item.size() > kRleLine) {
      out_ += '\n';
      width_ = 0;
    }
    out_ += item;
    width_ += item.size();
  }
  std::string& out_;
  size_t width_ = 0;
};

// The run-length text of cells sorted by SortRows, told as part `part`.
std::string RleOfSorted(const std::vector<PatternCell>& cells, ProgressParts& parts, size_t part) {
  parts.Begin(part, cells.size());
  int64_t minX = 0, minY = 0, maxX = -1, maxY = -1;
  if (!cells.empty()) {
    minX = maxX = cells[0].x;
    minY = cells.front().y;
    maxY = cells.back().y;
    for (PatternCell c : cells) {
      minX = std::min<int64_t>(minX, c.x);
      maxX = std::max<int64_t>(maxX, c.x);
    }
  }
  // A box wider than a header number can say is stated as the widest one; the
  // runs still place every cell.
  const int64_t w = std::min(maxX - minX + 1, kMaxCount), h = std::min(maxY - minY + 1, kMaxCount);
  std::string out = "#CXRLE Pos=" + std::to_string(minX) + "," + std::to_string(minY) + "\n";
  out += "x = " + std::to_string(w) + ", y = " + std::to_string(h) + ", rule = B3/S23\n";
  RleLines lines(out);
  int64_t row = minY, column = minX;
  size_t told = 0;
  for (size_t i = 0; i < cells.size();) {
    const PatternCell c = cells[i];
    if (c.y != row) {
      lines.Item(c.y - row, '$');
      row = c.y;
      column = minX;
    }
    lines.Item(c.x - column, 'b');
    size_t j = i + 1;
    while (j < cells.size() && cells[j].y == c.y && int64_t(cells[j].x) == int64_t(c.x) + int64_t(j - i)) ++j;
    lines.Item(int64_t(j - i), 'o');
    column = int64_t(c.x) + int64_t(j - i);
    i = j;
    if (i - told >= kTellEvery) {
      told = i;
      parts.Advance(i);
    }
  }
  lines.End();
  return out;
}

bool PlaintextOfSorted(const std::vector<PatternCell>& cells, std::string& out, uint64_t maxBytes, ProgressParts& parts,
                       size_t part) {
  parts.Begin(part, cells.size());
  out.clear();
  if (cells.empty()) {
    out = "!Position=0,0\n";
    return true;
  }
  int64_t minX = cells[0].x, maxX = cells[0].x;
  for (PatternCell c : cells) {
    minX = std::min<int64_t>(minX, c.x);
    maxX = std::max<int64_t>(maxX, c.x);
  }
  const int64_t minY = cells.front().y, maxY = cells.back().y;
  // Every line is as long as its last live cell; the bound counts full lines.
  const uint64_t width = uint64_t(maxX - minX + 1), height = uint64_t(maxY - minY + 1);
  if (width + 1 > maxBytes || height > maxBytes / (width + 1)) return false;
  out = "!Position=" + std::to_string(minX) + "," + std::to_string(minY) + "\n";
  int64_t row = minY;
  size_t i = 0, told = 0;
  while (i < cells.size()) {
    std::string line;
    int64_t column = minX;
    for (; i < cells.size() && cells[i].y == row; ++i) {
      line.append(size_t(cells[i].x - column), '.');
      line += 'O';
      column = int64_t(cells[i].x) + 1;
    }
    out += line.empty() ? "." : line;
    out += '\n';
    ++row;
    if (i - told >= kTellEvery) {
      told = i;
      parts.Advance(i);
    }
  }
  return true;
}

}  // namespace

std::string RleText(std::vector<PatternCell> cells, Progress* progress) {
  // Sorting costs about three times what writing the runs does.
  ProgressParts parts(progress, {3, 1});
  SortRows(cells, parts, 0);
  return RleOfSorted(cells, parts, 1);
}

bool PlaintextText(std::vector<PatternCell> cells, std::string& out, uint64_t maxBytes, Progress* progress) {
  ProgressParts parts(progress, {3, 1});
  SortRows(cells, parts, 0);
  return PlaintextOfSorted(cells, out, maxBytes, parts, 1);
}

OutputFormat FormatForName(const std::string& path) {
  auto endsWith = [&](const char* ext) {
    const std::string e = ext;
    if (path.size() < e.size()) return false;
    for (size_t i = 0; i < e.size(); ++i) {
      char c = path[path.size() - e.size() + i];
      if (c >= 'A' && c <= 'Z') c = char(c + 32);
      if (c != e[i]) return false;
    }
    return true;
  };
  if (endsWith(".rle")) return OutputFormat::Rle;
  if (endsWith(".cells")) return OutputFormat::Plaintext;
  return OutputFormat::CellList;
}

bool ParseFormat(const std::string& word, OutputFormat& format) {
  if (word == "rle")
    format = OutputFormat::Rle;
  else if (word == "cells")
    format = OutputFormat::Plaintext;
  else if (word == "list")
    format = OutputFormat::CellList;
  else
    return false;
  return true;
}

int WritePatternFile(const std::string& path, OutputFormat format, const std::vector<PatternCell>& cells, bool gzip,
                     Progress* progress) {
  if (format == OutputFormat::CellList && !gzip) {
    size_t i = 0;
    return WriteCellRecords(
        path,
        [&](int32_t& x, int32_t& y) {
          if (i == cells.size()) return false;
          x = cells[i].x;
          y = cells[i].y;
          ++i;
          return true;
        },
        progress, cells.size());
  }
  // The text is made, then written; compressing costs about what sorting does.
  const bool text = format != OutputFormat::CellList;
  ProgressParts parts(progress, {text ? 3u : 0u, 1, gzip ? 3u : 1u});
  std::string bytes;
  if (!text) {
    bytes.reserve(cells.size() * 8);
    for (const PatternCell& c : cells)
      for (int32_t v : {c.x, c.y})
        for (int b = 0; b < 4; ++b) bytes.push_back(char((uint32_t(v) >> (8 * b)) & 0xFF));
  } else {
    std::vector<PatternCell> sorted = cells;
    SortRows(sorted, parts, 0);
    if (format == OutputFormat::Rle)
      bytes = RleOfSorted(sorted, parts, 1);
    else if (!PlaintextOfSorted(sorted, bytes, uint64_t{1} << 28, parts, 1))
      return -1;
  }
  platform::SafeWriter out;
  int code = out.Begin(path);
  if (code != platform::kFileOk) return code;
  GzipWriter writer(out, gzip);
  parts.Begin(2, bytes.size());
  for (size_t at = 0; at < bytes.size() && code == platform::kFileOk; at += kWritePiece) {
    code = writer.Write(bytes.data() + at, std::min(kWritePiece, bytes.size() - at));
    parts.Advance(std::min(bytes.size(), at + kWritePiece));
  }
  if (code == platform::kFileOk) code = writer.Finish();
  if (code != platform::kFileOk) return code;
  return out.Commit();
}

}  // namespace formats
