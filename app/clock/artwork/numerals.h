// The wire shapes of the ten numerals, in the coordinates of the numeral
// window (48 x 44, pixel centres at whole numbers).
#pragma once

namespace artgen {

// Distance from (x, y) to the centre line of numeral n's wire.
double numeral_distance(int n, double x, double y);

}  // namespace artgen
