#include "panels/messages.h"

#include "panels/additions_page.h"
#include "panels/captions.h"
#include "platform/colours.h"
#include "platform/surface.h"
#include "ui/mouse.h"

const char kCreditLine[] = "lifeplane: Life editor";

void DrawHelpPage(Screen& s, uint8_t language) {
  platform::Surface& g = s.gfx;
  g.SetFillStyle(platform::kWhite);
  HidePointer(s.mouse);
  g.Bar(470, 115, 620, 380);
  g.Bar(470, 400, 620, 415);
  g.SetColour(platform::kBlack);
  for (int n = 1; n <= 12; ++n) DrawCaption(g, GetCaption(n), language);
  // The free row under the described lines leads to the additions' page.
  DrawCaption(g, AdditionsPageHint(), language);
  g.OutText(550, 407, kCreditLine);
  ShowPointer(s.mouse);
}

void DrawMessage(platform::Surface& g, int number, uint8_t language) { DrawMessage(g, GetCaption(number), language); }

void DrawMessage(platform::Surface& g, const CaptionText& caption, uint8_t language) {
  FillRect(g, caption.rect, platform::kWhite);
  // One fixed colour, whatever the drawing before left behind.
  g.SetColour(platform::kBlack);
  DrawCaption(g, caption, language);
}
