// The request pipe's worker against a client of the platform's pipes: what
// reaches the main thread's hand-over, what never does, the order of the
// disconnect and the agent's close, and the hand-over's wait for the frame.
#include "server/request_pipe.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "foundation/frame_window_handles.h"
#include "platform/win32/kernel/file_io.h"
#include "platform/win32/kernel/handle_table.h"
#include "platform/win32/kernel/kernel_test_support.h"
#include "platform/win32/kernel/last_error.h"
#include "platform/win32/kernel/named_pipe.h"
#include "platform/win32/kernel/semaphore.h"
#include "platform/win32/user/message_queue.h"
#include "platform/win32/user/messages.h"
#include "platform/win32/user/testing/test_window_class.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_procedure.h"

namespace {

using namespace std::string_literals;

std::string LengthWord(uint32_t length) {
  std::string word;
  for (int shift = 0; shift < 32; shift += 8) word.push_back(static_cast<char>(length >> shift));
  return word;
}

class RequestPipeTest : public ::testing::Test, public RunDirFixture {
 protected:
  // Serves one connection while a client writes the pieces and closes; the
  // messages the hand-over got.
  std::vector<std::string> ServeClient(const std::vector<std::string> &pieces, bool *more = nullptr) {
    std::vector<std::string> handed;
    RequestPipeServer server([&](std::string &message) { handed.push_back(message); }, nullptr);
    EXPECT_TRUE(server.Create(7));
    std::thread client([&] {
      HANDLE pipe = CreateFileA(RequestPipeName(7).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                0, nullptr);
      ASSERT_NE(pipe, INVALID_HANDLE_VALUE) << GetLastError();
      for (const std::string &piece : pieces) {
        DWORD put = 0;
        WriteFile(pipe, piece.data(), static_cast<DWORD>(piece.size()), &put, nullptr);
      }
      CloseHandle(pipe);
    });
    const bool goesOn = server.ServeConnection();
    if (more) *more = goesOn;
    client.join();
    CloseHandle(server.Pipe());
    return handed;
  }
};

TEST(RequestPipeName, NamesThePipeNumberUnlessItIsZero) {
  EXPECT_EQ(RequestPipeName(0), "\\\\.\\pipe\\VELMO");
  EXPECT_EQ(RequestPipeName(3), "\\\\.\\pipe\\VELMO3");
  EXPECT_EQ(RequestPipeName(42), "\\\\.\\pipe\\VELMO42");
}

TEST_F(RequestPipeTest, OnlyAWholeMessageOfAnAcceptedLengthIsHandedOver) {
  const std::string message = "\x08\0\0\0orders.jfm\0"s;
  struct Case {
    const char *what;
    std::vector<std::string> pieces;
    std::vector<std::string> handed;
  } cases[] = {
      {"in one write", {LengthWord(message.size()) + message}, {message}},
      {"in pieces, the length word split too",
       {LengthWord(message.size()).substr(0, 2), LengthWord(message.size()).substr(2), message.substr(0, 5),
        message.substr(5)},
       {message}},
      {"an empty message", {LengthWord(0)}, {""}},
      {"no request", {LengthWord(0xFFFFFFFF) + message}, {}},
      {"a length beyond the limit", {LengthWord(kRequestMessageLimit + 1) + message}, {}},
      {"a client that leaves midway", {LengthWord(100) + message}, {}},
      {"a client that leaves within the length word", {"\x10\0"s}, {}},
      {"a client that sends nothing", {}, {}},
  };
  for (const Case &c : cases) {
    bool more = false;
    EXPECT_EQ(ServeClient(c.pieces, &more), c.handed) << c.what;
    EXPECT_TRUE(more) << c.what << ": the worker takes the next client";
  }
}

// The close request is answered by the disconnect first, then the agent
// closes: the client never waits on a program that is going away.
TEST_F(RequestPipeTest, AClosingRequestEndsTheWorkerAfterItsDisconnect) {
  HANDLE client = INVALID_HANDLE_VALUE;
  DWORD clientSaw = 0;
  bool closed = false;
  RequestPipeServer *self = nullptr;
  RequestPipeServer server([&](std::string &) { self->CloseAfterThisRequest(); },
                           [&] {
                             char byte;
                             DWORD got = 0;
                             EXPECT_FALSE(ReadFile(client, &byte, 1, &got, nullptr));
                             clientSaw = GetLastError();
                             closed = true;
                           });
  self = &server;
  ASSERT_TRUE(server.Create(9));
  std::thread connect([&] {
    client = CreateFileA(RequestPipeName(9).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0,
                         nullptr);
    ASSERT_NE(client, INVALID_HANDLE_VALUE) << GetLastError();
    const std::string request = LengthWord(4) + "\x20\0\0\0"s;
    DWORD put = 0;
    WriteFile(client, request.data(), static_cast<DWORD>(request.size()), &put, nullptr);
  });
  connect.join();
  EXPECT_FALSE(server.ServeConnection());
  EXPECT_TRUE(closed);
  EXPECT_EQ(clientSaw, static_cast<DWORD>(ERROR_BROKEN_PIPE));
  EXPECT_FALSE(server.IsServing());
  CloseHandle(client);
  CloseHandle(server.Pipe());
}

TEST_F(RequestPipeTest, APipeThatAnotherServerHoldsCannotBeOpened) {
  HANDLE other = CreateNamedPipeA(RequestPipeName(5).c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE, 1, 0, 0, 0, nullptr);
  ASSERT_NE(other, INVALID_HANDLE_VALUE);
  RequestPipeServer server([](std::string &) {}, nullptr);
  EXPECT_FALSE(server.Create(5));
  CloseHandle(other);
}

// The frame's handler of a handed-over request: marks the message served,
// then lets the waiting worker go.
LRESULT CALLBACK ServingFrameProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != 4033) return DefWindowProcA(hwnd, message, wParam, lParam);
  *reinterpret_cast<std::string *>(lParam) += " served";
  ReleaseSemaphore(reinterpret_cast<HANDLE>(wParam), 1, nullptr);
  return 0;
}

