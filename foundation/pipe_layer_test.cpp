/*
 * Checks the file-call layer end to end, over kernel pipes and over the shared-memory emulation.
 * The parameterized tests run one server here against a separate client process: the server
 * creates an instance, connects, reads a length-prefixed request, answers, flushes and
 * disconnects, and the client's exit code reports what the other side saw. The remaining tests
 * stay in one process and check the routing by Windows family, name prefix and character width,
 * and the file class after its calls are redirected. The family is chosen through an environment
 * variable, which has to be set before the first pipe call.
 */
#include "foundation/pipe_layer.h"

#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/pipe_emulation.h"
#include "platform/mfc/file.h"
#include "platform/mfc/file_call_table.h"
#include "platform/win32/kernel/kernel_test_support.h"
#include "platform/win32/kernel/last_error.h"
#include "platform/win32/kernel/named_pipe.h"

namespace {

constexpr const char *kPipeLayerPipe = "\\\\.\\pipe\\VELMO";

// One transport: the Windows family that chooses it, and the error the
// client's writes get after the server disconnected.
struct Transport {
  const char *name;
  // Null stands for the transport of kernel pipes; the tests expect emulated handles exactly when
  // this is not null.
  const char *family;
  DWORD laterWriteError;
};

class PipeLayerTransportTest : public ::testing::TestWithParam<Transport>, public RunDirFixture {
 protected:
  // Set in the constructor so that both the server calls and the client started later see the same
  // family; with different families the two sides would use different transports and never meet.
  PipeLayerTransportTest() : family_("VELMORA_WINDOWS_FAMILY", GetParam().family) {}

  static HANDLE Serve() {
    return PipeLayerCreateNamedPipeA(kPipeLayerPipe, PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT,
                                     PIPE_UNLIMITED_INSTANCES, 0, 0, 0, nullptr);
  }
  static void Connect(HANDLE server) {
    BOOL connected = PipeLayerConnectNamedPipe(server, nullptr);
    // The client process is started before this call and may open the pipe first. ConnectNamedPipe
    // then returns FALSE with ERROR_PIPE_CONNECTED, although the connection is good.
    ASSERT_TRUE(connected || GetLastError() == ERROR_PIPE_CONNECTED) << GetLastError();
  }
  // Makes a single read call and cuts the vector to the bytes received, so a short read shows up
  // as a smaller size that the callers check.
  static std::vector<unsigned char> Read(HANDLE pipe, DWORD size) {
    std::vector<unsigned char> bytes(size);
    DWORD read = 0;
    EXPECT_TRUE(PipeLayerReadFile(pipe, bytes.data(), size, &read, nullptr)) << GetLastError();
    bytes.resize(read);
    return bytes;
  }
  static DWORD ReadLength(HANDLE pipe) {
    std::vector<unsigned char> b = Read(pipe, 4);
    // Joins the bytes lowest first: 40000 arrives as 40 9C 00 00 in hex, and 0x40 | 0x9C << 8
    // gives 40000 again. The top byte is widened before its shift because 0xFF << 24 does not fit
    // an int, and the streaming client's length needs it. A short read gives 0.
    return b.size() == 4 ? b[0] | b[1] << 8 | b[2] << 16 | static_cast<DWORD>(b[3]) << 24 : 0;
  }

  // Serves one request of the client process: checks it, answers and
  // disconnects.
  void ServeRequest(HANDLE server, DWORD requestSize, DWORD replySize) {
    PROCESS_INFORMATION client =
        StartHelper({"pipe_test_client", "request", kPipeLayerPipe, std::to_string(requestSize),
                     std::to_string(GetParam().laterWriteError)});
    Connect(server);
    ASSERT_EQ(ReadLength(server), requestSize);
    std::vector<unsigned char> request = Read(server, requestSize);
    ASSERT_EQ(request.size(), requestSize);
    // The client fills its request with the same formula, cut to a byte: byte 37 is 259 - 256 = 3.
    // A lost or shifted piece therefore shows at its first wrong index.
    for (DWORD i = 0; i < requestSize; ++i) ASSERT_EQ(request[i], static_cast<unsigned char>(i * 7)) << i;
    std::vector<unsigned char> reply(4 + replySize);
    // Writes the length lowest byte first, as the client decodes it: 100000 becomes A0 86 01 00 in
    // hex.
    for (int i = 0; i < 4; ++i) reply[i] = static_cast<unsigned char>(replySize >> (8 * i));
    for (DWORD i = 0; i < replySize; ++i) reply[4 + i] = static_cast<unsigned char>(i * 13);
    DWORD written = 0;
    EXPECT_TRUE(PipeLayerWriteFile(server, reply.data(), static_cast<DWORD>(reply.size()), &written, nullptr));
    EXPECT_EQ(written, reply.size());
    // The flush has to come before the disconnect: disconnecting a pipe discards what the client
    // has not read yet, and the client would miss the end of its reply.
    EXPECT_TRUE(PipeLayerFlushFileBuffers(server));
    EXPECT_TRUE(PipeLayerDisconnectNamedPipe(server));
    // 0: the client read the whole reply, saw the pipe end, and its next
    // write failed with the transport's error.
    EXPECT_EQ(EndHelper(client), 0u);
  }

