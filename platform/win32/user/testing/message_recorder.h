// A window procedure for tests that records every message it receives, in
// order, and lets the test answer chosen messages itself; the rest go to
// DefWindowProcA. One recorder is current at a time (procedures carry no
// context of their own). Test-only.
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "platform/win32/user/user_types.h"

class MessageRecorder {
 public:
  struct Entry {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    bool operator==(const Entry &) const = default;
  };
  // A test's own answer to a message, or none to let DefWindowProcA answer.
  using Handler = std::function<std::optional<LRESULT>(HWND, UINT, WPARAM, LPARAM)>;

  // Becomes the current recorder for its lifetime.
  MessageRecorder();
  ~MessageRecorder();
  MessageRecorder(const MessageRecorder &) = delete;
  MessageRecorder &operator=(const MessageRecorder &) = delete;

  // The procedure to register classes with or to subclass windows with.
  static LRESULT CALLBACK Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

  void SetHandler(Handler handler) { handler_ = std::move(handler); }
  const std::vector<Entry> &entries() const { return entries_; }
  // The messages received, in order, without their parameters.
  std::vector<std::pair<HWND, UINT>> Messages() const;
  void Clear() { entries_.clear(); }

 private:
  MessageRecorder *previous_;
  Handler handler_;
  std::vector<Entry> entries_;
};
