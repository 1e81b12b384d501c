/*
 * Feeds a program's output to libvterm and repaints only what changed. While it takes in the
 * output, libvterm calls back with damage and cursor moves, which widen one span of columns per
 * row; a later drawing reads the cells of those spans back from libvterm, paints them and empties
 * the spans. Several writes can therefore share one drawing. Terminal replies leave through the
 * function given to the constructor.
 */
#include "console_screen.h"

#include <vterm.h>

#include <algorithm>
#include <array>

#include "fontgen/cp437.h"
#include "graphics/fonts_data.h"

namespace fbvnc {

namespace {

// The console's colours, as the kernel's default palette sets them.
constexpr std::uint32_t kPalette[16] = {
    0x000000, 0xAA0000, 0x00AA00, 0xAA5500, 0x0000AA, 0xAA00AA, 0x00AAAA, 0xAAAAAA,
    0x555555, 0xFF5555, 0x55FF55, 0xFFFF55, 0x5555FF, 0xFF55FF, 0x55FFFF, 0xFFFFFF,
};

// The glyph that shows a character: its code page 437 code, or "?" where
// the font has none (the console shows its replacement glyph there).
class Glyphs {
 public:
  // Code 0 is left out because code() turns a zero character into a space before it searches. The
  // main table goes in ahead of the alternates: add() keeps the first entry for a point, so an
  // alternate can't displace it.
  Glyphs() {
    for (unsigned code = 1; code < 256; ++code) add(fontgen::cp437[code], code);
    for (const fontgen::Alternate& a : fontgen::cp437_alternates) add(a.point, a.code);
  }
  unsigned code(char32_t c) const {
    if (c == 0) return ' ';
    // Entries compare by point alone, so the 0 is only a filler. The binary search relies on add()
    // inserting in sorted order.
    const auto it = std::lower_bound(points_.begin(), points_.end(), Entry{c, 0});
    return it != points_.end() && it->point == c ? it->code : '?';
  }

 private:
  struct Entry {
    char32_t point;
    unsigned code;
    bool operator<(const Entry& o) const { return point < o.point; }
  };
  void add(char32_t point, unsigned code) {
    const auto it = std::lower_bound(points_.begin(), points_.end(), Entry{point, 0});
    if (it == points_.end() || it->point != point) points_.insert(it, Entry{point, code});
  }
  std::vector<Entry> points_;
};

const Glyphs& glyphs() {
  static const Glyphs g;
  return g;
}

// Reads the RGB members, so an indexed colour must be converted first, as draw_cell does.
std::uint32_t rgb(const VTermColor& c) {
  return std::uint32_t{c.rgb.red} << 16 | c.rgb.green << 8 | c.rgb.blue;
}

VTermColor colour(std::uint32_t v) {
  VTermColor c;
  vterm_color_rgb(&c, static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 8),
                  static_cast<std::uint8_t>(v));
  return c;
}

}  // namespace

// libvterm takes plain C function pointers, so these are static and get their ConsoleScreen back
// through `self`, the pointer registered in the constructor.
struct Callbacks {
  static int damage(VTermRect r, void* self) {
    auto* me = static_cast<ConsoleScreen*>(self);
    for (int row = std::max(r.start_row, 0); row < r.end_row; ++row) {
      me->mark(static_cast<std::uint32_t>(row),
               static_cast<std::uint32_t>(std::max(r.start_col, 0)));
      // The end column is exclusive. Marking both ends is enough, since mark() keeps one span:
      // damage to columns 3 up to 10 marks 3 and 9, which gives [3, 10).
      me->mark(static_cast<std::uint32_t>(row), static_cast<std::uint32_t>(r.end_col - 1));
    }
    return 1;
  }
  static int cursor(VTermPos pos, VTermPos old, int visible, void* self) {
    auto* me = static_cast<ConsoleScreen*>(self);
    // The cell the cursor leaves is redrawn too, or its cursor bar would stay in the picture.
    me->mark(static_cast<std::uint32_t>(old.row), static_cast<std::uint32_t>(old.col));
    me->cursor_row_ = static_cast<std::uint32_t>(pos.row);
    me->cursor_column_ = static_cast<std::uint32_t>(pos.col);
    me->cursor_visible_ = visible != 0;
    me->mark(me->cursor_row_, me->cursor_column_);
    return 1;
  }
  static int property(VTermProp prop, VTermValue* value, void* self) {
    auto* me = static_cast<ConsoleScreen*>(self);
    if (prop == VTERM_PROP_CURSORVISIBLE) {
      me->cursor_visible_ = value->boolean != 0;
      me->mark(me->cursor_row_, me->cursor_column_);
    }
    return 1;
  }
  static void output(const char* s, std::size_t n, void* self) {
    auto* me = static_cast<ConsoleScreen*>(self);
    if (me->reply_) me->reply_(s, n);
  }
};

namespace {

// Without a moverect callback libvterm reports scrolled cells as damage, so they are redrawn. The
// table is static because libvterm keeps the pointer to it.
const VTermScreenCallbacks kScreenCallbacks = {
    .damage = Callbacks::damage,
    .moverect = nullptr,
    .movecursor = Callbacks::cursor,
    .settermprop = Callbacks::property,
    .bell = nullptr,
    .resize = nullptr,
    .sb_pushline = nullptr,
    .sb_popline = nullptr,
};

}  // namespace

