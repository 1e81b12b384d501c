// Device 3: characters through file descriptors. The input side reads infd,
// the output side writes outfd; each is unbuffered (one system call per
// character) or buffered through its 1024-byte block in the application's
// static storage ("I" / "O" as attached by intr24).
#include <fbrt/names.h>

#include <algorithm>
#include <cstring>

#include "core/dseg.h"
#include "core/errors.h"
#include "core/wrap.h"
#include "devices/devices.h"
#include "platform/files.h"

namespace fbrt {

namespace {

constexpr i32 kBufsiz = sizeof statics.inbuf;
static_assert(sizeof statics.outbuf == kBufsiz);

bool buffered_input() { return dseg.inbufflg == 'I'; }
bool buffered_output() { return dseg.outbufflg == 'O'; }

std::int32_t deliver(std::int32_t c) {
  dseg.charin = c;
  dseg.lastch = c;
  return c;
}

// A failing read ends the data like end of file does, but is reported.
std::int32_t read_failed() {
  deliver(end_of_data);
  error(err::io);
  return end_of_data;
}

// After a short refill only that many bytes are asked for next time; the
// request never exceeds the block. A failing refill changes nothing, so the
// next read tries again instead of settling at end of file.
std::int32_t chin_buffered() {
  if (dseg.ininx >= dseg.inbufsiz) {
    const auto want = std::clamp(dseg.inbufsiz, 0, kBufsiz);
    const auto got =
        want == 0 ? 0 : files::read(dseg.infd, statics.inbuf, static_cast<std::size_t>(want));
    if (got < 0) return read_failed();
    dseg.inbufsiz = static_cast<i32>(got);
    dseg.ininx = 0;
    if (got == 0) return deliver(end_of_data);
  }
  const std::int32_t c = within(statics.inbuf, dseg.ininx);
  dseg.ininx = wrap_add(dseg.ininx, 1);
  return deliver(c);
}

std::int32_t chin_unbuffered() {
  std::uint8_t c = 0;
  const auto got = files::read(dseg.infd, &c, 1);
  if (got < 0) return read_failed();
  return deliver(got == 0 ? end_of_data : c);
}

// Until device 3 is opened for buffered output the block size is 0 and
// characters are dropped. A full block that is not written completely is
// reported and dropped all the same. The block size and the index lie in
// application memory; the block written is never more than the buffer.
void chout_buffered(std::int32_t c) {
  if (dseg.outbufsiz <= 0) return;
  within(statics.outbuf, dseg.outinx) = static_cast<std::uint8_t>(c);
  dseg.outinx = wrap_add(dseg.outinx, 1);
  if (dseg.outinx < dseg.outbufsiz) return;
  const auto block = std::min(dseg.outbufsiz, kBufsiz);
  dseg.outinx = 0;
  if (files::write(dseg.outfd, statics.outbuf, static_cast<std::size_t>(block)) != block)
    error(err::io);
}

void chout_unbuffered(std::int32_t c) {
  const auto byte = static_cast<std::uint8_t>(c);
  if (files::write(dseg.outfd, &byte, 1) != 1) error(err::io);
}

}  // namespace

std::int32_t openi3() {
  if (buffered_input()) {
    dseg.inbufsiz = kBufsiz;
    dseg.ininx = kBufsiz;
  }
  files::rewind(dseg.infd);
  return 0;
}

std::int32_t openo3() {
  if (buffered_output()) {
    dseg.outbufsiz = kBufsiz;
    dseg.outinx = 0;
  }
  files::rewind(dseg.outfd);
  return 0;
}

std::int32_t chin3() { return buffered_input() ? chin_buffered() : chin_unbuffered(); }

std::int32_t chout3(std::int32_t c) {
  if (buffered_output()) {
    chout_buffered(c);
  } else {
    chout_unbuffered(c);
  }
  return 0;
}

// Writes the partial block. Bytes that a short write did take are removed
// from the buffer, so the next close writes only the rest and the file gets
// no byte twice. However many bytes outinx claims, no more than the buffer
// are waiting.
std::int32_t close3() {
  if (!buffered_output() || dseg.outinx <= 0) return 0;
  const auto waiting = std::min(dseg.outinx, kBufsiz);
  const auto written = files::write(dseg.outfd, statics.outbuf, static_cast<std::size_t>(waiting));
  if (written == waiting) {
    dseg.outinx = 0;
    return 0;
  }
  if (written > 0) {
    std::memmove(statics.outbuf, statics.outbuf + written,
                 static_cast<std::size_t>(waiting - written));
    dseg.outinx = static_cast<i32>(waiting - written);
  }
  error(err::io);
  return 0;
}

}  // namespace fbrt
