// An enlarged picture of the artwork for people to look at.
#pragma once

#include <string>
#include <vector>

#include "pictures.h"

namespace artgen {

// The tube and the ten digit pictures side by side on the face colour, four
// screen pixels per picture pixel, as a PNG; or, when `only` is a numeral, one
// tube holding it at eight.
bool write_preview(const std::string& path, const Picture& tube, const std::vector<Picture>& digits,
                   int only = -1);

}  // namespace artgen
