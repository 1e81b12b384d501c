// The mouse pointer's arrow as tests expect to see it, written out apart from
// the library's own table: "#" outline, "." fill, space untouched.
#pragma once

namespace fbrt::test {

inline constexpr int kArrowRows = 21;
inline constexpr int kArrowColumns = 12;
// clang-format off
inline constexpr const char* kArrow[kArrowRows] = {
    "#           ",
    "##          ",
    "#.#         ",
    "#..#        ",
    "#...#       ",
    "#....#      ",
    "#.....#     ",
    "#......#    ",
    "#.......#   ",
    "#........#  ",
    "#.........# ",
    "#......#####",
    "#...#..#    ",
    "#..##..#    ",
    "#.#  #..#   ",
    "##   #..#   ",
    "#     #..#  ",
    "      #..#  ",
    "       #..# ",
    "       #..# ",
    "        ##  ",
};
// clang-format on

}  // namespace fbrt::test
