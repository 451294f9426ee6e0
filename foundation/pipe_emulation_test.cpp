/*
 * Plays server and client of the pipe emulation within one process and checks the shared section's
 * own fields as well as the results of the calls. One PipeEmulation object can serve both ends
 * because the side of a call comes from its handle. Tests that move data first link a server
 * instance with a client, then write and read through the fixture's wrappers and look at the block
 * chains, counters and atoms left in the section. A client open blocks until a server links it,
 * and a flush until the data are read, so those cases run one end on a second thread.
 */
#include "foundation/pipe_emulation.h"

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/win32/kernel/atom.h"
#include "platform/win32/kernel/kernel_test_support.h"
#include "platform/win32/kernel/last_error.h"
#include "platform/win32/kernel/mutex.h"
#include "platform/win32/kernel/wait.h"

namespace {

constexpr const char *kPipe = "\\\\.\\pipe\\VELMO";

class PipeEmulationTest : public ::testing::Test, public RunDirFixture {
 protected:
  // Waits give up after 3 steps (0.3 s) instead of a minute.
  PipeEmulationTest() : pipes(3) { EXPECT_TRUE(pipes.OpenSection()); }

  const PipeSection &s() const { return *pipes.section(); }
  // Both handle bases have their low 24 bits clear, so the mask leaves the slot: 0x77000003 gives
  // 3.
  static int Slot(HANDLE handle) { return static_cast<int>(reinterpret_cast<uintptr_t>(handle) & 0xFFFFFF); }

  // A server instance and a client that it has connected.
  void Link(HANDLE &server, HANDLE &client, const char *clientName = kPipe) {
    server = pipes.CreateInstance(kPipe);
    ASSERT_NE(server, INVALID_HANDLE_VALUE);
    // OpenClient returns only after a server has linked the client or its waits run out, so it
    // cannot share a thread with Connect. The thread writes `client`, which is therefore looked at
    // only after the join.
    std::thread opener([&] { client = pipes.OpenClient(clientName); });
    EXPECT_TRUE(pipes.Connect(server));
    opener.join();
    ASSERT_NE(client, INVALID_HANDLE_VALUE);
  }
  bool Write(HANDLE handle, const std::string &bytes) {
    DWORD written = 0;
    // A failing write can have stored part of its data, so the count is compared too.
    return pipes.Write(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written) && written == bytes.size();
  }
  std::string Read(HANDLE handle, DWORD count) {
    std::string bytes(count, '\0');
    DWORD read = 0;
    EXPECT_TRUE(pipes.Read(handle, bytes.data(), count, &read)) << GetLastError();
    // A read that the end mark stops succeeds with fewer bytes than asked for.
    bytes.resize(read);
    return bytes;
  }
  // The lengths of the blocks of a chain, from its head.
  std::vector<uint32_t> Chain(int32_t head) const {
    std::vector<uint32_t> lengths;
    for (; head >= 0; head = s().blocks[head].next) lengths.push_back(s().blocks[head].length);
    return lengths;
  }

