// The event loop of one HTTP thread of the web front. Besides the HTTP side's
// own descriptor it waits on the pipes of the agent exchanges the thread has
// started, each with a deadline, so that a page goes from agent to browser on
// the thread that asked for it; other threads wake it through an eventfd.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <map>

class LoopWatcher {
 public:
  virtual ~LoopWatcher() = default;
  // The descriptor is ready (or hung up, or failed), or with expired set its
  // deadline passed.
  virtual void Ready(bool expired) = 0;
};

class EventLoop {
 public:
  using Clock = std::chrono::steady_clock;

  EventLoop();
  ~EventLoop();
  EventLoop(const EventLoop &) = delete;
  EventLoop &operator=(const EventLoop &) = delete;

  bool valid() const { return epoll_ >= 0 && wake_ >= 0; }
  // The loop the calling thread runs; null outside Run.
  static EventLoop *Current();

  // Watches fd for input, or for room to write, until Forget. A null watcher
  // only wakes the loop. Watching a watched fd again changes what it waits for.
  void Watch(int fd, bool output, Clock::time_point deadline, LoopWatcher *watcher);
  // Stops watching fd, which the caller closes at once.
  void Forget(int fd);
  // Stops watching fd, which stays open.
  void Unwatch(int fd);

  // Runs until Stop. Each turn waits for the descriptors (at most the
  // milliseconds the last call of turn returned, -1 for no limit, and not
  // past the nearest deadline), calls their watchers, then calls turn.
  void Run(const std::function<int()> &turn);
  // Both may be called from any thread.
  void Wake();
  void Stop();

 private:
  struct Watched {
    LoopWatcher *watcher;
    Clock::time_point deadline;
  };

  int WaitMilliseconds(int turnWait) const;
  void CallDue();

  int epoll_ = -1;
  int wake_ = -1;
  std::atomic<bool> stopping_{false};
  std::map<int, Watched> watched_;  // touched only by the loop's thread
};
