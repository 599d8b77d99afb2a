// Outputs on a FAT filesystem (a small image mounted through fusefat, as a
// USB stick or a shared card would be): no owners or modes to keep, no hard
// links, no exchanging rename. Every output can be written and written
// again, the old file stays whole until the new one is complete, and no
// temporary is left behind.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "CliProcess.h"
#include "tests/support/ScratchDir.h"

namespace {

namespace fs = std::filesystem;
using child_test::RunProgram;
using cli_test::RunCli;

std::string WholeFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::set<std::string> Names(const fs::path& folder) {
  std::set<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder))
    names.insert(entry.path().filename());
  return names;
}

class FatFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // scripts/install-deps installs fusefat and dosfstools; what may still
    // be missing is the machine's FUSE device, which a container can lack.
    if (::access("/dev/fuse", R_OK | W_OK) != 0) GTEST_SKIP() << "no usable /dev/fuse: FAT is not mounted";
    const fs::path image = m_dir / "fat.img";
    m_mount = m_dir / "fat";
    fs::create_directory(m_mount);
    const auto made = RunProgram({"mkfs.fat", "-C", image.string(), "8192"});
    ASSERT_EQ(made.exitStatus, 0) << "mkfs.fat: " << made.err;
    const auto mounted = RunProgram({"fusefat", "-o", "rw+", image.string(), m_mount.string()});
    if (mounted.exitStatus != 0) GTEST_SKIP() << "fusefat cannot mount here: " << mounted.err;
    m_mounted = true;
  }
  void TearDown() override {
    if (m_mounted) {
      EXPECT_EQ(RunProgram({"fusermount", "-u", m_mount.string()}).exitStatus, 0);
    }
  }

  ScratchDir m_dir;
  fs::path m_mount;
  bool m_mounted = false;
};

TEST_F(FatFolderTest, EveryOutputIsWrittenAndReplacedWithoutLeftovers) {
  const std::string efont = "/usr/share/fonts/X11/misc/b12.pcf.gz";
  ASSERT_TRUE(fs::exists(efont)) << "xfonts-efont-unicode is not installed";
  const std::string folder = m_mount.string();
  const std::set<std::string> splitFiles = {"6x12rk.bdf", "k12-1.bdf", "k12-2.bdf"};
  struct Step {
    const char* what;
    std::vector<std::string> arguments;
    std::set<std::string> outputs;
  };
  const Step steps[] = {
      {"split", {"split", efont}, splitFiles},
      {"convert", {"convert", "-q"}, {"zelmio12.ttf"}},
      {"preview", {"preview", "-o", "sample.png"}, {"sample.png"}},
  };
  std::set<std::string> expected;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    const auto first = RunCli(step.arguments, folder);
    ASSERT_EQ(first.exitStatus, 0) << first.err;
    std::map<std::string, std::string> written;
    for (const std::string& name : step.outputs) written[name] = WholeFile(m_mount / name);
    // Again over the files the first run left: the same bytes, and no
    // temporary or backup beside them.
    const auto again = RunCli(step.arguments, folder);
    ASSERT_EQ(again.exitStatus, 0) << again.err;
    EXPECT_EQ(again.err.find("in place"), std::string::npos) << "FAT folders are writable: " << again.err;
    for (const std::string& name : step.outputs) {
      EXPECT_FALSE(written[name].empty()) << name;
      EXPECT_EQ(WholeFile(m_mount / name), written[name]) << name;
    }
    expected.insert(step.outputs.begin(), step.outputs.end());
    EXPECT_EQ(Names(m_mount), expected);
  }
  // The font from the split inputs is the one a regular folder gives.
  const auto local = RunCli(
      {"convert", "-q", "--roman", m_mount / "6x12rk.bdf", "--katakana", m_mount / "6x12rk.bdf", "--plane1",
       m_mount / "k12-1.bdf", "--plane2", m_mount / "k12-2.bdf", "-o", m_dir / "local.ttf"},
      m_dir.Path().string());
  ASSERT_EQ(local.exitStatus, 0) << local.err;
  EXPECT_EQ(WholeFile(m_dir / "local.ttf"), WholeFile(m_mount / "zelmio12.ttf"));
}

}  // namespace
