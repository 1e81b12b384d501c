// The DRM/KMS display: two dumb buffers of the CRTC's mode in XRGB8888,
// the format every KMS driver scans out, shown by page flips where the
// driver flips (tear-free) and otherwise one buffer that the driver is told
// about with DIRTYFB (drivers that copy a shadow buffer to the device, as
// virtio-gpu and cirrus do, show nothing new until then).
#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>
#include <xf86drm.h>
#include <xf86drmMode.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>

#include "display/output.h"
#include "platform/mappings.h"

namespace fbrt::display {

namespace {

// Drives one connected display through libdrm. open_drm() picks a connector, CRTC and mode with
// choose(), records what the CRTC showed, maps the buffers and lets go of the card's master right
// until take(). A frame then goes settle(), frame(), the caller's writes, show(); shown_, count_
// and pending_ carry the state between these calls. give_back() puts the recorded picture back on
// the CRTC, and take() can follow it again with the same buffers.
constexpr int kFlipWaitMs = 100;

// Owns one object that libdrm allocated, so each early return or continue below frees it. It may
// hold null, hence the test before use; copying is barred because two holders would free the same
// object twice.
template <class T, void (*Free)(T*)>
struct Held {
  T* p = nullptr;
  explicit Held(T* q) : p(q) {}
  ~Held() {
    if (p) Free(p);
  }
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;
  T* operator->() const { return p; }
  explicit operator bool() const { return p != nullptr; }
};
using Resources = Held<drmModeRes, drmModeFreeResources>;
using Connector = Held<drmModeConnector, drmModeFreeConnector>;
using Encoder = Held<drmModeEncoder, drmModeFreeEncoder>;
using Crtc = Held<drmModeCrtc, drmModeFreeCrtc>;
using Properties = Held<drmModeObjectProperties, drmModeFreeObjectProperties>;
using Property = Held<drmModePropertyRes, drmModeFreeProperty>;

struct Choice {
  std::uint32_t connector = 0;
  std::uint32_t crtc = 0;
  // The position in the resources' CRTC list, not the id: wait_vblank() has to name the CRTC by
  // position.
  std::uint32_t crtc_index = 0;
  drmModeModeInfo mode{};
  // The CRTC as found.
  bool saved_valid = false;
  std::uint32_t saved_fb = 0;
  std::uint32_t saved_x = 0;
  std::uint32_t saved_y = 0;
  drmModeModeInfo saved_mode{};
};

int crtc_index(const drmModeRes* res, std::uint32_t crtc) {
  for (int i = 0; i < res->count_crtcs; ++i)
    if (res->crtcs[i] == crtc) return i;
  return -1;
}

// The CRTC that drives the connector now, or a free one its encoders can use.
bool choose_crtc(int fd, const drmModeRes* res, const drmModeConnector* c, Choice& ch) {
  if (c->encoder_id) {
    Encoder e(drmModeGetEncoder(fd, c->encoder_id));
    // An encoder can name a CRTC that is not in this list; choose() needs its index, so such a one
    // is passed over and the search below runs.
    if (e && e->crtc_id && crtc_index(res, e->crtc_id) >= 0) {
      ch.crtc = e->crtc_id;
      return true;
    }
  }
  for (int i = 0; i < c->count_encoders; ++i) {
    Encoder e(drmModeGetEncoder(fd, c->encoders[i]));
    if (!e) continue;
    for (int k = 0; k < res->count_crtcs; ++k) {
      // Bit k stands for position k in res->crtcs, not for an id: a mask of binary 10 admits
      // crtcs[1] alone.
      if (e->possible_crtcs & (1u << k)) {
        ch.crtc = res->crtcs[k];
        return true;
      }
    }
  }
  return false;
}

// Null only for a connector without modes; choose() skips those before it dereferences the result.
const drmModeModeInfo* preferred_mode(const drmModeConnector* c) {
  for (int i = 0; i < c->count_modes; ++i)
    if (c->modes[i].type & DRM_MODE_TYPE_PREFERRED) return &c->modes[i];
  return c->count_modes > 0 ? &c->modes[0] : nullptr;
}

// The first connected connector with a usable CRTC wins. `ch` is written only on success.
bool choose(int fd, Choice& ch) {
  Resources res(drmModeGetResources(fd));
  if (!res) return false;
  for (int i = 0; i < res->count_connectors; ++i) {
    Connector c(drmModeGetConnector(fd, res->connectors[i]));
    if (!c || c->connection != DRM_MODE_CONNECTED || c->count_modes == 0) continue;
    Choice found;
    found.connector = c->connector_id;
    if (!choose_crtc(fd, res.p, c.p, found)) continue;
    found.crtc_index = static_cast<std::uint32_t>(crtc_index(res.p, found.crtc));
    Crtc now(drmModeGetCrtc(fd, found.crtc));
    // A running CRTC keeps its mode, so taking the display does not change the resolution. Without
    // a framebuffer on it (buffer_id 0) there is nothing to put back, and give_back() turns it off
    // instead.
    if (now && now->mode_valid) {
      found.mode = now->mode;
      found.saved_valid = now->buffer_id != 0;
      found.saved_fb = now->buffer_id;
      found.saved_x = now->x;
      found.saved_y = now->y;
      found.saved_mode = now->mode;
    } else {
      found.mode = *preferred_mode(c.p);
    }
    ch = found;
    return true;
  }
  return false;
}

// Property ids are the driver's to assign, so the name is looked up. 0 means the connector has
// none, which blank() reports as EINVAL.
std::uint32_t dpms_property(int fd, std::uint32_t connector) {
  Properties props(drmModeObjectGetProperties(fd, connector, DRM_MODE_OBJECT_CONNECTOR));
  if (!props) return 0;
  for (std::uint32_t i = 0; i < props->count_props; ++i) {
    Property p(drmModeGetProperty(fd, props->props[i]));
    if (p && std::strcmp(p->name, "DPMS") == 0) return p->prop_id;
  }
  return 0;
}

struct Buffer {
  std::uint32_t handle = 0;
  std::uint32_t fb = 0;
  std::uint8_t* map = nullptr;
  std::size_t bytes = 0;
};

// On failure `b` keeps whatever was already made, and ~DrmOutput() releases it by its non-zero
// fields. `pitch` is the driver's choice and may exceed w * 4: at 1366 pixels a row needs 5464
// bytes, which alignment to 64 makes 5504.
bool make_buffer(int fd, std::uint32_t w, std::uint32_t h, Buffer& b, std::uint32_t& pitch) {
  std::uint64_t size = 0;
  if (drmModeCreateDumbBuffer(fd, w, h, 32, 0, &b.handle, &pitch, &size) != 0) return false;
  std::uint64_t offset = 0;
  if (drmModeAddFB(fd, w, h, 24, 32, pitch, b.handle, &b.fb) != 0 ||
      drmModeMapDumbBuffer(fd, b.handle, &offset) != 0) {
    return false;
  }
  // A 32-bit host cannot map more than its address space.
  if (size > SIZE_MAX) return false;
  b.bytes = static_cast<std::size_t>(size);
  // The offset is a token the driver handed out for this buffer, valid only for mmap on the same
  // descriptor.
  void* m =
      mmap(nullptr, b.bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, static_cast<off_t>(offset));
  if (m == MAP_FAILED) return false;
  b.map = static_cast<std::uint8_t*>(m);
  std::memset(b.map, 0, b.bytes);
  return true;
}

class DrmOutput final : public Scanout, public Output {
 public:
  DrmOutput(int fd, const Choice& ch) : Output(nullptr, this, nullptr), fd_(fd), ch_(ch) {
    width_ = ch.mode.hdisplay;
    height_ = ch.mode.vdisplay;
    format_ = kXrgb8888;
    dpms_ = dpms_property(fd, ch.connector);
  }
  // The descriptor is closed last, since removing the framebuffers and destroying the handles go
  // through it.
  ~DrmOutput() override {
    for (Buffer& b : buf_) {
      if (b.map) munmap(b.map, b.bytes);
      if (b.fb) drmModeRmFB(fd_, b.fb);
      if (b.handle) drmModeDestroyDumbBuffer(fd_, b.handle);
    }
    close(fd_);
  }

