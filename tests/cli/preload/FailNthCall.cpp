// Loaded into pellorin-cli with LD_PRELOAD by the command-line tests: makes
// the n-th call of rename, link, fsync or pwrite fail with EIO, so that a
// whole process meets a failure at an exact point of its commit.
//
//   PELLORIN_FAIL_CALL=rename:2   the second rename fails
//   PELLORIN_CALL_COUNTS=FILE     at exit, FILE receives "rename N" lines
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

enum Call { Rename, Link, Fsync, Pwrite, CallCount };
const char* const CallNames[CallCount] = {"rename", "link", "fsync", "pwrite"};

unsigned g_calls[CallCount];

// True when this call is the one to fail.
bool Fails(Call call) {
  const unsigned nth = ++g_calls[call];
  const char* plan = std::getenv("PELLORIN_FAIL_CALL");
  if (!plan) return false;
  const std::size_t length = std::strlen(CallNames[call]);
  if (std::strncmp(plan, CallNames[call], length) != 0 || plan[length] != ':') return false;
  return std::strtoul(plan + length + 1, nullptr, 10) == nth;
}

template <typename Function>
Function Next(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

__attribute__((destructor)) void WriteCounts() {
  const char* file = std::getenv("PELLORIN_CALL_COUNTS");
  if (!file) return;
  if (FILE* out = std::fopen(file, "w")) {
    for (int call = 0; call < CallCount; ++call) std::fprintf(out, "%s %u\n", CallNames[call], g_calls[call]);
    std::fclose(out);
  }
}

}  // namespace

extern "C" int rename(const char* oldName, const char* newName) {
  if (Fails(Rename)) {
    errno = EIO;
    return -1;
  }
  return Next<int (*)(const char*, const char*)>("rename")(oldName, newName);
}

extern "C" int link(const char* oldName, const char* newName) {
  if (Fails(Link)) {
    errno = EIO;
    return -1;
  }
  return Next<int (*)(const char*, const char*)>("link")(oldName, newName);
}

extern "C" int fsync(int fd) {
  if (Fails(Fsync)) {
    errno = EIO;
    return -1;
  }
  return Next<int (*)(int)>("fsync")(fd);
}

extern "C" ssize_t pwrite(int fd, const void* buffer, size_t count, off_t offset) {
  if (Fails(Pwrite)) {
    errno = EIO;
    return -1;
  }
  return Next<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite")(fd, buffer, count, offset);
}

extern "C" ssize_t pwrite64(int fd, const void* buffer, size_t count, off_t offset) {
  return pwrite(fd, buffer, count, offset);
}
