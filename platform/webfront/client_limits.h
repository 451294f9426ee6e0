// What bounds the browsers' hold on the web front: how many connections one
// client address may have open over all HTTP threads, and how long a request
// may take to arrive whole (headers and body) once its connection is ready
// for it, so that a client sending a byte now and then cannot keep a
// connection for ever.
#pragma once

#include <chrono>
#include <cstdint>
#include <list>
#include <mutex>
#include <unordered_map>

// Connections per client address, shared by the HTTP threads.
class AddressLimit {
 public:
  explicit AddressLimit(unsigned perAddress) : perAddress_(perAddress) {}
  // Counts a new connection of the address; false when it holds as many as it may.
  bool Admit(uint32_t address);
  void Release(uint32_t address);

 private:
  const unsigned perAddress_;
  std::mutex mutex_;
  std::unordered_map<uint32_t, unsigned> open_;
};

// One browser connection as the web front keeps it.
struct ClientConnection {
  using Clock = std::chrono::steady_clock;

  int fd = -1;
  uint32_t address = 0;
  bool counted = false;  // holds a place in the AddressLimit
  bool arriving = false;
  Clock::time_point deadline;
  std::list<ClientConnection *>::iterator place;
};

// The connections of one HTTP thread whose request is on its way. Each one
// gets the same timeout from the moment it starts to wait, so appending keeps
// the list in the order of the deadlines.
class ArrivalDeadlines {
 public:
  using Clock = ClientConnection::Clock;

  explicit ArrivalDeadlines(std::chrono::milliseconds timeout) : timeout_(timeout) {}
  // The connection is ready for a request: its time starts now.
  void Start(ClientConnection &connection, Clock::time_point now);
  // Its request is in whole, or it has closed.
  void End(ClientConnection &connection);
  // Takes out the first connection whose deadline has passed; null when none.
  ClientConnection *TakeLate(Clock::time_point now);
  // Milliseconds until the first deadline (0 when it has passed), -1 without one.
  int MillisecondsLeft(Clock::time_point now) const;

 private:
  const std::chrono::milliseconds timeout_;
  std::list<ClientConnection *> waiting_;
};