  bool make_buffers() {
    std::uint32_t pitch = 0;
    if (!make_buffer(fd_, width_, height_, buf_[0], pitch)) return false;
    line_bytes_ = pitch;
    std::uint32_t pitch2 = 0;
    // The second buffer is optional. It must have the first one's pitch, because line_bytes_
    // describes both; otherwise one buffer is used and the other just waits for the destructor.
    count_ = make_buffer(fd_, width_, height_, buf_[1], pitch2) && pitch2 == pitch ? 2 : 1;
    return true;
  }

  int handle() const override { return fd_; }
  Geometry boot() const override { return {width_, height_, 32, width_ * 4}; }
  // The buffers are made when the card is opened, and go with it.
  bool open_frames(char*, std::size_t) override { return true; }
  void close_frames() override {}
  unsigned frames() const override { return count_; }

  // After a flip is queued, the buffer frame() returns is still on screen until the flip's event
  // arrives; writing earlier would tear.
  void settle() override {
    if (!pending_) return;
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, kFlipWaitMs) > 0) {
      drmEventContext ctx{};
      // libdrm calls page_flip_handler only for a context of version 2 or later.
      ctx.version = 2;
      ctx.page_flip_handler = flipped;
      drmHandleEvent(fd_, &ctx);
    }
    // A flip whose event never came is not waited for again.
    pending_ = false;
  }

