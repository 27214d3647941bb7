// String-table entries of the program's own resources.
#pragma once
#include <string>

namespace krv {

// text becomes entry id, or empty when the entry is missing; returns text.
std::string& LoadResourceString(std::string& text, unsigned id);

}  // namespace krv
