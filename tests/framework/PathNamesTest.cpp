// The file name helpers against std::filesystem::path, which they stand in
// for: every combination of names, dots and runs of slashes up to a few
// parts must read the same, and a table shows the cases that matter most.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "framework/PathNames.h"

namespace {

struct PathCase {
  const char* path;
  const char* folder;
  const char* fileName;
  const char* why;
};

const PathCase PathCases[] = {
    {"", "", "", "nothing names the working folder"},
    {"font.ttf", "", "font.ttf", "a bare name lies in the working folder"},
    {"a/font.ttf", "a", "font.ttf", "one folder"},
    {"a//font.ttf", "a", "font.ttf", "the slashes before a name go with it"},
    {"a/b/", "a/b", "", "a folder's name with its slash has no file name"},
    {"a/b//", "a/b", "", "nor with several"},
    {"/font.ttf", "/", "font.ttf", "the root stays"},
    {"//font.ttf", "/", "font.ttf", "the root is one slash"},
    {"/", "/", "", "the root is its own folder"},
    {"//", "//", "", "however many slashes"},
    {"//a//b//", "//a//b", "", "slashes inside are kept as written"},
    {"a/..", "a", "..", "dots are names"},
};

TEST(PathNames, TableOfCases) {
  for (const PathCase& c : PathCases) {
    EXPECT_EQ(AfxFolderOfPath(c.path), c.folder) << "'" << c.path << "': " << c.why;
    EXPECT_EQ(AfxFileNameOfPath(c.path), c.fileName) << "'" << c.path << "': " << c.why;
  }
  EXPECT_EQ(AfxPathInFolder("", "font.ttf"), "font.ttf");
  EXPECT_EQ(AfxPathInFolder("a", "font.ttf"), "a/font.ttf");
  EXPECT_EQ(AfxPathInFolder("a/", "font.ttf"), "a/font.ttf");
  EXPECT_EQ(AfxPathInFolder("a", "/b/font.ttf"), "/b/font.ttf");
  EXPECT_EQ(AfxPathInFolder("a", ""), "a/");
}

// Every path of up to four parts, each a name, a dot or two, or nothing,
// with one or two slashes between them and before and after.
std::vector<std::string> EveryShortPath() {
  const std::vector<std::string> parts = {"", "a", "bc", ".", ".."};
  const std::vector<std::string> separators = {"", "/", "//"};
  std::vector<std::string> paths = {""};
  for (int length = 1; length <= 4; ++length) {
    std::vector<std::string> longer;
    for (const std::string& path : paths) {
      for (const std::string& separator : separators) {
        for (const std::string& part : parts) longer.push_back(path + separator + part);
      }
    }
    paths.insert(paths.end(), longer.begin(), longer.end());
  }
  return paths;
}

TEST(PathNames, ReadAsStdFilesystemReadsThem) {
  const std::vector<std::string> paths = EveryShortPath();
  ASSERT_GT(paths.size(), 1000u);
  for (const std::string& path : paths) {
    const std::filesystem::path library(path);
    ASSERT_EQ(AfxFolderOfPath(path), library.parent_path().string()) << "'" << path << "'";
    ASSERT_EQ(AfxFileNameOfPath(path), library.filename().string()) << "'" << path << "'";
    for (const char* name : {"x", "", "/y", "..", "y/"}) {
      ASSERT_EQ(AfxPathInFolder(path, name), (library / name).string())
          << "'" << path << "' / '" << name << "'";
    }
  }
}

}  // namespace
