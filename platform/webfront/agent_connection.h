// The web front's end of an agent's request pipe. The pipe "\\.\pipe\VELMO"
// (with the pipe number appended when it is not 0) is the Unix-domain socket
// the platform's named pipes use in the run directory; the front connects to
// it directly so that every read can stop at a deadline, and it talks only to
// an agent of its own user. One connection carries one request and its answer.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/webfront/agent_answer.h"

std::string AgentPipeName(uint32_t pipeNumber);
// The pipe's name as the platform's named pipes turn it into a file name of
// the run directory.
std::string AgentPipeKey(uint32_t pipeNumber);
// The socket that stands for the pipe; false when the run directory is unusable.
bool AgentSocketPath(uint32_t pipeNumber, std::string &path);

class AgentConnection : public AnswerSource {
 public:
  enum class Opened { Connected, NotListening, Refused };

  using Clock = std::chrono::steady_clock;

  AgentConnection() = default;
  ~AgentConnection() override;
  AgentConnection(const AgentConnection &) = delete;
  AgentConnection &operator=(const AgentConnection &) = delete;

  // NotListening: nothing accepts on the socket (yet); Refused: the peer is
  // not a process of this user, or the socket cannot be reached at all.
  Opened Open(const std::string &socketPath);
  // Reads and writes from here on end at the deadline.
  void SetDeadline(Clock::time_point deadline) { deadline_ = deadline; }
  bool WriteAll(std::string_view bytes);
  bool ReadExact(void *buffer, size_t size) override;

  // Without waiting, for an event loop: sends what the socket takes now
  // (bytes keeps the rest), and appends one block of what has arrived to
  // answer.
  bool SendAvailable(std::string_view &bytes);
  enum class Received { Some, Waiting, Closed, Failed };
  Received ReceiveSome(std::string &answer);

  int fd() const { return fd_; }
  Clock::time_point deadline() const { return deadline_; }

  // Whether a read or write stopped because the deadline passed.
  bool timedOut() const { return timedOut_; }

 private:
  bool WaitFor(short events);

  Clock::time_point deadline_;
  int fd_ = -1;
  // Answers come in many small chunks; they are read in large blocks.
  std::unique_ptr<char[]> buffer_;
  size_t buffered_ = 0;  // bytes of buffer_ not yet handed out
  size_t next_ = 0;      // where they start
  bool timedOut_ = false;
};
