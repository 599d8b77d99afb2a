/*
 * Runs the registered tests directly, without creating any application object first.
 */
#include <gtest/gtest.h>

namespace unicode_test {
int RunClientTests(int, char**) {
  return RUN_ALL_TESTS();
}
}  // namespace unicode_test