 private:
  ScopedEnv family_;
};

TEST_P(PipeLayerTransportTest, CarriesARequestAndItsReplyBetweenTwoProcesses) {
  HANDLE server = Serve();
  ASSERT_NE(server, INVALID_HANDLE_VALUE) << GetLastError();
  EXPECT_EQ(PipeEmulation::IsEmulatedHandle(server), GetParam().family != nullptr);
  // Both sizes exceed one 16384-byte buffer of the emulation, so the data must be split and joined
  // again.
  ServeRequest(server, 40000, 100000);
  // A reply size of 0 leaves just the 4-byte length to send, and the client must accept an empty
  // body.
  ServeRequest(server, 3, 0);  // the same instance serves the next client
  EXPECT_TRUE(PipeLayerCloseHandle(server));
}

TEST_P(PipeLayerTransportTest, AClientKilledMidWriteLeavesTheServerAbleToServeTheNext) {
  HANDLE server = Serve();
  ASSERT_NE(server, INVALID_HANDLE_VALUE) << GetLastError();
  PROCESS_INFORMATION streamer = StartHelper({"pipe_test_client", "stream", kPipeLayerPipe});
  Connect(server);
  // The announced length is far more than is ever read, so the client is still in the middle of
  // its request when it is killed.
  EXPECT_EQ(ReadLength(server), 0xFFFFFFF0u);
  EXPECT_EQ(Read(server, 16384).size(), 16384u);  // it is writing on and on
  EndHelper(streamer, true);
  if (!PipeEmulation::IsEmulatedHandle(server)) {
    // A socket shows the end at once; the emulation knows nothing of the
    // process and would wait out its minute.
    DWORD read = 0;
    std::vector<char> rest(1 << 16);
    // Bytes written before the kill can still be waiting, so reads succeed until those are used
    // up; only then does the broken pipe show.
    while (PipeLayerReadFile(server, rest.data(), static_cast<DWORD>(rest.size()), &read, nullptr)) {
    }
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BROKEN_PIPE));
  }
  // Drops what the dead client left behind. Otherwise the next ReadLength could take leftover 's'
  // bytes for a length and the check for 40000 would fail.
  EXPECT_TRUE(PipeLayerDisconnectNamedPipe(server));
  ServeRequest(server, 40000, 5000);
  EXPECT_TRUE(PipeLayerCloseHandle(server));
}

INSTANTIATE_TEST_SUITE_P(Transports, PipeLayerTransportTest,
                         ::testing::Values(Transport{"Sockets", nullptr, ERROR_NO_DATA},
                                           Transport{"Emulation", "95", ERROR_WRITE_FAULT}),
                         [](const ::testing::TestParamInfo<Transport> &info) { return info.param.name; });

class PipeLayerTest : public ::testing::Test, public RunDirFixture {};

TEST_F(PipeLayerTest, OnWindowsNTEveryCallGoesToTheKernel) {
  ScopedEnv family("VELMORA_WINDOWS_FAMILY", "NT");
  HANDLE server = PipeLayerCreateNamedPipeA(kPipeLayerPipe, PIPE_ACCESS_DUPLEX, 0, 1, 0, 0, 0, nullptr);
  ASSERT_NE(server, INVALID_HANDLE_VALUE);
  EXPECT_FALSE(PipeEmulation::IsEmulatedHandle(server));
  // The single instance has no client yet, so the wait succeeds at once even with a time-out of 0.
  EXPECT_TRUE(PipeLayerWaitNamedPipeA(kPipeLayerPipe, 0));
  EXPECT_TRUE(PipeLayerCloseHandle(server));
  // A handle in the emulation's range is just an unknown handle.
  EXPECT_FALSE(PipeLayerCloseHandle(reinterpret_cast<HANDLE>(0x78000000)));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_EQ(ProcessPipeEmulation().section(), nullptr);  // never opened
}

