#include "panels/captions.h"

// Stub: the caption table is built by the view work.
const CaptionText& GetCaption(int) {
  static CaptionText empty;
  return empty;
}
