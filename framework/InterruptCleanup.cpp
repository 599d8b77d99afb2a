#include "InterruptCleanup.h"

#include <limits.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <iterator>

namespace {

// Every signal that another program or the system sends and whose default
// action ends the program (the real-time ones are added at run time). A
// crash is not among them: what it leaves, the next run removes.
constexpr int TerminatingSignals[] = {SIGINT,  SIGTERM, SIGHUP,  SIGQUIT, SIGALRM, SIGVTALRM, SIGPROF,
                                      SIGXCPU, SIGUSR1, SIGUSR2, SIGIO,   SIGPWR,  SIGSTKFLT};
constexpr int IgnoredSignals[] = {SIGXFSZ, SIGPIPE};

template <typename Action>
void ForEachTerminatingSignal(Action action) {
  for (int signalNumber : TerminatingSignals) action(signalNumber);
  for (int signalNumber = SIGRTMIN; signalNumber <= SIGRTMAX; ++signalNumber) action(signalNumber);
}

// Split writes three files at once; a little more room costs nothing.
constexpr int SlotCount = 16;

// Only these are touched by the handler: plain arrays, no allocation.
char s_paths[SlotCount][PATH_MAX];
volatile sig_atomic_t s_used[SlotCount];

// While a block is held, a signal that another thread receives (a Qt
// program has several) is kept for the block's end instead of acting in the
// middle of a commit.
std::atomic<int> s_holding{0};
std::atomic<int> s_pendingSignal{0};

int s_writers = 0;
// By signal number.
struct sigaction s_previous[_NSIG];
bool s_changed[_NSIG];

extern "C" void RemoveTemporariesAndEnd(int signalNumber) {
  if (s_holding.load() > 0) {
    s_pendingSignal.store(signalNumber);
    return;
  }
  const int savedErrno = errno;
  for (int i = 0; i < SlotCount; ++i) {
    if (s_used[i]) ::unlink(s_paths[i]);
  }
  // The signal is blocked while its handler runs: raised again with the
  // default action, it ends the program the moment the handler returns.
  struct sigaction byDefault {};
  byDefault.sa_handler = SIG_DFL;
  sigemptyset(&byDefault.sa_mask);
  ::sigaction(signalNumber, &byDefault, nullptr);
  ::raise(signalNumber);
  errno = savedErrno;
}

sigset_t TerminatingSet() {
  sigset_t set;
  sigemptyset(&set);
  ForEachTerminatingSignal([&set](int signalNumber) { sigaddset(&set, signalNumber); });
  return set;
}

// `mask`: the signals held back while the handler runs.
void SetDisposition(int signalNumber, void (*handler)(int), const sigset_t& mask) {
  const int index = signalNumber;
  struct sigaction current {};
  if (::sigaction(signalNumber, nullptr, &current) != 0) return;
  s_changed[index] = false;
  if (current.sa_handler != SIG_DFL || (current.sa_flags & SA_SIGINFO)) return;
  struct sigaction wanted {};
  wanted.sa_handler = handler;
  wanted.sa_mask = mask;
  if (::sigaction(signalNumber, &wanted, &s_previous[index]) == 0) s_changed[index] = true;
}

}  // namespace

void CInterruptCleanup::Enter() {
  if (s_writers++ > 0) return;
  // The handler may be entered by any of them; the others wait.
  const sigset_t terminating = TerminatingSet();
  ForEachTerminatingSignal([&terminating](int signalNumber) {
    SetDisposition(signalNumber, RemoveTemporariesAndEnd, terminating);
  });
  sigset_t none;
  sigemptyset(&none);
  for (int signalNumber : IgnoredSignals) SetDisposition(signalNumber, SIG_IGN, none);
}

void CInterruptCleanup::Leave() {
  if (s_writers == 0 || --s_writers > 0) return;
  auto restore = [](int signalNumber) {
    if (s_changed[signalNumber]) ::sigaction(signalNumber, &s_previous[signalNumber], nullptr);
    s_changed[signalNumber] = false;
  };
  ForEachTerminatingSignal(restore);
  for (int signalNumber : IgnoredSignals) restore(signalNumber);
}

int CInterruptCleanup::Register(const std::string& path) {
  if (path.empty() || path.size() >= PATH_MAX) return -1;
  CInterruptBlock block;
  for (int i = 0; i < SlotCount; ++i) {
    if (s_used[i]) continue;
    std::memcpy(s_paths[i], path.c_str(), path.size() + 1);
    s_used[i] = 1;
    return i;
  }
  return -1;
}

void CInterruptCleanup::Unregister(int slot) {
  if (slot < 0 || slot >= SlotCount) return;
  CInterruptBlock block;
  s_used[slot] = 0;
}

int CInterruptCleanup::RegisteredCount() {
  int count = 0;
  for (int i = 0; i < SlotCount; ++i) count += s_used[i] ? 1 : 0;
  return count;
}

CInterruptBlock::CInterruptBlock() {
  const sigset_t set = TerminatingSet();
  ::pthread_sigmask(SIG_BLOCK, &set, &m_previous);
  s_holding.fetch_add(1);
}

CInterruptBlock::~CInterruptBlock() {
  const bool last = s_holding.fetch_sub(1) == 1;
  const int pending = last ? s_pendingSignal.exchange(0) : 0;
  ::pthread_sigmask(SIG_SETMASK, &m_previous, nullptr);
  // Delivered now, the kept signal finds no block and ends the program.
  if (pending != 0) ::raise(pending);
}