TEST_F(PipeLayerTest, OnWindows95OnlyTheExactPrefixIsEmulated) {
  ScopedEnv family("VELMORA_WINDOWS_FAMILY", "95");
  HANDLE emulated = PipeLayerCreateNamedPipeA("\\\\.\\pipe\\Velmo", PIPE_ACCESS_DUPLEX, 0, 1, 0, 0, 0, nullptr);
  EXPECT_TRUE(PipeEmulation::IsEmulatedHandle(emulated));
  // Kernel pipe names ignore case, yet a second pipe with an instance limit of 1 can be created,
  // because the emulated one does not exist in the kernel.
  HANDLE real = PipeLayerCreateNamedPipeA("\\\\.\\PIPE\\Velmo", PIPE_ACCESS_DUPLEX, 0, 1, 0, 0, 0, nullptr);
  ASSERT_NE(real, INVALID_HANDLE_VALUE);
  EXPECT_FALSE(PipeEmulation::IsEmulatedHandle(real));
  DWORD mode = PIPE_READMODE_MESSAGE;  // nothing to set on an emulated pipe
  EXPECT_TRUE(PipeLayerSetNamedPipeHandleState(emulated, &mode, nullptr, nullptr));
  // Fails although an instance of that name exists: the wait is refused for emulated names
  // whatever their state.
  EXPECT_FALSE(PipeLayerWaitNamedPipeA("\\\\.\\pipe\\Velmo", 0));
  const WCHAR wide[] = {'\\', '\\', '.', '\\', 'p', 'i', 'p', 'e', '\\', 'V', 0};
  EXPECT_EQ(PipeLayerCreateFileW(wide, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
  EXPECT_EQ(PipeLayerCreateNamedPipeW(wide, PIPE_ACCESS_DUPLEX, 0, 1, 0, 0, 0, nullptr), INVALID_HANDLE_VALUE);
  EXPECT_FALSE(PipeLayerWaitNamedPipeW(wide, 0));
  EXPECT_TRUE(PipeLayerCloseHandle(emulated));
  EXPECT_TRUE(PipeLayerCloseHandle(real));
  // Files pass through untouched.
  std::string file = WindowsName(runDir() / "plain.txt");
  HANDLE handle = PipeLayerCreateFileA(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  ASSERT_NE(handle, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  EXPECT_TRUE(PipeLayerWriteFile(handle, "abc", 3, &written, nullptr));
  EXPECT_TRUE(PipeLayerFlushFileBuffers(handle));
  EXPECT_TRUE(PipeLayerCloseHandle(handle));
  EXPECT_EQ(TempDir::read(runDir() / "plain.txt"), "abc");
}

TEST_F(PipeLayerTest, WideNamesReachTheKernelInTheCodePage) {
  const WCHAR name[] = {'\\', '\\', '.', '\\', 'p', 'i', 'p', 'e', '\\', 0xE9, 0};  // é
  HANDLE server = PipeLayerCreateNamedPipeW(name, PIPE_ACCESS_DUPLEX, 0, 1, 0, 0, 0, nullptr);
  ASSERT_NE(server, INVALID_HANDLE_VALUE);
  EXPECT_TRUE(PipeLayerWaitNamedPipeA("\\\\.\\pipe\\\xC9", 0));  // É, as pipe names ignore case
  HANDLE client = PipeLayerCreateFileW(name, GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_NE(client, INVALID_HANDLE_VALUE);
  PipeLayerCloseHandle(client);
  PipeLayerCloseHandle(server);
  const WCHAR foreign[] = {'\\', '\\', '.', '\\', 'p', 'i', 'p', 'e', '\\', 0x4E00, 0};  // not in the code page
  // A character without a counterpart makes the creation fail; it is not replaced by a similar
  // one, which could name a different pipe.
  EXPECT_EQ(PipeLayerCreateNamedPipeW(foreign, PIPE_ACCESS_DUPLEX, 0, 1, 0, 0, 0, nullptr), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_NAME));
}

TEST_F(PipeLayerTest, OnceResolvedTheFileClassGoesThroughTheLayer) {
  ScopedEnv family("VELMORA_WINDOWS_FAMILY", "95");
  ResolvePipeLayerEntryPoints();
  EXPECT_EQ(CurrentFileCalls().pfnCreateFile, &PipeLayerCreateFileA);
  HANDLE server = PipeLayerCreateNamedPipeA(kPipeLayerPipe, PIPE_ACCESS_DUPLEX, 0, 1, 0, 0, 0, nullptr);
  // An emulated client waits inside its open until the server connects, so the two calls need
  // separate threads; on one thread, whichever came first would hold up the other.
  std::thread connector([&] { EXPECT_TRUE(PipeLayerConnectNamedPipe(server, nullptr)); });
  {
    CFile client(kPipeLayerPipe, CFile::modeReadWrite);  // an emulated client
    connector.join();
    EXPECT_TRUE(PipeEmulation::IsEmulatedHandle(client.m_hFile));
    client.Write("through", 7);
    char got[8] = {};
    DWORD read = 0;
    // Reads 7 bytes into 8 zeroed ones, which leaves the terminator that the string comparison
    // needs.
    EXPECT_TRUE(PipeLayerReadFile(server, got, 7, &read, nullptr));
    EXPECT_STREQ(got, "through");
    client.Close();
  }
  EXPECT_TRUE(PipeLayerCloseHandle(server));
  // The table is shared by the whole process, so the kernel's calls are put back for tests that
  // run later.
  InstallFileCallTable(KernelFileCalls());
}

}  // namespace
