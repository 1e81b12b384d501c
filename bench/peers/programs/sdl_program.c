/* The whole-program workload through SDL2: a 640x480 8-bit surface, one
   point, and the end. "!" is written once the point reads back. */
#include <SDL.h>
#include <unistd.h>

int main(int argc, char** argv) {
  (void)argc;
  (void)argv;
  if (SDL_Init(0) != 0) return 1;
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 640, 480, 8, SDL_PIXELFORMAT_INDEX8);
  if (!s) return 1;
  SDL_LockSurface(s);
  Uint8* p = (Uint8*)s->pixels + 240 * s->pitch + 320;
  *p = 15;
  const char done = *p == 15 ? '!' : '%';
  SDL_UnlockSurface(s);
  if (write(1, &done, 1) != 1) return 1;
  SDL_FreeSurface(s);
  SDL_Quit();
  return 0;
}
