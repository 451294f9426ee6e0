// epoll work for the HTTP threads' loops. Deadlines are few per loop (one per
// exchange in flight), so the nearest is found by looking at all of them.
#include "platform/webfront/event_loop.h"

#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <vector>

namespace {

thread_local EventLoop *runningLoop = nullptr;

}  // namespace

EventLoop::EventLoop() {
  epoll_ = epoll_create1(EPOLL_CLOEXEC);
  wake_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (epoll_ >= 0 && wake_ >= 0) {
    epoll_event event = {};
    event.events = EPOLLIN;
    event.data.fd = wake_;
    epoll_ctl(epoll_, EPOLL_CTL_ADD, wake_, &event);
  }
}

EventLoop::~EventLoop() {
  if (epoll_ >= 0) close(epoll_);
  if (wake_ >= 0) close(wake_);
}

EventLoop *EventLoop::Current() { return runningLoop; }

void EventLoop::Watch(int fd, bool output, Clock::time_point deadline, LoopWatcher *watcher) {
  epoll_event event = {};
  event.events = output ? EPOLLOUT : EPOLLIN | EPOLLRDHUP;
  event.data.fd = fd;
  bool known = watched_.count(fd) != 0;
  epoll_ctl(epoll_, known ? EPOLL_CTL_MOD : EPOLL_CTL_ADD, fd, &event);
  watched_[fd] = {watcher, deadline};
}

void EventLoop::Forget(int fd) {
  // The close that follows takes the socket out of the epoll set, one call
  // less per agent exchange. While an agent is being started its child holds
  // a copy of every descriptor until its exec; until then the set may still
  // report the old socket under its number, which reaches whoever watches
  // that number now, and watchers read until the socket says to wait.
  watched_.erase(fd);
}

void EventLoop::Unwatch(int fd) {
  epoll_ctl(epoll_, EPOLL_CTL_DEL, fd, nullptr);
  watched_.erase(fd);
}

void EventLoop::Wake() {
  uint64_t one = 1;
  while (write(wake_, &one, sizeof one) < 0 && errno == EINTR) {
  }
}

void EventLoop::Stop() {
  stopping_ = true;
  Wake();
}

int EventLoop::WaitMilliseconds(int turnWait) const {
  int wait = turnWait;
  Clock::time_point now = Clock::now();
  for (const auto &[fd, watched] : watched_) {
    if (watched.deadline == Clock::time_point::max()) continue;
    auto left = std::chrono::ceil<std::chrono::milliseconds>(watched.deadline - now).count();
    int ms = static_cast<int>(std::clamp<decltype(left)>(left, 0, 60000));
    wait = wait < 0 ? ms : std::min(wait, ms);
  }
  return wait;
}

void EventLoop::CallDue() {
  Clock::time_point now = Clock::now();
  std::vector<int> due;
  for (const auto &[fd, watched] : watched_)
    if (watched.watcher && watched.deadline <= now) due.push_back(fd);
  // A watcher may forget its own descriptor and others', so each is looked up again.
  for (int fd : due) {
    auto found = watched_.find(fd);
    if (found != watched_.end() && found->second.watcher) found->second.watcher->Ready(true);
  }
}

void EventLoop::Run(const std::function<int()> &turn) {
  runningLoop = this;
  int turnWait = turn();
  while (!stopping_) {
    epoll_event events[64];
    int count = epoll_wait(epoll_, events, 64, WaitMilliseconds(turnWait));
    for (int i = 0; i < count; ++i) {
      int fd = events[i].data.fd;
      if (fd == wake_) {
        uint64_t ignored;
        while (read(wake_, &ignored, sizeof ignored) > 0) {
        }
        continue;
      }
      auto found = watched_.find(fd);
      if (found != watched_.end() && found->second.watcher) found->second.watcher->Ready(false);
    }
    CallDue();
    turnWait = turn();
  }
  runningLoop = nullptr;
}
