// The request pipe's worker: connect, read one request, have the main
// thread serve it, flush, disconnect, and again. A request is read whole
// before the main thread sees it, and a length the front never sends
// reaches nobody.
#include "server/request_pipe.h"

#include <pthread.h>
#include <signal.h>

#include <thread>
#include <utility>

#include "foundation/frame_window_handles.h"
#include "foundation/pipe_layer.h"
#include "platform/win32/kernel/file_io.h"
#include "platform/win32/kernel/handle_table.h"
#include "platform/win32/kernel/last_error.h"
#include "platform/win32/kernel/named_pipe.h"
#include "platform/win32/kernel/semaphore.h"
#include "platform/win32/kernel/thread.h"
#include "platform/win32/kernel/wait.h"
#include "platform/win32/user/message_queue.h"

namespace {

constexpr UINT kPipeRequestMessage = 4033;
constexpr DWORD kMainWindowPoll = 100;

// Reads until `count` bytes came; false when the client goes or a read fails.
bool ReadWholePipeBytes(HANDLE pipe, void *bytes, size_t count) {
  auto *at = static_cast<char *>(bytes);
  while (count > 0) {
    DWORD got = 0;
    const DWORD ask = count > 0x10000000 ? 0x10000000 : static_cast<DWORD>(count);
    if (!PipeLayerReadFile(pipe, at, ask, &got, nullptr) || got == 0) return false;
    at += got;
    count -= got;
  }
  return true;
}

}  // namespace

std::string RequestPipeName(int pipeNumber) {
  std::string name = "\\\\.\\pipe\\VELMO";
  if (pipeNumber != 0) name += std::to_string(pipeNumber);
  return name;
}

bool ReadRequestMessage(HANDLE pipe, std::string &message) {
  unsigned char word[4];
  if (!ReadWholePipeBytes(pipe, word, sizeof word)) return false;
  const uint32_t length = word[0] | word[1] << 8 | word[2] << 16 | static_cast<uint32_t>(word[3]) << 24;
  if (length == kNoRequestLength || length > kRequestMessageLimit) return false;
  message.assign(length, '\0');
  return ReadWholePipeBytes(pipe, message.data(), length);
}

RequestPipeServer::RequestPipeServer(HandOver handOver, CloseAgent closeAgent)
    : m_handOver(std::move(handOver)), m_closeAgent(std::move(closeAgent)) {}

bool RequestPipeServer::Open(int pipeNumber) {
  if (!Create(pipeNumber)) return false;
  // The worker starts with every signal blocked: it may start before the
  // agent blocks the signals it takes on a thread of its own, and a signal
  // delivered to the worker would end the agent without its orderly close.
  sigset_t all, kept;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, &kept);
  std::thread([this] { Run(); }).detach();
  pthread_sigmask(SIG_SETMASK, &kept, nullptr);
  return true;
}

bool RequestPipeServer::Create(int pipeNumber) {
  // Programs that scripts start must never hold the agent's pipe.
  SECURITY_ATTRIBUTES attributes{sizeof attributes, nullptr, FALSE};
  const HANDLE pipe = PipeLayerCreateNamedPipeA(RequestPipeName(pipeNumber).c_str(), PIPE_ACCESS_DUPLEX,
                                                PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT,
                                                PIPE_UNLIMITED_INSTANCES, 0, 0, 0, &attributes);
  if (pipe == INVALID_HANDLE_VALUE || pipe == nullptr) return false;
  m_pipe = pipe;
  return true;
}

bool RequestPipeServer::ServeConnection() {
  if (!PipeLayerConnectNamedPipe(m_pipe, nullptr) && GetLastError() != ERROR_PIPE_CONNECTED) return false;
  m_serving = true;
  std::string message;
  if (ReadRequestMessage(m_pipe, message)) m_handOver(message);
  PipeLayerFlushFileBuffers(m_pipe);
  PipeLayerDisconnectNamedPipe(m_pipe);
  m_serving = false;
  if (!m_closeAfterRequest) return true;
  if (m_closeAgent) m_closeAgent();
  return false;
}

void RequestPipeServer::Run() {
  while (ServeConnection()) {
  }
  m_serving = false;
}

// The semaphore a thread waits on while the main thread serves its request.
// Making one costs a shared memory section and a process-shared mutex, so
// each thread keeps its own for all its requests.
HANDLE HandOverSemaphore() {
  struct Kept {
    HANDLE handle = nullptr;
    ~Kept() {
      if (handle) CloseHandle(handle);
    }
  };
  thread_local Kept kept;
  if (!kept.handle) kept.handle = CreateSemaphoreA(nullptr, 0, 1, nullptr);
  return kept.handle;
}

void HandRequestToMainFrame(std::string &message) {
  while (!GetFrameWindow()) Sleep(kMainWindowPoll);
  const HANDLE served = HandOverSemaphore();
  if (!served) return;
  // The frame's handler releases it once for each posted request, so its
  // count is back at 0 whenever this returns.
  if (PostMessageA(GetFrameWindow(), kPipeRequestMessage, reinterpret_cast<WPARAM>(served),
                   reinterpret_cast<LPARAM>(&message)))
    WaitForSingleObject(served, INFINITE);
}
