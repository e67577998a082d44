#include "formats/plaintext.h"

#include <string>

#include "formats/text_parse.h"

namespace formats {

namespace {

// "!Position=x,y" before the first row: where the top-left of the rows lies.
bool ParsePlaintextPosition(const std::string& comment, int64_t& x, int64_t& y) {
  const char kTag[] = "Position=";
  if (comment.compare(0, sizeof kTag - 1, kTag) != 0) return true;
  const size_t comma = comment.find(',');
  int32_t px, py;
  if (comma == std::string::npos || !ParseInt32(comment, sizeof kTag - 1, comma, px) ||
      !ParseInt32(comment, comma + 1, comment.size(), py))
    return false;
  x = px;
  y = py;
  return true;
}

// The end of plaintext at a Ctrl-Z. Only more Ctrl-Z may follow it in a file
// taken for plaintext without its "!Name:" line: other bytes there belong to
// records, not to text.
ReadStatus EndOfPlaintext(Input& in, const Placement& place) {
  if (!place.measuring) return ReadStatus::Ok;
  for (int c; (c = in.Get()) != kEnd;)
    if (c != kCtrlZ) return ReadStatus::Invalid;
  return ReadStatus::Ok;
}

}  // namespace

ReadStatus ReadPlaintext(Input& in, Placement& place) {
  int64_t originX = 0, x = 0, y = 0;
  bool lineStart = true, anyRow = false;
  for (;;) {
    int c = in.Get();
    if (c == kEnd) return ReadStatus::Ok;
    if (c == kCtrlZ) return EndOfPlaintext(in, place);
    if (c == '\r' || c == '\n') {
      if (c == '\r' && in.PeekByte() == '\n') in.Get();
      ++y;
      x = originX;
      lineStart = true;
      anyRow = true;
      continue;
    }
    if (lineStart && c == '!') {
      std::string comment;
      bool ended = false;
      for (;;) {
        c = in.PeekByte();
        if (c == kEnd || c == kCtrlZ) {
          ended = true;
          break;
        }
        in.Get();
        if (!in.AllText()) return ReadStatus::Invalid;
        if (c == '\n') break;
        if (c == '\r') {
          if (in.PeekByte() == '\n') in.Get();
          break;
        }
        if (comment.size() < 64) comment.push_back(static_cast<char>(c));
      }
      if (!anyRow) {
        while (!comment.empty() && (comment.back() == ' ' || comment.back() == '\t')) comment.pop_back();
        if (!ParsePlaintextPosition(comment, originX, y)) return ReadStatus::Invalid;
        if (comment.compare(0, 9, "Position=") == 0) place.positioned = true;
        x = originX;
      }
      if (ended) return EndOfPlaintext(in, place);
      continue;
    }
    lineStart = false;
    if (c == 'O' || c == '*') {
      if (!place.Run(x, y, 1)) return ReadStatus::Ok;
    } else if (c != '.') {
      return ReadStatus::Invalid;
    }
    ++x;
  }
}

}  // namespace formats
