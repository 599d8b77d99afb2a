// bench_floor BYTES FONT INPUT...: the least work any converter of these
// inputs into a font of BYTES bytes must do, as one process. It reads every
// input whole with read() and counts its lines (a converter must at least
// look at every byte), fills a buffer of the font's size (it must at least
// produce every byte), and replaces FONT safely: a new file beside it,
// written and synced, renamed over it, and the folder synced, so that a
// crash leaves either the old font or the new one.
//
// scripts/bench-all runs it beside pellorin-cli convert, on the same inputs
// and with the size of the font convert writes, in the same rounds.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

// A plain loop over bytes, which the compiler turns into vector compares at
// -O2 and above; as fast as the hand-written SSE2 loop would be.
std::size_t CountLineEnds(const unsigned char* bytes, std::size_t length) {
  std::size_t lineEnds = 0;
  for (std::size_t i = 0; i < length; ++i) lineEnds += bytes[i] == '\n';
  return lineEnds;
}

[[noreturn]] void Fail(const char* what, const std::string& file) {
  std::fprintf(stderr, "bench_floor: %s %s: %s\n", what, file.c_str(), std::strerror(errno));
  std::exit(1);
}

// The reads a converter does: the whole file, in the blocks the BDF reader uses.
std::size_t CountFileLineEnds(const std::string& file) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) Fail("cannot open", file);
  static unsigned char block[64 * 1024];
  std::size_t lineEnds = 0;
  for (;;) {
    const ssize_t got = ::read(fd, block, sizeof block);
    if (got < 0) Fail("cannot read", file);
    if (got == 0) break;
    lineEnds += CountLineEnds(block, static_cast<std::size_t>(got));
  }
  ::close(fd);
  return lineEnds;
}

std::string FolderOf(const std::string& file) {
  const std::size_t slash = file.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return file.substr(0, slash);
}

void WriteAll(int fd, const std::uint8_t* font, std::size_t length, const std::string& file) {
  std::size_t written = 0;
  while (written < length) {
    const ssize_t put = ::write(fd, font + written, length - written);
    if (put < 0) {
      if (errno == EINTR) continue;
      Fail("cannot write", file);
    }
    written += static_cast<std::size_t>(put);
  }
}

void ReplaceFile(const std::string& target, const std::uint8_t* font, std::size_t length) {
  // Made as any new file is (0666 less the umask), unlike mkstemp's 0600.
  const std::string temporary = target + "." + std::to_string(::getpid());
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) Fail("cannot create a file beside", target);
  WriteAll(fd, font, length, temporary);
  if (::fsync(fd) != 0) Fail("cannot sync", temporary);
  if (::close(fd) != 0) Fail("cannot close", temporary);
  if (::rename(temporary.c_str(), target.c_str()) != 0) Fail("cannot rename onto", target);
  const std::string folder = FolderOf(target);
  const int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folderFd < 0 || ::fsync(folderFd) != 0) Fail("cannot sync the folder", folder);
  ::close(folderFd);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s BYTES FONT INPUT...\n", argv[0]);
    return 64;
  }
  char* end = nullptr;
  const unsigned long long fontBytes = std::strtoull(argv[1], &end, 10);
  if (*argv[1] == '\0' || *end != '\0') {
    std::fprintf(stderr, "%s: %s is not a number of bytes\n", argv[0], argv[1]);
    return 64;
  }

  std::size_t lineEnds = 0;
  for (int input = 3; input < argc; ++input) lineEnds += CountFileLineEnds(argv[input]);

  // Left uninitialised by the allocation and then filled once, every byte
  // depending on what was read, so that the buffer is neither the kernel's
  // shared zero page nor something the compiler could leave out.
  const std::unique_ptr<std::uint8_t[]> font(new std::uint8_t[fontBytes]);
  for (std::size_t i = 0; i < fontBytes; ++i) font[i] = static_cast<std::uint8_t>(i * 31 + lineEnds);
  ReplaceFile(argv[2], font.get(), fontBytes);
  std::printf("%zu lines\n", lineEnds);
  return 0;
}
