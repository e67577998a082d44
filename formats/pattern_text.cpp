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

void SortRows(std::vector<PatternCell>& cells) {
  std::sort(cells.begin(), cells.end(), [](PatternCell a, PatternCell b) {
    return a.y != b.y ? a.y < b.y : a.x < b.x;
  });
  cells.erase(std::unique(cells.begin(), cells.end(),
                          [](PatternCell a, PatternCell b) { return a.x == b.x && a.y == b.y; }),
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

}  // namespace

std::string RleText(std::vector<PatternCell> cells) {
  SortRows(cells);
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
  }
  lines.End();
  return out;
}

bool PlaintextText(std::vector<PatternCell> cells, std::string& out, uint64_t maxBytes) {
  SortRows(cells);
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
  size_t i = 0;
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
  }
  return true;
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
  if (word == "rle") format = OutputFormat::Rle;
  else if (word == "cells") format = OutputFormat::Plaintext;
  else if (word == "list") format = OutputFormat::CellList;
  else return false;
  return true;
}

int WritePatternFile(const std::string& path, OutputFormat format, const std::vector<PatternCell>& cells,
                     bool gzip) {
  if (format == OutputFormat::CellList && !gzip) {
    size_t i = 0;
    return WriteCellRecords(path, [&](int32_t& x, int32_t& y) {
      if (i == cells.size()) return false;
      x = cells[i].x;
      y = cells[i].y;
      ++i;
      return true;
    });
  }
  std::string text;
  if (format == OutputFormat::CellList) {
    text.reserve(cells.size() * 8);
    for (const PatternCell& c : cells)
      for (int32_t v : {c.x, c.y})
        for (int b = 0; b < 4; ++b) text.push_back(char((uint32_t(v) >> (8 * b)) & 0xFF));
  } else if (format == OutputFormat::Rle) {
    text = RleText(cells);
  } else if (!PlaintextText(cells, text)) {
    return -1;
  }
  platform::SafeWriter out;
  int code = out.Begin(path);
  if (code != platform::kFileOk) return code;
  GzipWriter bytes(out, gzip);
  code = bytes.Write(text.data(), text.size());
  if (code == platform::kFileOk) code = bytes.Finish();
  if (code != platform::kFileOk) return code;
  return out.Commit();
}

}  // namespace formats
