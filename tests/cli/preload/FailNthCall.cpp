// Loaded into pellorin-cli with LD_PRELOAD by the command-line tests: makes
// the n-th call of rename, link, fsync, pwrite, a swap of two names
// (renameat2 with RENAME_EXCHANGE), fchmod or fchown fail with EIO, so that a
// whole process meets a failure at an exact point of its commit. rename and
// renameat count as rename, link and linkat as link, pwrite and the
// gathering pwritev as pwrite.
//
//   PELLORIN_FAIL_CALL=rename:2   the second rename fails
//   PELLORIN_FAIL_CALL=link:*:1   every link fails, with errno 1 (EPERM)
//   PELLORIN_FAIL_CALLS=A;B       several such plans at once
//   PELLORIN_CALL_COUNTS=FILE     at exit, FILE receives "rename N" lines
#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

enum Call { Rename, Link, Fsync, Pwrite, Exchange, Fchmod, Fchown, CallCount };
const char* const CallNames[CallCount] = {"rename",   "link",   "fsync", "pwrite",
                                          "exchange", "fchmod", "fchown"};

unsigned g_calls[CallCount];

// The errno that `plan` ("NAME:N[:ERRNO]" or "NAME:*[:ERRNO]") gives the
// n-th call of `call`, or 0.
int PlannedError(const char* plan, Call call, unsigned nth) {
  const std::size_t length = std::strlen(CallNames[call]);
  if (std::strncmp(plan, CallNames[call], length) != 0 || plan[length] != ':') return 0;
  const char* which = plan + length + 1;
  char* rest = nullptr;
  if (*which == '*') {
    rest = const_cast<char*>(which + 1);
  } else if (std::strtoul(which, &rest, 10) != nth) {
    return 0;
  }
  return *rest == ':' ? static_cast<int>(std::strtol(rest + 1, nullptr, 10)) : EIO;
}

// The errno this call fails with, or 0.
int Fails(Call call) {
  const unsigned nth = ++g_calls[call];
  if (const char* plan = std::getenv("PELLORIN_FAIL_CALL")) {
    if (int error = PlannedError(plan, call, nth)) return error;
  }
  if (const char* plans = std::getenv("PELLORIN_FAIL_CALLS")) {
    for (const char* plan = plans; plan;
         plan = std::strchr(plan, ';') ? std::strchr(plan, ';') + 1 : nullptr) {
      if (int error = PlannedError(plan, call, nth)) return error;
    }
  }
  return 0;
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
  if (int error = Fails(Rename)) {
    errno = error;
    return -1;
  }
  return Next<int (*)(const char*, const char*)>("rename")(oldName, newName);
}

extern "C" int renameat(int oldFolder, const char* oldName, int newFolder, const char* newName) {
  if (int error = Fails(Rename)) {
    errno = error;
    return -1;
  }
  return Next<int (*)(int, const char*, int, const char*)>("renameat")(oldFolder, oldName, newFolder,
                                                                       newName);
}

extern "C" int renameat2(int oldFolder, const char* oldName, int newFolder, const char* newName,
                         unsigned flags) {
  if (int error = Fails(flags & RENAME_EXCHANGE ? Exchange : Rename)) {
    errno = error;
    return -1;
  }
  return Next<int (*)(int, const char*, int, const char*, unsigned)>("renameat2")(oldFolder, oldName,
                                                                                  newFolder, newName, flags);
}

extern "C" int link(const char* oldName, const char* newName) {
  if (int error = Fails(Link)) {
    errno = error;
    return -1;
  }
  return Next<int (*)(const char*, const char*)>("link")(oldName, newName);
}

extern "C" int linkat(int oldFolder, const char* oldName, int newFolder, const char* newName, int flags) {
  if (int error = Fails(Link)) {
    errno = error;
    return -1;
  }
  return Next<int (*)(int, const char*, int, const char*, int)>("linkat")(oldFolder, oldName, newFolder,
                                                                          newName, flags);
}

extern "C" int fsync(int fd) {
  if (int error = Fails(Fsync)) {
    errno = error;
    return -1;
  }
  return Next<int (*)(int)>("fsync")(fd);
}

extern "C" int fchmod(int fd, mode_t mode) {
  if (int error = Fails(Fchmod)) {
    errno = error;
    return -1;
  }
  return Next<int (*)(int, mode_t)>("fchmod")(fd, mode);
}

extern "C" int fchown(int fd, uid_t owner, gid_t group) {
  if (int error = Fails(Fchown)) {
    errno = error;
    return -1;
  }
  return Next<int (*)(int, uid_t, gid_t)>("fchown")(fd, owner, group);
}

extern "C" ssize_t pwrite(int fd, const void* buffer, size_t count, off_t offset) {
  if (int error = Fails(Pwrite)) {
    errno = error;
    return -1;
  }
  return Next<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite")(fd, buffer, count, offset);
}

extern "C" ssize_t pwrite64(int fd, const void* buffer, size_t count, off_t offset) {
  return pwrite(fd, buffer, count, offset);
}

extern "C" ssize_t pwritev(int fd, const struct iovec* pieces, int count, off_t offset) {
  if (int error = Fails(Pwrite)) {
    errno = error;
    return -1;
  }
  return Next<ssize_t (*)(int, const struct iovec*, int, off_t)>("pwritev")(fd, pieces, count, offset);
}

extern "C" ssize_t pwritev64(int fd, const struct iovec* pieces, int count, off_t offset) {
  return pwritev(fd, pieces, count, offset);
}