  std::uint8_t* frame() override { return buf_[count_ == 2 ? 1 - shown_ : shown_].map; }

  void show(std::uint32_t top, std::uint32_t bottom) override {
    if (count_ == 2) {
      const unsigned next = 1 - shown_;
      // Success means the flip is queued, not done: shown_ already names the new buffer while the
      // old one is still displayed.
      if (drmModePageFlip(fd_, ch_.crtc, buf_[next].fb, DRM_MODE_PAGE_FLIP_EVENT, &pending_) == 0) {
        pending_ = true;
        shown_ = next;
        return;
      }
      // The driver does not flip: the frame just written becomes the only
      // one, on the CRTC at once.
      count_ = 1;
      // Set before set_crtc(), which puts buf_[shown_] on the CRTC. When the display is not taken,
      // the next take() does that.
      shown_ = next;
      if (taken_) set_crtc();
    }
    // The clip's end is exclusive, like `bottom`: rows 10 to 19 give 10 and 20. Columns are not
    // tracked, so it spans the full width.
    drmModeClip clip{0, static_cast<std::uint16_t>(top), static_cast<std::uint16_t>(width_),
                     static_cast<std::uint16_t>(bottom)};
    drmModeDirtyFB(fd_, buf_[shown_].fb, &clip, 1);
  }

  bool wait_vblank() override {
    // A queued flip completes at a vertical blank, so its event serves as the wait.
    if (pending_) {
      settle();
      return true;
    }
    drmVBlank v{};
    unsigned type = DRM_VBLANK_RELATIVE;
    // The request encodes the CRTC by position: 0 needs no flag, 1 has a flag of its own, and
    // higher ones go into a shifted bit field.
    if (ch_.crtc_index == 1)
      type |= DRM_VBLANK_SECONDARY;
    else if (ch_.crtc_index > 1)
      type |= (ch_.crtc_index << DRM_VBLANK_HIGH_CRTC_SHIFT) & DRM_VBLANK_HIGH_CRTC_MASK;
    v.request.type = static_cast<drmVBlankSeqType>(type);
    v.request.sequence = 1;
    return drmWaitVBlank(fd_, &v) == 0;
  }