  PipeEmulation pipes;
};

TEST_F(PipeEmulationTest, ANewSectionIsLaidOutAsTheFrontExpects) {
  EXPECT_EQ(s().magic, kPipeSectionMagic);
  EXPECT_EQ(s().buffersInUse, 0u);
  // Blocks are pushed at the head from 0 to 511, so 511 comes first, points to 510, and block 0,
  // pushed onto the empty list, ends it with -1.
  EXPECT_EQ(s().freeBlocks, 511);
  EXPECT_EQ(s().blocks[511].next, 510);
  EXPECT_EQ(s().blocks[0].next, -1);
  EXPECT_EQ(s().blocks[7].buffer, -1);
  // A free buffer keeps the index of the next free one in its own first four bytes.
  int32_t nextFree;
  memcpy(&nextFree, s().buffers[255], 4);
  EXPECT_EQ(s().freeBuffers, 255);
  EXPECT_EQ(nextFree, 254);
  memcpy(&nextFree, s().buffers[0], 4);
  EXPECT_EQ(nextFree, -1);
  const PipeConnectionSlot &c = s().connections[5];
  EXPECT_EQ(c.inUse, 0u);
  EXPECT_EQ(c.reserved, 1u);
  EXPECT_EQ(c.chainA, -1);
  EXPECT_EQ(c.chainB, -1);
  EXPECT_EQ(c.instance, -1);
  EXPECT_EQ(s().instances[31].connection, -1);
  // A second user of the section takes it as it is.
  PipeEmulation other;
  // The named mapping already exists, so this open skips the initialisation.
  ASSERT_TRUE(other.OpenSection());
  EXPECT_EQ(other.section()->freeBlocks, 511);
}

TEST_F(PipeEmulationTest, WritesGoIntoBlocksOfAtMost16KBAndShortOnesStayInline) {
  HANDLE server, client;
  Link(server, client);
  EXPECT_EQ(Slot(server), 0);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(server) >> 24, 0x78u);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(client) >> 24, 0x77u);
  // A reference into the mapped section, not a copy: the later checks see the values that each
  // call leaves behind.
  const PipeConnectionSlot &c = s().connections[Slot(client)];
  EXPECT_TRUE(Write(client, std::string(40000, 'q')));
  // 40000 = 16384 + 16384 + 7232, and the last piece is still too long to stay inline, hence three
  // buffers.
  EXPECT_EQ(Chain(c.chainB), (std::vector<uint32_t>{16384, 16384, 7232}));
  EXPECT_EQ(c.blocksWritten, 3u);
  EXPECT_EQ(s().buffersInUse, 3u);
  EXPECT_TRUE(Write(server, "abc"));
  ASSERT_EQ(Chain(c.chainA), (std::vector<uint32_t>{3}));
  EXPECT_EQ(s().blocks[c.chainA].buffer, -1);
  EXPECT_EQ(s().buffersInUse, 3u);
  // One read crosses all three blocks, and each is freed with its buffer as soon as it is used up.
  EXPECT_EQ(Read(server, 40000), std::string(40000, 'q'));
  EXPECT_EQ(s().buffersInUse, 0u);
  EXPECT_EQ(c.blocksRead, 3u);
  // Counts calls, not blocks: one write by the client and one by the server.
  EXPECT_EQ(s().writeCalls, 2u);
  EXPECT_EQ(s().connects, 1u);
  pipes.Close(client);
  pipes.Close(server);
}

TEST_F(PipeEmulationTest, APartialReadLeavesTheRestOfTheBlockAtTheHead) {
  HANDLE server, client;
  Link(server, client);
  EXPECT_TRUE(Write(server, "0123456789"));
  EXPECT_EQ(Read(client, 4), "0123");
  const PipeConnectionSlot &c = s().connections[Slot(client)];
  // The 6 unread bytes were moved to the front of the same block, which is freed only once a read
  // takes its whole length.
  EXPECT_EQ(Chain(c.chainA), (std::vector<uint32_t>{6}));
  EXPECT_EQ(Read(client, 6), "456789");
  EXPECT_EQ(c.chainA, -1);
  pipes.Close(client);
  pipes.Close(server);
}

TEST_F(PipeEmulationTest, AZeroLengthWriteEndsTheReadOfAnEmptyChain) {
  HANDLE server, client;
  Link(server, client);
  // A write of no bytes adds no block and only sets the end mark; a read leaves the mark set.
  EXPECT_TRUE(Write(server, ""));
  EXPECT_EQ(s().connections[Slot(client)].endMark, 1u);
  char buffer[8];
  DWORD read = 99;
  EXPECT_TRUE(pipes.Read(client, buffer, sizeof buffer, &read));
  EXPECT_EQ(read, 0u);
  // Data written before the end mark are read up to it.
  EXPECT_TRUE(Write(server, "ab"));
  // The write of "ab" cleared the mark, so it is set again here. Without it the read of 8 would
  // take 2 bytes, wait for more and fail.
  EXPECT_TRUE(Write(server, ""));
  EXPECT_EQ(Read(client, 8), "ab");
  pipes.Close(client);
  pipes.Close(server);
}

