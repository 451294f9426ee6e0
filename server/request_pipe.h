// The server agent's end of the request pipe: one instance, a worker thread
// that takes one client at a time, reads its request and hands it to the
// main thread, which writes the answer while the worker waits. The worker
// never touches the answer; it only connects, reads, waits and disconnects.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/win32/types.h"

// "\\.\pipe\VELMO", and the number after it when it is not 0.
std::string RequestPipeName(int pipeNumber);

// The longest request message taken: the web front sends at most a megabyte
// of posted fields, so anything far beyond is no request of its.
constexpr uint32_t kRequestMessageLimit = 16u << 20;
constexpr uint32_t kNoRequestLength = 0xFFFFFFFF;

// Reads one request: the length word, then the whole message. False (no
// request) when a read fails, the length is 0xFFFFFFFF or beyond the limit,
// or the client goes before the message is whole.
bool ReadRequestMessage(HANDLE pipe, std::string &message);

class RequestPipeServer {
 public:
  // Hands one message to the main thread and returns once it is served.
  using HandOver = std::function<void(std::string &message)>;
  // What the worker does after the disconnect of a request that asked the
  // agent to close.
  using CloseAgent = std::function<void()>;

  RequestPipeServer(HandOver handOver, CloseAgent closeAgent);
  RequestPipeServer(const RequestPipeServer &) = delete;
  RequestPipeServer &operator=(const RequestPipeServer &) = delete;

  // Creates the pipe (its handle kept from programs that scripts start) and
  // starts the worker; false when the pipe cannot be made. The server runs
  // until the process ends.
  bool Open(int pipeNumber);
  // The pipe alone, for serving connections on the caller's thread.
  bool Create(int pipeNumber);
  bool IsServing() const { return m_serving.load(); }
  HANDLE Pipe() const { return m_pipe; }
  // Asked while a request is served: after its disconnect the worker stops
  // taking clients and closes the agent.
  void CloseAfterThisRequest() { m_closeAfterRequest = true; }

  // One client's turn: read, hand over, flush and disconnect. False when the
  // worker is to stop taking clients.
  bool ServeConnection();

 private:
  void Run();

  HandOver m_handOver;
  CloseAgent m_closeAgent;
  HANDLE m_pipe = nullptr;
  std::atomic<bool> m_serving{false};
  std::atomic<bool> m_closeAfterRequest{false};
};

// The hand-over through the main frame: waits until the frame exists, then
// posts the pipe-request message with the calling thread's semaphore (kept
// for all its requests) and the message, and waits for the frame's handler
// to release the semaphore.
void HandRequestToMainFrame(std::string &message);