// Every row starts marked over its full width, so the first drawing paints the whole grid. Only
// whole cells count: 1366 x 768 pixels give 170 x 48 cells, with 6 pixel columns left over at the
// right.
ConsoleScreen::ConsoleScreen(std::uint32_t width, std::uint32_t height,
                             std::function<void(const char*, std::size_t)> reply)
    : width_(width),
      height_(height),
      columns_(std::max<std::uint32_t>(1, width / kCellWidth)),
      rows_(std::max<std::uint32_t>(1, height / kCellHeight)),
      reply_(std::move(reply)),
      first_(rows_, 0),
      last_(rows_, columns_) {
  vt_ = vterm_new(static_cast<int>(rows_), static_cast<int>(columns_));
  // The console takes UTF-8, as Debian's and Raspberry Pi OS's do.
  vterm_set_utf8(vt_, 1);
  vterm_output_set_callback(vt_, Callbacks::output, this);
  VTermState* state = vterm_obtain_state(vt_);
  for (int i = 0; i < 16; ++i) {
    const VTermColor c = colour(kPalette[i]);
    vterm_state_set_palette_color(state, i, &c);
  }
  const VTermColor fg = colour(kPalette[7]), bg = colour(kPalette[0]);
  vterm_state_set_default_colors(state, &fg, &bg);
  // Bold text is bright on the console.
  vterm_state_set_bold_highbright(state, 1);
  screen_ = vterm_obtain_screen(vt_);
  vterm_screen_set_callbacks(screen_, &kScreenCallbacks, this);
  // The reset initialises the screen and may already call back, so it comes after the callbacks
  // are set and the spans exist.
  vterm_screen_reset(screen_, 1);
}

// This also frees the state and the screen obtained from the terminal.
ConsoleScreen::~ConsoleScreen() { vterm_free(vt_); }

void ConsoleScreen::write(const char* bytes, std::size_t count) {
  vterm_input_write(vt_, bytes, count);
}

// The unsigned comparison also drops negative positions, which arrive here as huge numbers. From
// an empty span, marking 5 gives [5, 6), and marking 9 next gives [5, 10), unchanged cells between
// them included.
void ConsoleScreen::mark(std::uint32_t row, std::uint32_t column) {
  if (row >= rows_ || column >= columns_) return;
  first_[row] = std::min(first_[row], column);
  last_[row] = std::max(last_[row], column + 1);
}

void ConsoleScreen::draw_cell(std::uint32_t row, std::uint32_t column,
                              std::uint32_t* pixels) const {
  VTermScreenCell cell{};
  vterm_screen_get_cell(screen_, VTermPos{static_cast<int>(row), static_cast<int>(column)}, &cell);
  vterm_screen_convert_color_to_rgb(screen_, &cell.fg);
  vterm_screen_convert_color_to_rgb(screen_, &cell.bg);
  std::uint32_t fg = rgb(cell.fg), bg = rgb(cell.bg);
  if (cell.attrs.reverse) std::swap(fg, bg);
  const std::uint8_t* glyph = fbrt::font16_data + glyphs().code(cell.chars[0]) * kCellHeight;
  const bool cursor = cursor_visible_ && row == cursor_row_ && column == cursor_column_;
  // For row 2, column 3 of a picture 640 wide this is 2 * 16 * 640 + 3 * 8 = pixel 20504.
  std::uint32_t* at = pixels + std::size_t{row} * kCellHeight * width_ + column * kCellWidth;
  for (std::uint32_t y = 0; y < kCellHeight; ++y, at += width_) {
    // The console draws an underline in the glyph's last row, and its
    // cursor as the cell's last two rows in the foreground colour.
    std::uint8_t bits = glyph[y];
    if (cell.attrs.underline && y == kCellHeight - 1) bits = 0xFF;
    if (cursor && y >= kCellHeight - 2) bits = 0xFF;
    for (std::uint32_t x = 0; x < kCellWidth; ++x) at[x] = (bits & (0x80 >> x)) ? fg : bg;
  }
}

std::vector<Rect> ConsoleScreen::draw_changes(std::uint32_t* pixels) {
  std::vector<Rect> drawn;
  for (std::uint32_t row = 0; row < rows_; ++row) {
    if (first_[row] >= last_[row]) continue;
    for (std::uint32_t c = first_[row]; c < last_[row]; ++c) draw_cell(row, c, pixels);
    const Rect r{first_[row] * kCellWidth, row * kCellHeight,
                 (last_[row] - first_[row]) * kCellWidth, kCellHeight};
    // Rows changed over the same columns go out as one rectangle.
    if (!drawn.empty() && drawn.back().x == r.x && drawn.back().width == r.width &&
        drawn.back().y + drawn.back().height == r.y)
      drawn.back().height += kCellHeight;
    else
      drawn.push_back(r);
    // This is the empty span: with first at columns_ and last at 0, the next mark() sets both ends
    // from its own column.
    first_[row] = columns_;
    last_[row] = 0;
  }
  return drawn;
}

void ConsoleScreen::draw_all(std::uint32_t* pixels) {
  // Clears the strips at the right and bottom that no cell covers, which draw_changes never
  // touches.
  std::fill(pixels, pixels + std::size_t{width_} * height_, kPalette[0]);
  for (std::uint32_t row = 0; row < rows_; ++row) {
    first_[row] = 0;
    last_[row] = columns_;
  }
  draw_changes(pixels);
}

}  // namespace fbvnc
