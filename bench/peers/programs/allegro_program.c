/* The whole-program workload through Allegro 4: a 640x480 8-bit memory
   bitmap, one point, and the end. "!" is written once the point reads
   back. */
#include <allegro.h>
#include <errno.h>
#include <unistd.h>

int main(void) {
  if (install_allegro(SYSTEM_NONE, &errno, atexit) != 0) return 1;
  BITMAP* b = create_bitmap_ex(8, 640, 480);
  if (!b) return 1;
  putpixel(b, 320, 240, 15);
  const char done = getpixel(b, 320, 240) == 15 ? '!' : '%';
  if (write(1, &done, 1) != 1) return 1;
  destroy_bitmap(b);
  allegro_exit();
  return 0;
}
END_OF_MAIN()
