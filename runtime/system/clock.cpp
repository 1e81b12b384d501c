/*
 * Gives the time of day as a microsecond count that wraps modulo 2^32.
 */
#include <sys/time.h>

#include <fbrt/intrinsics.h>

extern "C" std::int32_t intr82() {
  struct timeval tv {};
  gettimeofday(&tv, nullptr);
  const auto us = static_cast<std::uint32_t>(tv.tv_sec) * 1000000u +
                  static_cast<std::uint32_t>(tv.tv_usec);
  return static_cast<std::int32_t>(us);
}
