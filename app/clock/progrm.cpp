// The clock application. Not yet built: it ends at once.
#include <fbrt/intrinsics.h>

extern "C" std::int32_t progrm() { return 0; }
