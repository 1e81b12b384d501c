// A virtual framebuffer file, served in-process like an fbdev device
// (platform/framebuffer_virtual.h). Its memory is the file's, behind a
// header page, and other processes watch it: fbview and fbvnc learn of
// each frame from the header page, and the last picture a program showed
// is kept beside the file when the display goes back to the console.
#include <sys/mman.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#include "display/fbdev_output.h"
#include "platform/descriptors.h"
#include "platform/framebuffer_snapshot.h"
#include "platform/framebuffer_virtual.h"
#include "platform/shared_folder.h"

namespace fbrt::display {

namespace {

// Why a virtual framebuffer file was refused, from what its open found; the
// file is looked at again only to name what is there.
void say_refused(const fbdev::Location& where, int err, char* why, std::size_t why_bytes) {
  struct stat st {};
  const bool found = lstat(where.path, &st) == 0;
  switch (err) {
    case fbdev::kNoDevice:
      std::snprintf(why, why_bytes,
                    "is a file that holds no virtual framebuffer (it was left as it is)");
      return;
    case fbdev::kCutShort:
      std::snprintf(
          why, why_bytes,
          "is a virtual framebuffer file of %lld bytes, shorter than the %lld its header gives "
          "(it was left as it is)",
          found ? static_cast<long long>(st.st_size) : 0LL,
          static_cast<long long>(fbdev::size_its_header_gives(where.path)));
      return;
    case fbdev::kNotAFile:
      std::snprintf(why, why_bytes, "is not a regular file (it was left as it is)");
      return;
    case fbdev::kLocked:
      std::snprintf(why, why_bytes,
                    "is kept locked by another process before it holds a virtual framebuffer (it "
                    "was left as it is)");
      return;
    case ENAMETOOLONG:
      std::snprintf(why, why_bytes, "is a path longer than %zu characters, which was not used",
                    sizeof where.path - 1);
      return;
    default:
      break;
  }
  if (shared_folder::say_refused(where.path, err, fbdev::guard_of(where), why, why_bytes)) return;
  std::snprintf(why, why_bytes, "could not be opened (%s)", std::strerror(err));
}

class VirtualOutput final : public Watched, public FbdevOutput {
 public:
  VirtualOutput(const fbdev::Location& where, int fd, const fb_var_screeninfo& var,
                const fb_fix_screeninfo& fix)
      : FbdevOutput(where, fbdev::virtual_ops, fd, var, fix, this) {
    void* page =
        mmap(nullptr, fbdev::kVirtualHeaderBytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (page != MAP_FAILED) header_ = page;
  }
  ~VirtualOutput() override {
    if (header_) munmap(header_, fbdev::kVirtualHeaderBytes);
  }

  bool keep_last_picture(std::string& why) override {
    return fbdev::keep_last_picture(where(), why);
  }
  void forget_last_picture() override { fbdev::forget_last_picture(where()); }
  void say_picture(bool shown) override {
    if (header_) fbdev::note_shown(fbdev::live_of(header_), shown);
  }

 private:
  // As the device reports it now, since the file grows for larger modes;
  // at most the limit of a file, should it not answer.
  Memory memory() const override {
    fb_fix_screeninfo fix{};
    const bool told = fbdev::virtual_ops.get_fix(handle(), fix) == 0;
    return {told ? fix.smem_len : fbdev::kVirtualMemoryLimit, fbdev::kVirtualHeaderBytes, true};
  }
  void shown(std::uint32_t top, std::uint32_t bottom) override {
    if (header_) fbdev::note_frame(fbdev::live_of(header_), top, bottom);
  }

  // The header page, where the watchers of the file learn of each frame.
  void* header_ = nullptr;
};

}  // namespace

std::unique_ptr<Output> open_virtual(const fbdev::Location& where, char* why,
                                     std::size_t why_bytes) {
  const Opened o = open_device(where, fbdev::virtual_ops, say_refused, why, why_bytes);
  if (o.fd < 0) return nullptr;
  std::unique_ptr<Output> out(new (std::nothrow) VirtualOutput(where, o.fd, o.var, o.fix));
  if (!out) {
    std::snprintf(why, why_bytes, "could not be used (%s)", std::strerror(ENOMEM));
    descriptors::close(o.fd);
  }
  return out;
}

}  // namespace fbrt::display
