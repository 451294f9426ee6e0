/*
 * Drives the server end and the client end of a pipe through the public calls and compares the
 * bytes, the results and the last error at each stage of a connection. Where one thread holds both
 * ends, it opens the client first: the client waits in the queue, so the ConnectNamedPipe that
 * follows returns at once instead of blocking the test. A second thread comes in where one end
 * must block while the other acts, and a helper process where the name must belong to somebody
 * else. The fixture's static helpers wrap the calls, and the two Failed helpers hand back the last
 * error for the test to compare.
 */
#include "platform/win32/kernel/named_pipe.h"

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "platform/win32/kernel/file_io.h"
#include "platform/win32/kernel/handle_table.h"
#include "platform/win32/kernel/kernel_test_support.h"
#include "platform/win32/kernel/last_error.h"
#include "platform/win32/kernel/semaphore.h"
#include "platform/win32/kernel/wait.h"

namespace {

constexpr const char *kPipe = "\\\\.\\pipe\\VELMO";

// The helpers check with EXPECT and not ASSERT because they return values, and an ASSERT can only
// be used in a function that returns void.
class NamedPipeTest : public ::testing::Test, public RunDirFixture {
 protected:
  static HANDLE Serve(const char *name = kPipe, DWORD instances = 1) {
    return CreateNamedPipeA(name, PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT, instances, 0, 0,
                            0, nullptr);
  }
  static HANDLE Open(const char *name = kPipe, DWORD access = GENERIC_READ | GENERIC_WRITE) {
    return CreateFileA(name, access, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  }
  // Because ReadFile waits for the full count, count must not exceed what the other end sends,
  // unless that end then leaves; otherwise the test hangs here. A short read shows as a shorter
  // string.
  static std::string Read(HANDLE pipe, DWORD count) {
    std::string bytes(count, '\0');
    DWORD got = 0;
    EXPECT_TRUE(ReadFile(pipe, bytes.data(), count, &got, nullptr)) << GetLastError();
    bytes.resize(got);
    return bytes;
  }
  static bool Write(HANDLE pipe, const std::string &bytes) {
    DWORD put = 0;
    return WriteFile(pipe, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr) && put == bytes.size();
  }
  // got starts at 1 so that the check for 0 proves the failing read cleared it. The last error is
  // fetched after the checks, so nothing that sets it may be put in between.
  static DWORD FailedRead(HANDLE pipe) {
    char byte;
    DWORD got = 1;
    EXPECT_FALSE(ReadFile(pipe, &byte, 1, &got, nullptr));
    EXPECT_EQ(got, 0u);
    return GetLastError();
  }
  static DWORD FailedWrite(HANDLE pipe) {
    DWORD put = 1;
    EXPECT_FALSE(WriteFile(pipe, "x", 1, &put, nullptr));
    return GetLastError();
  }
};

TEST_F(NamedPipeTest, CarriesARequestAndAReplyThatOutlivesTheDisconnect) {
  HANDLE server = Serve();
  ASSERT_NE(server, INVALID_HANDLE_VALUE) << GetLastError();
  EXPECT_EQ(GetFileType(server), static_cast<DWORD>(FILE_TYPE_PIPE));
  // An instance that has not had a client yet reports ERROR_PIPE_LISTENING; after the disconnect
  // further down the same read reports ERROR_PIPE_NOT_CONNECTED, so the two states stay distinct.
  EXPECT_EQ(FailedRead(server), static_cast<DWORD>(ERROR_PIPE_LISTENING));
  std::string request(40000, '\0');
  // The bytes run 0, 7, 14 and so on modulo 256, so index 37 gives 259 - 256 = 3. As 7 and 256
  // share no factor, each run of 256 bytes holds every value once, zero included, and a byte lost,
  // doubled or moved by one shows up in the comparison.
  for (size_t i = 0; i < request.size(); ++i) request[i] = static_cast<char>(i * 7);
  std::string reply(100000, 'r');

  // The client needs its own thread: it blocks until the reply comes, while the server blocks
  // first for the request and then in the flush.
  std::thread client([&] {
    HANDLE pipe = Open("\\\\.\\PIPE\\velmo");  // names do not care for case
    ASSERT_NE(pipe, INVALID_HANDLE_VALUE) << GetLastError();
    EXPECT_TRUE(Write(pipe, request));
    EXPECT_EQ(Read(pipe, 100000), reply);  // one read takes it whole
    // This read finds no bytes left and waits until the server disconnects. The write after it
    // relies on that order, since before the disconnect it could still succeed.
    EXPECT_EQ(FailedRead(pipe), static_cast<DWORD>(ERROR_BROKEN_PIPE));
    EXPECT_EQ(FailedWrite(pipe), static_cast<DWORD>(ERROR_NO_DATA));
    EXPECT_TRUE(CloseHandle(pipe));
  });
  BOOL connected = ConnectNamedPipe(server, nullptr);
  // The client thread may arrive before or after the call, so both of its good outcomes are
  // accepted.
  EXPECT_TRUE(connected || GetLastError() == ERROR_PIPE_CONNECTED);
  EXPECT_EQ(Read(server, 40000), request);
  EXPECT_TRUE(Write(server, reply));
  EXPECT_TRUE(FlushFileBuffers(server));  // returns once the client has read it all
  EXPECT_TRUE(DisconnectNamedPipe(server));
  EXPECT_EQ(FailedRead(server), static_cast<DWORD>(ERROR_PIPE_NOT_CONNECTED));
  // The join comes before the server handle is closed, so it is the disconnect, not the close,
  // that the client's last read and write have seen.
  client.join();
  EXPECT_TRUE(CloseHandle(server));
}

// A flush waits for the reader, however long it takes, and ends when the
// reader has taken the last byte or has gone without reading.
TEST_F(NamedPipeTest, AFlushReturnsOnceTheClientHasReadEverythingOrLeft) {
  // The first pass has a client that reads everything, the second one that leaves with all 50000
  // bytes unread; the flush must end in both.
  for (bool reads : {true, false}) {
    HANDLE server = Serve();
    ASSERT_NE(server, INVALID_HANDLE_VALUE) << GetLastError();
    HANDLE client = Open();
    ASSERT_NE(client, INVALID_HANDLE_VALUE) << GetLastError();
    BOOL connected = ConnectNamedPipe(server, nullptr);
    EXPECT_TRUE(connected || GetLastError() == ERROR_PIPE_CONNECTED);
    std::string reply(50000, 'f');
    // Nothing reads yet, so this write has to complete without a reader. A much larger reply could
    // leave it waiting before the reader thread exists.
    EXPECT_TRUE(Write(server, reply));
    std::atomic<bool> taken{false};
    std::thread reader([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      if (reads) {
        // Leaves exactly 1 of the 50000 bytes unread, so the flush still has something to wait for
        // when taken is set.
        EXPECT_EQ(Read(client, 49999), std::string(49999, 'f'));
      }
      // The last byte goes, or the client leaves, only after this.
      taken = true;
      if (reads) {
        EXPECT_EQ(Read(client, 1), "f");
      } else {
        CloseHandle(client);
      }
    });
    EXPECT_TRUE(FlushFileBuffers(server)) << (reads ? "read" : "left");
    // A flush that did not wait would return during the reader's 100 ms sleep and find taken still
    // false.
    EXPECT_TRUE(taken) << (reads ? "read" : "left");
    reader.join();
    // In the other pass the reader thread has already closed the client, and a handle must not be
    // closed twice.
    if (reads) CloseHandle(client);
    CloseHandle(server);
  }
}

TEST_F(NamedPipeTest, ServesOneClientAfterAnother) {
  HANDLE server = Serve();
  ASSERT_NE(server, INVALID_HANDLE_VALUE);
  for (char id : std::string("abc")) {
    HANDLE client = Open();  // waits in the queue until the server connects
    ASSERT_NE(client, INVALID_HANDLE_VALUE);
    // The byte is written before the server has taken the client, so it must be kept for the read
    // that follows the connect.
    EXPECT_TRUE(Write(client, std::string(1, id)));
    // The client was there first: Windows reports ERROR_PIPE_CONNECTED.
    EXPECT_FALSE(ConnectNamedPipe(server, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PIPE_CONNECTED));
    EXPECT_FALSE(ConnectNamedPipe(server, nullptr));  // already connected
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PIPE_CONNECTED));
    EXPECT_EQ(Read(server, 1), std::string(1, id));
    // Frees the single instance for the next pass. Without it the next ConnectNamedPipe would not
    // take the next client from the queue.
    EXPECT_TRUE(DisconnectNamedPipe(server));
    CloseHandle(client);
  }
  CloseHandle(server);
}

