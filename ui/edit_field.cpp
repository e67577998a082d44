/*
 * Keeps a line of text with a caret and a scroll position, both byte indexes into the text. The
 * editing calls change the text and the caret and mostly leave the scroll position behind;
 * DrawEditField brings it back into line before painting. A click is turned into a caret position
 * from the scroll position of the last draw.
 */
#include "ui/edit_field.h"

#include <algorithm>

#include "platform/colours.h"
#include "platform/font.h"
#include "platform/surface.h"

namespace {

constexpr int kInset = 3;  // pixels between the frame and the first character

// The fallback of 6 also keeps the divisions by this width away from zero.
int CharWidth(const platform::Surface& g) {
  const platform::Font* font = g.GetFont();
  return font && font->Width() > 0 ? font->Width() : 6;
}

// Characters from byte `from` up to byte `to`.
size_t Characters(const std::string& s, size_t from, size_t to) {
  size_t n = 0;
  for (size_t i = from; i < to; i = platform::NextCharacter(s, i)) ++n;
  return n;
}

// Walks from the start of the text, so it lands on the same character starts as NextCharacter
// does, whatever the bytes. At 0 it returns 0.
size_t Previous(const std::string& s, size_t at) {
  size_t before = 0;
  for (size_t i = 0; i < at; i = platform::NextCharacter(s, i)) before = i;
  return before;
}

// The first character shown, moved so that the caret is in view, with a few
// characters of context before it where the text allows.
void KeepCaretInView(const platform::Surface& g, EditField& f) {
  // At least one column: with 0 the first loop below would never end, since a count is always >=
  // 0. The caret needs a column of its own, so 24 columns allow at most 23 characters before it.
  const size_t columns = size_t(std::max(EditFieldColumns(g, f), 1));
  if (f.first > f.caret) f.first = f.caret;
  while (Characters(f.text, f.first, f.caret) >= columns) f.first = platform::NextCharacter(f.text, f.first);
  // Room to spare at the end: show more of the text before it.
  while (f.first > 0 && Characters(f.text, Previous(f.text, f.first), f.text.size()) < columns)
    f.first = Previous(f.text, f.first);
}

}  // namespace

int EditFieldColumns(const platform::Surface& g, const EditField& f) {
  return (f.Bounds.x2 - f.Bounds.x1 - 2 * kInset) / CharWidth(g);
}

void DrawEditField(platform::Surface& g, EditField& f) {
  FillRect(g, f.Bounds, platform::kWhite);
  // Must come before the text is cut: it leaves first no greater than the caret, so substr starts
  // inside the text.
  KeepCaretInView(g, f);
  const int w = CharWidth(g);
  const std::string shown = platform::ShownCp866(std::string_view(f.text).substr(f.first));
  // The cut is made after conversion, where a character is one byte, so it cannot split one.
  const std::string visible = shown.substr(0, size_t(EditFieldColumns(g, f)));
  const int left = f.Bounds.x1 + kInset, middle = (f.Bounds.y1 + f.Bounds.y2) / 2;
  g.SetColour(platform::kBlack);
  // OutText centres the text, so half its width is added to make it begin at the left edge.
  g.OutText(left + int(visible.size()) * w / 2, middle, visible);
  const int caretX = left + int(Characters(f.text, f.first, f.caret)) * w;
  g.SetLineThickness(1);
  g.Line(caretX, f.Bounds.y1 + 3, caretX, f.Bounds.y2 - 3);
}

void SetEditText(EditField& f, const std::string& text) {
  f.text = text;
  f.caret = f.text.size();
  f.first = 0;
}

void InsertEditText(EditField& f, const std::string& utf8) {
  std::string clean;
  // The unsigned type matters: bytes from 0x80 up, which make up non-ASCII characters, would be
  // negative as signed chars and be dropped.
  for (unsigned char c : utf8)
    if (c >= 0x20 && c != 0x7F) clean.push_back(char(c));
  f.text.insert(f.caret, clean);
  f.caret += clean.size();
}

void EditBackspace(EditField& f) {
  if (f.caret == 0) return;
  const size_t before = Previous(f.text, f.caret);
  f.text.erase(before, f.caret - before);
  f.caret = before;
}

void EditDelete(EditField& f) {
  if (f.caret >= f.text.size()) return;
  f.text.erase(f.caret, platform::NextCharacter(f.text, f.caret) - f.caret);
}

void EditCaretLeft(EditField& f) { f.caret = Previous(f.text, f.caret); }
void EditCaretRight(EditField& f) { f.caret = platform::NextCharacter(f.text, f.caret); }
void EditCaretHome(EditField& f) { f.caret = 0; }
void EditCaretEnd(EditField& f) { f.caret = f.text.size(); }

void EditCaretToPoint(const platform::Surface& g, EditField& f, int x) {
  const int w = CharWidth(g);
  // Adding half a width rounds to the nearest boundary: at width 6, 2 pixels past one stays there
  // and 3 goes to the next. Points left of the text count as column 0.
  const int column = std::max(0, (x - f.Bounds.x1 - kInset + w / 2) / w);
  size_t at = f.first;
  for (int n = 0; n < column && at < f.text.size(); ++n) at = platform::NextCharacter(f.text, at);
  f.caret = at;
}
