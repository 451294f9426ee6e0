// Bookkeeping for the web front's client bounds; the HTTP side cuts the
// connections these name.
#include "platform/webfront/client_limits.h"

#include <algorithm>

// A refused connection is not counted, so Release belongs only to admitted ones.
bool AddressLimit::Admit(uint32_t address) {
  std::lock_guard<std::mutex> hold(mutex_);
  unsigned &count = open_[address];
  if (count >= perAddress_) return false;
  ++count;
  return true;
}

void AddressLimit::Release(uint32_t address) {
  std::lock_guard<std::mutex> hold(mutex_);
  auto found = open_.find(address);
  // Dropping the entry at zero keeps addresses without connections from piling up in the map.
  if (found != open_.end() && --found->second == 0) open_.erase(found);
}

void ArrivalDeadlines::Start(ClientConnection &connection, Clock::time_point now) {
  // A connection still waiting is taken out first; otherwise it would stand in the list twice,
  // with place knowing only the later entry.
  End(connection);
  connection.deadline = now + timeout_;
  connection.place = waiting_.insert(waiting_.end(), &connection);
  connection.arriving = true;
}

void ArrivalDeadlines::End(ClientConnection &connection) {
  if (!connection.arriving) return;
  waiting_.erase(connection.place);
  connection.arriving = false;
}

ClientConnection *ArrivalDeadlines::TakeLate(Clock::time_point now) {
  // The front has the earliest deadline, so it alone decides; a deadline equal to now counts as
  // passed.
  if (waiting_.empty() || waiting_.front()->deadline > now) return nullptr;
  ClientConnection *late = waiting_.front();
  End(*late);
  return late;
}

int ArrivalDeadlines::MillisecondsLeft(Clock::time_point now) const {
  if (waiting_.empty()) return -1;
  // Rounded up, so 0.4 ms left gives 1 and not an early 0; 90000 is cut to 60000.
  auto left = std::chrono::ceil<std::chrono::milliseconds>(waiting_.front()->deadline - now).count();
  return static_cast<int>(std::clamp<decltype(left)>(left, 0, 60000));
}
