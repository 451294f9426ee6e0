// The host called back during table operations: batch results (type 6,
// before a problem, key-violation or changed table is made), restructure
// notices (8), BLOB transforms (19) and progress (23). Each call fills the
// record the host registered for the type and reads its answer back.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/engine/include/corda/engine.h"

enum HostCallback : uint32_t {
  kHostBatchResult = 6,
  kHostRestructureNotice = 8,
  kHostBlobTransform = 19,
  kHostProgress = 23,
};
constexpr uint32_t kHostAnswerStop = 2;

// The session's registration of a type (cursor 0), or null.
struct CallbackRegistration;
const CallbackRegistration *HostRegistration(uint32_t type);
// Copies size bytes of record into the registered record (cut to its
// size), calls the host and copies the record back; 0 when nothing is
// registered. A host that throws is reported as kEngCallbackFailed.
uint32_t CallHost(uint32_t type, void *record, size_t size);

// Progress of a long operation: type 23 on every 5% and at most every
// 250 ms between; the host's answer 2 stops the operation with kEngCancelled.
class ProgressReport {
 public:
  ProgressReport(std::string what, uint32_t total) : what_(std::move(what)), total_(total) {}
  void Step(uint32_t done);

 private:
  std::string what_;
  uint32_t total_;
  int lastPercent_ = -1;
  std::chrono::steady_clock::time_point last_{};
};
