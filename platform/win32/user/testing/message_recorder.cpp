// The current recorder and its procedure.
#include "platform/win32/user/testing/message_recorder.h"

#include <gtest/gtest.h>

#include "platform/win32/user/window_procedure.h"

namespace {

// Routes window messages to the recorder in scope through one static pointer, since a window
// procedure gets no object. Recorders nest like a stack: each remembers the one before and puts it
// back, so they must be destroyed in reverse order of creation.
MessageRecorder *current = nullptr;

}  // namespace

MessageRecorder::MessageRecorder() : previous_(current) { current = this; }

MessageRecorder::~MessageRecorder() { current = previous_; }

LRESULT CALLBACK MessageRecorder::Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!current) {
    ADD_FAILURE() << "a message reached MessageRecorder::Procedure with no recorder in scope";
    return DefWindowProcA(hwnd, message, wParam, lParam);
  }
  MessageRecorder &recorder = *current;
  // Recorded before the handler runs, so messages the handler sends appear after the one that
  // caused them.
  recorder.entries_.push_back(Entry{hwnd, message, wParam, lParam});
  if (recorder.handler_)
    if (std::optional<LRESULT> answer = recorder.handler_(hwnd, message, wParam, lParam)) return *answer;
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

std::vector<std::pair<HWND, UINT>> MessageRecorder::Messages() const {
  std::vector<std::pair<HWND, UINT>> messages;
  for (const Entry &entry : entries_) messages.emplace_back(entry.hwnd, entry.message);
  return messages;
}
