/* Writes its argument to standard output one byte per write request, as the
   library writes the clock's menu, and exits: the floor under the time the
   clock takes to show its menu. */
#include <string.h>
#include <unistd.h>

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  for (const char* p = argv[1]; *p; ++p)
    if (write(1, p, 1) != 1) return 1;
  return 0;
}