TEST_F(PipeEmulationTest, AfterTheDisconnectTheClientReadsTheReplyButCannotWrite) {
  HANDLE server, client;
  Link(server, client);
  EXPECT_TRUE(Write(client, "unread request"));
  EXPECT_TRUE(Write(server, "reply"));
  EXPECT_TRUE(pipes.Disconnect(server));
  const PipeConnectionSlot &c = s().connections[Slot(client)];
  EXPECT_EQ(c.chainB, -1);  // what the server never read is gone
  EXPECT_EQ(c.disconnected, 1u);
  // With no atom the slot cannot match a later Connect, and Close does not delete the atom a
  // second time.
  EXPECT_EQ(c.atom, 0);
  // Global atoms are counted: client and instance each added the name, and the disconnect gave
  // back only the client's count.
  EXPECT_EQ(GlobalFindAtomA(kPipe), s().instances[Slot(server)].atom);  // the instance keeps its own
  EXPECT_EQ(Read(client, 5), "reply");
  DWORD count = 9;
  // The client's handle still resolves, but the write stops at the disconnected flag before it
  // stores a block.
  EXPECT_FALSE(pipes.Write(client, "x", 1, &count));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_WRITE_FAULT));
  EXPECT_EQ(count, 0u);
  char byte;
  EXPECT_FALSE(pipes.Read(client, &byte, 1, &count));  // at once, not after the wait
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BROKEN_PIPE));
  // The server's handle has lost its connection altogether, so it is refused before any chain is
  // touched.
  EXPECT_FALSE(pipes.Write(server, "x", 1, &count));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PIPE_NOT_CONNECTED));
  EXPECT_TRUE(pipes.Close(client));
  EXPECT_EQ(s().connections[Slot(client)].inUse, 0u);
  EXPECT_TRUE(pipes.Close(server));
  EXPECT_EQ(GlobalFindAtomA(kPipe), 0);
}

TEST_F(PipeEmulationTest, AClientThatNoServerTakesIsRefusedInsteadOfGivenAHandle) {
  EXPECT_EQ(pipes.OpenClient(kPipe), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  // It holds the same atom as the client, which turns the error from "not found" into "busy".
  HANDLE idle = pipes.CreateInstance(kPipe);  // an instance that never connects
  EXPECT_EQ(pipes.OpenClient(kPipe), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PIPE_BUSY));
  for (const PipeConnectionSlot &c : s().connections) EXPECT_EQ(c.inUse, 0u);
  pipes.Close(idle);
  EXPECT_EQ(GlobalFindAtomA(kPipe), 0);  // no atom left behind
}

TEST_F(PipeEmulationTest, NamesMeetWithoutRegardToCase) {
  HANDLE server, client;
  // Names are matched by their global atoms, and atom names ignore case, so both spellings give
  // one atom.
  Link(server, client, "\\\\.\\pipe\\velmo");
  EXPECT_TRUE(Write(client, "hi"));
  EXPECT_EQ(Read(server, 2), "hi");
  pipes.Close(client);
  pipes.Close(server);
}

TEST_F(PipeEmulationTest, SlotsRunOutAtEightClientsAndThirtyTwoInstances) {
  std::vector<HANDLE> servers(8), clients(8);
  for (int i = 0; i < 8; ++i) Link(servers[i], clients[i]);
  // Fails at the search for a free slot, without waiting.
  EXPECT_EQ(pipes.OpenClient(kPipe), INVALID_HANDLE_VALUE);  // the ninth
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PIPE_BUSY));
  // Each instance holds its own client.
  for (int i = 0; i < 8; ++i) EXPECT_EQ(s().instances[Slot(servers[i])].connection, Slot(clients[i]));
  for (int i = 8; i < 32; ++i) servers.push_back(pipes.CreateInstance(kPipe));
  EXPECT_NE(servers.back(), INVALID_HANDLE_VALUE);
  EXPECT_EQ(pipes.CreateInstance(kPipe), INVALID_HANDLE_VALUE);  // the thirty-third
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PIPE_BUSY));
  for (HANDLE h : clients) EXPECT_TRUE(pipes.Close(h));
  for (HANDLE h : servers) EXPECT_TRUE(pipes.Close(h));
}