// Workers keep one semaphore for all their hand-overs: each one must still
// return only once the main thread has served its own request, never on a
// release meant for an earlier one.
TEST(HandRequestToMainFrame, EveryHandOverReturnsOnlyOnceItsOwnRequestIsServed) {
  TestWindowClass frames("ServingFrame", ServingFrameProcedure);
  HWND frame = CreateWindowA(frames.name(), "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(frame, nullptr);
  SetFrameWindow(frame);
  constexpr int kWorkers = 2, kRequests = 200;
  std::vector<std::vector<std::string>> seen(kWorkers);
  std::atomic<int> left{kWorkers * kRequests};
  std::vector<std::thread> workers;
  for (int w = 0; w < kWorkers; ++w)
    workers.emplace_back([&, w] {
      for (int n = 0; n < kRequests; ++n) {
        std::string message = std::to_string(w) + "." + std::to_string(n);
        HandRequestToMainFrame(message);
        seen[w].push_back(message);
        --left;
        PostMessageA(frame, WM_NULL, 0, 0);  // wakes the loop below for the count
      }
    });
  MSG msg;
  while (left > 0 && GetMessageA(&msg, nullptr, 0, 0) > 0) DispatchMessageA(&msg);
  for (std::thread &worker : workers) worker.join();
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
  for (int w = 0; w < kWorkers; ++w) {
    ASSERT_EQ(seen[w].size(), static_cast<size_t>(kRequests));
    for (int n = 0; n < kRequests; ++n)
      EXPECT_EQ(seen[w][n], std::to_string(w) + "." + std::to_string(n) + " served") << "worker " << w;
  }
  SetFrameWindow(nullptr);
  DestroyWindow(frame);
}

}  // namespace