  bool take() override {
    // Setting a CRTC needs the master role; whether the display was had is judged by set_crtc()
    // alone.
    drmSetMaster(fd_);
    taken_ = set_crtc();
    return taken_;
  }

  void give_back() override {
    bool back = false;
    if (ch_.saved_valid) {
      std::uint32_t connector = ch_.connector;
      drmModeModeInfo mode = ch_.saved_mode;
      back = drmModeSetCrtc(fd_, ch_.crtc, ch_.saved_fb, ch_.saved_x, ch_.saved_y, &connector, 1,
                            &mode) == 0;
    }
    // No framebuffer, connector or mode turns the CRTC off, so the library's picture does not stay
    // up. Master is dropped only afterwards, as this call needs it too.
    if (!back) drmModeSetCrtc(fd_, ch_.crtc, 0, 0, 0, nullptr, 0, nullptr);
    taken_ = false;
    drmDropMaster(fd_);
  }

  void detach() override {
    for (Buffer& b : buf_)
      if (b.map) mappings::commit(reinterpret_cast<std::byte*>(b.map), b.bytes);
  }

  // DPMS on the connector, whatever descriptor the application names.
  int blank(int, int how) override {
    if (dpms_ == 0) {
      errno = EINVAL;
      return -1;
    }
    return drmModeConnectorSetProperty(fd_, ch_.connector, dpms_,
                                       how ? DRM_MODE_DPMS_OFF : DRM_MODE_DPMS_ON) == 0
               ? 0
               : -1;
  }

 private:
  // Empty because settle() clears pending_ itself; the event only has to be read off the
  // descriptor.
  static void flipped(int, unsigned, unsigned, unsigned, void*) {}

  bool set_crtc() {
    std::uint32_t connector = ch_.connector;
    drmModeModeInfo mode = ch_.mode;
    return drmModeSetCrtc(fd_, ch_.crtc, buf_[shown_].fb, 0, 0, &connector, 1, &mode) == 0;
  }

  int fd_;
  Choice ch_;
  Buffer buf_[2];
  unsigned count_ = 1;
  unsigned shown_ = 0;
  bool pending_ = false;
  bool taken_ = false;
  std::uint32_t dpms_ = 0;
};

int open_card(const char* path) { return ::open(path, O_RDWR | O_CLOEXEC); }

}  // namespace

std::unique_ptr<Output> open_drm(const fbdev::Location& where, char* why, std::size_t why_bytes) {
  const int fd = open_card(where.path);
  if (fd < 0) {
    std::snprintf(why, why_bytes, "could not be opened (%s)", std::strerror(errno));
    return nullptr;
  }
  Choice ch;
  std::uint64_t dumb = 0;
  if (drmGetCap(fd, DRM_CAP_DUMB_BUFFER, &dumb) != 0 || !dumb) {
    close(fd);
    std::snprintf(why, why_bytes, "has no memory buffers the library can draw into");
    return nullptr;
  }
  if (!choose(fd, ch)) {
    close(fd);
    std::snprintf(why, why_bytes, "has no connected display");
    return nullptr;
  }
  // Once constructed, the object owns `fd`: the failures up to here close it by hand, while a
  // later return leaves that to the destructor.
  std::unique_ptr<DrmOutput> out(new (std::nothrow) DrmOutput(fd, ch));
  if (!out) {
    close(fd);
    std::snprintf(why, why_bytes, "could not be used (%s)", std::strerror(ENOMEM));
    return nullptr;
  }
  if (!out->make_buffers()) {
    // The message is written before the return destroys `out`, whose clean-up calls could change
    // errno.
    std::snprintf(why, why_bytes, "refused a buffer of %ux%u (%s)", ch.mode.hdisplay,
                  ch.mode.vdisplay, std::strerror(errno));
    return nullptr;
  }
  // The first opener of a card becomes its master; the display is taken
  // only while a graphics mode is shown, so nobody else is held off before.
  drmDropMaster(fd);
  return out;
}

}  // namespace fbrt::display
