// The program's terminal as a Linux text console shows it: its output run
// through libvterm, every cell drawn with the library's own 8x16 font in
// the console's sixteen colours, with its underline cursor. The pictures
// are 0x00RRGGBB pixels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

struct VTerm;
struct VTermScreen;

namespace fbvnc {

struct Rect {
  std::uint32_t x = 0, y = 0, width = 0, height = 0;
};

class ConsoleScreen {
 public:
  static constexpr std::uint32_t kCellWidth = 8;
  static constexpr std::uint32_t kCellHeight = 16;

  // A console of as many cells as fit `width` x `height` pixels. `reply`
  // gets what the terminal answers a program that asks (its cursor position,
  // what it is), to be sent back as input.
  ConsoleScreen(std::uint32_t width, std::uint32_t height,
                std::function<void(const char*, std::size_t)> reply);
  ~ConsoleScreen();
  ConsoleScreen(const ConsoleScreen&) = delete;
  ConsoleScreen& operator=(const ConsoleScreen&) = delete;

  std::uint32_t columns() const { return columns_; }
  std::uint32_t rows() const { return rows_; }

  // The program's output.
  void write(const char* bytes, std::size_t count);

  // Draws the cells that changed since the last drawing into `pixels`
  // (rows of `width` pixels, as given to the constructor), or all of them,
  // and says which pixels it drew.
  std::vector<Rect> draw_changes(std::uint32_t* pixels);
  void draw_all(std::uint32_t* pixels);

 private:
  // libvterm's screen calls back into these.
  friend struct Callbacks;
  void mark(std::uint32_t row, std::uint32_t column);
  void draw_cell(std::uint32_t row, std::uint32_t column, std::uint32_t* pixels) const;

  std::uint32_t width_, height_, columns_, rows_;
  VTerm* vt_ = nullptr;
  VTermScreen* screen_ = nullptr;
  std::function<void(const char*, std::size_t)> reply_;
  // Per row, the columns [first, last) that changed since the last drawing.
  std::vector<std::uint32_t> first_, last_;
  std::uint32_t cursor_row_ = 0, cursor_column_ = 0;
  bool cursor_visible_ = true;
};

}  // namespace fbvnc
