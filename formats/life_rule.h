#pragma once
#include <string>

namespace formats {

// The rule names this system accepts outside Life 1.05: 23/3 in the usual
// notations, without regard to case ("23/3", "B3/S23", "b3s23", "S23/B3").
bool IsLifeRule(const std::string& rule);

}  // namespace formats
