#include "String.h"

#include <atomic>

std::uint64_t CString::NewStamp() {
  // Shared by every thread, so that no two changes anywhere get one stamp;
  // 2^64 changes are never reached.
  static std::atomic<std::uint64_t> nextStamp{EmptyStamp + 1};
  return nextStamp.fetch_add(1, std::memory_order_relaxed);
}
