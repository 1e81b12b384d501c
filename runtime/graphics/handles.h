// The device records and the handle the library holds on the framebuffer.
#pragma once

#include <linux/fb.h>

namespace fbrt {

// The latest variable and fixed screen information, from start-up or from
// the latest mode switch.
fb_var_screeninfo& device_var();
fb_fix_screeninfo& device_fix();

// Makes fd the library's handle on the device, closing the one it replaces:
// only the newest handle is ever used.
void adopt_handle(int fd);

}  // namespace fbrt
