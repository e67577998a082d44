// Every fixed text that is not a menu button: records 1 to 27.
#pragma once
#include "ui/rect.h"

// Record n (1..27), converted once from the UTF-8 source to code page 866.
const CaptionText& GetCaption(int n);
