// Every fixed text that is not a menu button: records 1 to 32.
#pragma once
#include <string>

#include "ui/rect.h"

// Record n (1..32), converted once from the UTF-8 source to code page 866.
const CaptionText& GetCaption(int n);

// The message of a pattern refused for its rule: "RULE B36/S23" ("ПРАВИЛО
// B36/S23") where the rule is a short word of printable ASCII, otherwise
// record 28, "OTHER RULE" ("ДРУГОЕ ПРАВИЛО").
constexpr int kOtherRuleCaption = 28;
CaptionText RuleCaption(const std::string& rule);

// The step of a run of more than one generation at a time, "Шаг 2^k" / "Step
// 2^k", in the menu column's free row under the run buttons.
CaptionText StepSizeCaption(int k);

// The file browser's captions.
constexpr int kOpenCaption = 29, kSaveAsCaption = 30, kPatternFilesCaption = 31, kAllFilesCaption = 32;
