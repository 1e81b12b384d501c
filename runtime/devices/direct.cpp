/*
 * Writes single bytes to the terminal through putcharnow, which text and crlf call once per
 * character.
 */
#include "devices/direct.h"

#include "platform/terminal.h"

namespace fbrt {

std::int32_t putcharnow(std::int32_t c) {
  terminal::write_byte(static_cast<std::uint8_t>(c));
  return c;
}

void text(const char* s) {
  for (; *s; ++s) putcharnow(static_cast<unsigned char>(*s));
}

void crlf() {
  putcharnow(13);
  putcharnow(10);
}

}  // namespace fbrt
