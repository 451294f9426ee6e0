// Callback records go through the host's own buffers, as it registered
// them: the engine never hands the host a pointer into its state.
#include "platform/engine/src/ops/host_calls.h"

#include <algorithm>
#include <cstring>

#include "platform/engine/src/engine_state.h"

// A registration whose function is null counts as none. The pointer leads into the session's own
// entry, so it must not outlive that entry.
const CallbackRegistration *HostRegistration(uint32_t type) {
  Session &session = CurrentSession();
  auto found = session.callbacks.find({0, type});
  return found == session.callbacks.end() || !found->second.function ? nullptr : &found->second;
}

uint32_t CallHost(uint32_t type, void *record, size_t size) {
  const CallbackRegistration *r = HostRegistration(type);
  if (!r) return 0;
  void *buffer = r->record ? r->record : record;
  // With 300 bytes offered and 100 registered, only the first 100 travel either way; the rest of
  // record stays as the caller set it.
  size_t n = r->record ? std::min<size_t>(size, r->recordSize) : size;
  if (buffer != record) std::memcpy(buffer, record, n);
  uint32_t answer = 0;
  try {
    answer = r->function(type, r->clientData, buffer);
  } catch (...) {
    Fail(kEngCallbackFailed, "The host's callback failed.");
  }
  if (buffer != record) std::memcpy(record, buffer, n);
  return answer;
}

void ProgressReport::Step(uint32_t done) {
  // Widened before multiplying, since done * 100 passes 32 bits above 42,949,672 records. An
  // unknown total gives -1, which leaves only the time test below to trigger a report.
  int percent = total_ ? int(uint64_t(std::min(done, total_)) * 100 / total_) : -1;
  auto now = std::chrono::steady_clock::now();
  bool step = percent >= 0 && percent / 5 != lastPercent_ / 5;
  if (!step && now - last_ < std::chrono::milliseconds(250)) return;
  lastPercent_ = percent;
  last_ = now;
  EngineProgress record{};
  record.percent = int16_t(percent);
  CopyText(record.message, what_ + ": " + std::to_string(done) + " records", sizeof record.message);
  if (CallHost(kHostProgress, &record, sizeof record) == kHostAnswerStop) Fail(kEngCancelled);
}
