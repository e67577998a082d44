#pragma once
#include <string>

namespace formats {

// The rule names this system accepts outside Life 1.05: 23/3 in the usual
// notations, without regard to case ("23/3", "B3/S23", "b3s23", "S23/B3").
bool IsLifeRule(const std::string& rule);

// A rule of births and survivals in those notations, as two sets of
// neighbour counts (bit n: n neighbours); false for anything else.
bool ParseRule(const std::string& rule, unsigned& birth, unsigned& survival);

// How a refused rule is named to the user: "B36/S23" for a rule in one of the
// notations above, otherwise the text as the file writes it, trimmed.
std::string RuleName(const std::string& rule);

}  // namespace formats
