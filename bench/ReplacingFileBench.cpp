// What replacing a font safely costs next to writing it plainly: the same
// 299124 bytes written by open/write/close, by open/write/fsync/close, and
// through CReplacingFile onto a new name, onto an existing font, and through
// a symbolic link (new file, fsync, old file kept under a second name,
// rename, folder fsync).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "framework/ReplacingFile.h"
#include "tests/support/ScratchDir.h"
#include "ttf/FontMetrics.h"

namespace {

constexpr std::size_t FontBytes = FontFileLength;

const std::vector<unsigned char>& Font() {
  static const std::vector<unsigned char> bytes = [] {
    std::vector<unsigned char> font(FontBytes);
    for (std::size_t i = 0; i < font.size(); ++i) font[i] = static_cast<unsigned char>(i * 31 + 7);
    return font;
  }();
  return bytes;
}

// A folder beside the working folder (the build tree), so that the file
// system is a real disk rather than a memory one where it can be.
const std::string& Folder() {
  static const ScratchDir folder(std::filesystem::current_path());
  static const std::string path = folder.Path().string();
  return path;
}

void WritePlainly(const std::string& name, bool sync) {
  const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0 || ::write(fd, Font().data(), Font().size()) != static_cast<ssize_t>(Font().size()))
    std::abort();
  if (sync) ::fsync(fd);
  ::close(fd);
}

void Replace(const std::string& name) {
  CReplacingFile file(name);
  if (!file.Open()) std::abort();
  file.Write(Font().data(), static_cast<unsigned>(Font().size()));
  file.Commit();
}

void BM_PlainWrite(benchmark::State& state) {
  const std::string name = Folder() + "/plain.ttf";
  for (auto _ : state) WritePlainly(name, false);
}
BENCHMARK(BM_PlainWrite);

void BM_PlainWriteAndSync(benchmark::State& state) {
  const std::string name = Folder() + "/synced.ttf";
  for (auto _ : state) WritePlainly(name, true);
}
BENCHMARK(BM_PlainWriteAndSync);

void BM_ReplacingFileNewName(benchmark::State& state) {
  const std::string name = Folder() + "/new.ttf";
  for (auto _ : state) {
    Replace(name);
    state.PauseTiming();
    ::unlink(name.c_str());
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ReplacingFileNewName);

void BM_ReplacingFileExisting(benchmark::State& state) {
  const std::string name = Folder() + "/existing.ttf";
  WritePlainly(name, false);
  for (auto _ : state) Replace(name);
}
BENCHMARK(BM_ReplacingFileExisting);

void BM_ReplacingFileThroughLink(benchmark::State& state) {
  const std::string name = Folder() + "/linked.ttf";
  WritePlainly(name, false);
  std::filesystem::remove(Folder() + "/link.ttf");
  std::filesystem::create_symlink("linked.ttf", Folder() + "/link.ttf");
  for (auto _ : state) Replace(Folder() + "/link.ttf");
}
BENCHMARK(BM_ReplacingFileThroughLink);

}  // namespace

BENCHMARK_MAIN();