// A server that waits for its client is connected when one comes; a read
// blocked on the connection ends when the server disconnects, before the
// client leaves.
TEST_F(NamedPipeTest, AWaitingServerTakesItsClientAndADisconnectEndsABlockedRead) {
  HANDLE server = Serve();
  ASSERT_NE(server, INVALID_HANDLE_VALUE);
  HANDLE client = INVALID_HANDLE_VALUE;
  std::thread comes([&] {
    // Gives the main thread time to enter ConnectNamedPipe. A client that came earlier would make
    // the call return FALSE with ERROR_PIPE_CONNECTED, and the test expects TRUE.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    client = Open();
    EXPECT_TRUE(Write(client, "a"));
  });
  EXPECT_TRUE(ConnectNamedPipe(server, nullptr)) << GetLastError();
  // The thread assigns client, so the main thread may look at it only after the join.
  comes.join();
  ASSERT_NE(client, INVALID_HANDLE_VALUE);
  EXPECT_EQ(Read(server, 1), "a");

  std::atomic<bool> ended{false};
  std::thread reader([&] {
    // Not connected any more, if the read comes only after the disconnect.
    DWORD error = FailedRead(server);
    EXPECT_TRUE(error == ERROR_BROKEN_PIPE || error == ERROR_PIPE_NOT_CONNECTED) << error;
    ended = true;
  });
  // Gives the reader time to block in its read; as a sleep cannot guarantee that, the reader
  // accepts either error.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_TRUE(DisconnectNamedPipe(server));
  // Polls for up to 500 times 10 ms, about 5 seconds, instead of joining, so a read that never
  // ends becomes a failed check and not a hung test. Closing the client before the join then gives
  // a stuck reader its end of stream.
  for (int i = 0; i < 500 && !ended; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_TRUE(ended) << "the read waited for the client";
  CloseHandle(client);
  reader.join();
  CloseHandle(server);
}

TEST_F(NamedPipeTest, TellsAClientThatLeftFromOneThatIsStillThere) {
  HANDLE server = Serve();
  HANDLE client = Open();
  // The result is ignored because the client is already queued, which makes the call return FALSE
  // although the connection is made.
  ConnectNamedPipe(server, nullptr);
  EXPECT_TRUE(Write(client, "abc"));
  DWORD read = 0, available = 0;
  char peeked[2] = {};
  // The buffer holds 2 of the 3 waiting bytes, so read must come back as 2 while available still
  // counts all 3.
  EXPECT_TRUE(PeekNamedPipe(server, peeked, 2, &read, &available, nullptr));
  EXPECT_EQ(std::string(peeked, read), "ab");
  EXPECT_EQ(available, 3u);
  EXPECT_EQ(Read(server, 3), "abc");  // peeking took nothing
  CloseHandle(client);
  // With no buffer the peek only asks about the state of the connection, and it fails once the
  // client is gone and its bytes are used up.
  EXPECT_FALSE(PeekNamedPipe(server, nullptr, 0, nullptr, &available, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BROKEN_PIPE));
  EXPECT_EQ(FailedRead(server), static_cast<DWORD>(ERROR_BROKEN_PIPE));
  EXPECT_EQ(FailedWrite(server), static_cast<DWORD>(ERROR_NO_DATA));
  // The instance still belongs to the client that left, so it cannot take another until it is
  // disconnected; ERROR_NO_DATA tells this from ERROR_PIPE_CONNECTED, where the client is still
  // there.
  EXPECT_FALSE(ConnectNamedPipe(server, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_DATA));
  CloseHandle(server);
}

TEST_F(NamedPipeTest, AClientFindsOnlyARunningServer) {
  EXPECT_EQ(Open(), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  // Even an endless time-out must return at once when nobody serves the name, or this line would
  // hang.
  EXPECT_FALSE(WaitNamedPipeA(kPipe, NMPWAIT_WAIT_FOREVER));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  HANDLE server = Serve();
  EXPECT_TRUE(WaitNamedPipeA(kPipe, NMPWAIT_USE_DEFAULT_WAIT));
  EXPECT_TRUE(CloseHandle(server));
  EXPECT_FALSE(WaitNamedPipeA(kPipe, NMPWAIT_USE_DEFAULT_WAIT));
  EXPECT_EQ(Open(), INVALID_HANDLE_VALUE);
}

TEST_F(NamedPipeTest, ANameBelongsToOneServerProcessUntilItEnds) {
  // The count starts at 0 and nothing in this process releases it, so the wait below holds the
  // test back until the helper signals through the name it was given.
  HANDLE ready = CreateSemaphoreA(nullptr, 0, 1, "PipeServerReady");
  PROCESS_INFORMATION peer = StartHelper({"kernel_test_peer", "serve-pipe", kPipe, "PipeServerReady"});
  ASSERT_EQ(WaitForSingleObject(ready, INFINITE), static_cast<DWORD>(WAIT_OBJECT_0));
  EXPECT_EQ(Serve(), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PIPE_BUSY));
  EXPECT_TRUE(WaitNamedPipeA(kPipe, 0));
  EndHelper(peer, true);  // leaves its socket file behind
  // The socket file alone must not pass for a server: opening and waiting both report
  // ERROR_FILE_NOT_FOUND, and a new server can take the name over the leftover file.
  EXPECT_EQ(Open(), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_FALSE(WaitNamedPipeA(kPipe, 0));
  HANDLE server = Serve();
  EXPECT_NE(server, INVALID_HANDLE_VALUE);
  CloseHandle(server);
  CloseHandle(ready);
}

TEST_F(NamedPipeTest, InstancesOfANameShareItsClientsUpToTheirCount) {
  HANDLE first = Serve(kPipe, 2);
  HANDLE second = Serve(kPipe, 2);
  ASSERT_NE(second, INVALID_HANDLE_VALUE);
  EXPECT_EQ(Serve(kPipe, 2), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PIPE_BUSY));
  // The declarators are evaluated from left to right, so a enters the queue before b. The checks
  // below depend on it: first takes a and second takes b.
  HANDLE a = Open(), b = Open();
  ConnectNamedPipe(first, nullptr);
  ConnectNamedPipe(second, nullptr);
  EXPECT_TRUE(Write(a, "a"));
  EXPECT_TRUE(Write(b, "b"));
  EXPECT_EQ(Read(first, 1), "a");
  EXPECT_EQ(Read(second, 1), "b");
  for (HANDLE h : {a, b, first, second}) CloseHandle(h);
}

TEST_F(NamedPipeTest, HandlesKeepTheirDirection) {
  HANDLE server = CreateNamedPipeA(kPipe, PIPE_ACCESS_INBOUND, PIPE_TYPE_BYTE, 1, 0, 0, 0, nullptr);
  // Asks for writing only, to match a server that only reads.
  HANDLE client = Open(kPipe, GENERIC_WRITE);
  ConnectNamedPipe(server, nullptr);
  EXPECT_EQ(FailedWrite(server), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  // The client lacks read access, so the call fails at once; a read that was let through would
  // wait for bytes that never come.
  EXPECT_EQ(FailedRead(client), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_TRUE(Write(client, "in"));
  EXPECT_EQ(Read(server, 2), "in");
  EXPECT_FALSE(DisconnectNamedPipe(client));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_FUNCTION));
  CloseHandle(client);
  CloseHandle(server);
}

TEST_F(NamedPipeTest, RefusesWhatItDoesNotOffer) {
  // Each row spoils one thing in an otherwise acceptable call. The instance counts 0 and 256 lie
  // just outside the valid range of 1 to 255.
  struct Case {
    const char *name;
    DWORD openMode, pipeMode, instances, error;
  } cases[] = {
      {kPipe, PIPE_ACCESS_DUPLEX, PIPE_TYPE_MESSAGE, 1, ERROR_NOT_SUPPORTED},
      {kPipe, PIPE_ACCESS_DUPLEX, PIPE_NOWAIT, 1, ERROR_NOT_SUPPORTED},
      {kPipe, PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED, 0, 1, ERROR_NOT_SUPPORTED},
      {kPipe, PIPE_ACCESS_DUPLEX, PIPE_READMODE_MESSAGE, 1, ERROR_INVALID_PARAMETER},
      {kPipe, 0, 0, 1, ERROR_INVALID_PARAMETER},
      {kPipe, PIPE_ACCESS_DUPLEX, 0, 0, ERROR_INVALID_PARAMETER},
      {kPipe, PIPE_ACCESS_DUPLEX, 0, 256, ERROR_INVALID_PARAMETER},
      {"C:\\not\\a\\pipe", PIPE_ACCESS_DUPLEX, 0, 1, ERROR_INVALID_NAME},
      {"\\\\.\\pipe\\", PIPE_ACCESS_DUPLEX, 0, 1, ERROR_INVALID_NAME},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(CreateNamedPipeA(c.name, c.openMode, c.pipeMode, c.instances, 0, 0, 0, nullptr), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), c.error) << c.name << " " << c.openMode << " " << c.pipeMode;
  }
  HANDLE server = Serve();
  DWORD mode = PIPE_READMODE_BYTE | PIPE_WAIT;
  EXPECT_TRUE(SetNamedPipeHandleState(server, &mode, nullptr, nullptr));
  mode = PIPE_READMODE_MESSAGE;
  EXPECT_FALSE(SetNamedPipeHandleState(server, &mode, nullptr, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  OVERLAPPED overlapped = {};
  // No client exists, so the overlapped record must be refused before any waiting starts, or the
  // test would hang.
  EXPECT_FALSE(ConnectNamedPipe(server, &overlapped));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));
  CloseHandle(server);
}

TEST_F(NamedPipeTest, KeepsItsSocketsInAPrivateRunDirectory) {
  HANDLE server = Serve();
  struct stat st;
  ASSERT_EQ(stat((runDir() / "VELMO").c_str(), &st), 0);
  EXPECT_TRUE(S_ISSOCK(st.st_mode));
  EXPECT_EQ(st.st_mode & 077, 0u);
  CloseHandle(server);
  EXPECT_NE(stat((runDir() / "VELMO").c_str(), &st), 0);  // gone with its server

  // A run directory that others may enter is not used.
  chmod(runDir().path().c_str(), 0755);
  // Mode 0755 lets group and others read and enter the directory. The client, too, reports
  // ERROR_ACCESS_DENIED and not ERROR_FILE_NOT_FOUND, so the directory is judged before the name
  // is looked up.
  EXPECT_EQ(Serve(), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_EQ(Open(), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  chmod(runDir().path().c_str(), 0700);
}

}  // namespace