TEST_F(PipeEmulationTest, RefusesHandlesOutsideItsTablesOrNotInUse) {
  DWORD count;
  // Slots 32 and 8 lie one past the ends of their tables; instance 1 and connection 3 are within
  // them but not in use.
  for (uintptr_t value : {0x78000020u, 0x77000008u, 0x78000001u, 0x77000003u}) {
    HANDLE h = reinterpret_cast<HANDLE>(value);
    EXPECT_FALSE(pipes.Write(h, "x", 1, &count)) << std::hex << value;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_FALSE(pipes.Close(h));
  }
  // Connect takes instance handles only, and this value lies in the client range.
  EXPECT_FALSE(pipes.Connect(reinterpret_cast<HANDLE>(0x77000000)));
}

TEST_F(PipeEmulationTest, AServerFlushWaitsUntilTheClientHasReadAll) {
  HANDLE server, client;
  Link(server, client);
  EXPECT_TRUE(Write(server, std::string(20000, 'f')));
  std::string got;
  std::thread reader([&] { got = Read(client, 20000); });
  EXPECT_TRUE(pipes.Flush(server));
  // Flush also returns TRUE when its waits run out, so the empty chain is what shows that the data
  // were read.
  EXPECT_EQ(s().connections[Slot(client)].chainA, -1);  // read before the flush returned
  reader.join();
  EXPECT_EQ(got.size(), 20000u);
  EXPECT_EQ(s().serverFlushes, 1u);
  EXPECT_TRUE(pipes.Flush(client));  // nothing unread: at once
  EXPECT_EQ(s().clientFlushes, 1u);
  pipes.Close(client);
  pipes.Close(server);
}

TEST_F(PipeEmulationTest, AReadWithNothingComingFailsAfterItsWaits) {
  HANDLE server, client;
  Link(server, client);
  EXPECT_TRUE(Write(client, "ab"));
  char buffer[4];
  DWORD read = 0;
  // Two bytes arrive, then three waits pass with neither data nor an end mark.
  EXPECT_FALSE(pipes.Read(server, buffer, 4, &read));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_READ_FAULT));
  EXPECT_EQ(read, 2u);  // with what came before the wait ran out
  EXPECT_EQ(s().connections[Slot(client)].readersWaiting, 0u);
  EXPECT_EQ(s().sleepers, 0u);
  pipes.Close(client);
  pipes.Close(server);
}

TEST_F(PipeEmulationTest, WritesFailWhenTheBuffersRunOut) {
  HANDLE server, client;
  Link(server, client);
  // Fills every buffer and leaves 10 bytes, which are too many to stay inline and find no buffer.
  std::string big(kPipeBuffers * kPipeBufferSize + 10, 'b');
  DWORD written = 0;
  EXPECT_FALSE(pipes.Write(client, big.data(), static_cast<DWORD>(big.size()), &written));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_WRITE_FAULT));
  EXPECT_EQ(written, kPipeBuffers * kPipeBufferSize);
  EXPECT_EQ(s().buffersInUse, static_cast<uint32_t>(kPipeBuffers));
  // The block taken for those 10 bytes was pushed back, so it heads the free list.
  EXPECT_EQ(s().blocks[s().freeBlocks].buffer, -1);  // the last block went back unused
  pipes.Close(client);  // frees its chains
  EXPECT_EQ(s().buffersInUse, 0u);
  pipes.Close(server);
}

TEST_F(PipeEmulationTest, AHolderOfTheMutexThatDiedDoesNotStopTheOthers) {
  std::thread holder([] {
    HANDLE mutex = OpenMutexA(SYNCHRONIZE, FALSE, kPipeMutexName);
    EXPECT_EQ(WaitForSingleObject(mutex, INFINITE), static_cast<DWORD>(WAIT_OBJECT_0));
    // Ends without releasing it.
  });
  // The thread has ended while owning the mutex, so the next wait reports it abandoned, which
  // TakeMutex accepts as taken.
  holder.join();
  HANDLE server = pipes.CreateInstance(kPipe);
  EXPECT_NE(server, INVALID_HANDLE_VALUE);
  EXPECT_TRUE(pipes.Close(server));
}

}  // namespace
