// Second processes for the engine's locking and coherence tests: a body run
// in a forked child whose engine result comes back through a pipe, and a
// peer that takes something (a lock, a change) and keeps it until told to
// finish.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include "platform/engine/include/corda/codes.h"
#include "platform/engine/src/engine_error.h"

// The result of body: 0, or the code of the EngineError it threw.
inline ENGResult ResultOf(const std::function<void()> &body) {
  try {
    body();
    return kEngOk;
  } catch (const EngineError &error) {
    return error.code;
  }
}

// Runs body in a child process and gives back its result.
inline ENGResult InChild(const std::function<void()> &body) {
  int fds[2];
  if (pipe(fds) != 0) return 0xFFFF;
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    ENGResult r = ResultOf(body);
    (void)!write(fds[1], &r, sizeof r);
    _exit(0);
  }
  close(fds[1]);
  ENGResult r = 0xFFFF;
  if (read(fds[0], &r, sizeof r) != sizeof r) r = 0xFFFF;
  close(fds[0]);
  waitpid(pid, nullptr, 0);
  return r;
}

// A child that runs setup, reports its result and then holds whatever it
// took until Finish (or the destructor), or for holdMs when that is given.
class Peer {
 public:
  explicit Peer(const std::function<void()> &setup, int holdMs = -1) : holdMs_(holdMs) {
    if (pipe(up_) != 0 || pipe(down_) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(up_[0]);
      close(down_[1]);
      ENGResult r = ResultOf(setup);
      (void)!write(up_[1], &r, sizeof r);
      if (holdMs >= 0) {
        usleep(useconds_t(holdMs) * 1000);
        _exit(0);
      }
      char go;
      (void)!read(down_[0], &go, 1);
      _exit(0);
    }
    close(up_[1]);
    close(down_[0]);
    if (read(up_[0], &result_, sizeof result_) != sizeof result_) result_ = 0xFFFF;
  }
  ~Peer() { Finish(); }
  ENGResult Result() const { return result_; }
  void Finish() {
    if (pid_ <= 0) return;
    if (holdMs_ < 0) (void)!write(down_[1], "x", 1);
    waitpid(pid_, nullptr, 0);
    close(up_[0]);
    close(down_[1]);
    pid_ = 0;
  }

 private:
  int up_[2] = {-1, -1}, down_[2] = {-1, -1};
  int holdMs_;
  pid_t pid_ = -1;
  ENGResult result_ = 0xFFFF;
};
