// The Qt client programs start their application once the fonts exist.
#include <gtest/gtest.h>

#include <QGuiApplication>

namespace unicode_test {
int RunClientTests(int argc, char** argv) {
  QGuiApplication application(argc, argv);
  return RUN_ALL_TESTS();
}
}  // namespace unicode_test
