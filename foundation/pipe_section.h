// The shared section of the named-pipe emulation, byte for byte: the web-server
// front implements the client side of the same emulation over this layout,
// the mutex "VelmoraPipeMutex" and the section "Tessaly Velmora Server", so no
// field may move. All integers are little-endian; -1 means none.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

static_assert(std::endian::native == std::endian::little, "the section is little-endian");

inline constexpr const char *kPipeMutexName = "VelmoraPipeMutex";
inline constexpr const char *kPipeSectionName = "Tessaly Velmora Server";

inline constexpr uint32_t kPipeSectionMagic = 0x12345678;
inline constexpr int kPipeInstanceSlots = 32;
inline constexpr int kPipeConnectionSlots = 8;
inline constexpr int kPipeBlocks = 512;
inline constexpr int kPipeBuffers = 256;
inline constexpr uint32_t kPipeBufferSize = 16384;
inline constexpr uint32_t kPipeInlineSize = 4;  // data this short stays in its descriptor

// A server instance (12 bytes).
struct PipeInstanceSlot {
  uint32_t inUse;
  uint16_t atom;  // the global atom of the pipe's full name
  uint16_t reserved;
  int32_t connection;  // the linked connection slot
};

// A client connection (44 bytes).
struct PipeConnectionSlot {
  uint32_t inUse;
  uint32_t blocksWritten;
  uint32_t blocksRead;
  uint32_t reserved;       // 1 after a reset
  uint32_t endMark;        // 1 when the last write had length 0
  uint32_t disconnected;   // set by the server's disconnect, cleared by its connect
  uint32_t readersWaiting;
  uint16_t atom;
  uint16_t reserved2;
  int32_t chainA;    // written by the server side, read by the client side
  int32_t chainB;    // written by the client side, read by the server side
  int32_t instance;  // the linked server instance
};

// A block of data in a chain (16 bytes).
struct PipeBlock {
  uint32_t length;
  int32_t buffer;  // -1 when the data are held inline
  int32_t next;    // the next block in its chain or free list
  uint8_t inlineData[kPipeInlineSize];
};

struct PipeSection {
  uint32_t magic;
  uint32_t sleepers;  // threads waiting inside the emulation with the mutex released
  uint32_t connects;
  uint32_t disconnects;
  uint32_t writeCalls;
  uint32_t readCalls;
  uint32_t serverFlushes;
  uint32_t clientFlushes;
  uint32_t buffersInUse;
  int32_t freeBlocks;   // head of the free descriptor list
  int32_t freeBuffers;  // head of the free buffer list
  PipeInstanceSlot instances[kPipeInstanceSlots];
  PipeConnectionSlot connections[kPipeConnectionSlots];
  PipeBlock blocks[kPipeBlocks];
  // While free, a buffer's first 4 bytes hold the index of the next free one.
  uint8_t buffers[kPipeBuffers][kPipeBufferSize];
};

static_assert(sizeof(PipeInstanceSlot) == 12);
static_assert(sizeof(PipeConnectionSlot) == 44);
static_assert(sizeof(PipeBlock) == 16);
static_assert(offsetof(PipeSection, freeBuffers) == 40);
static_assert(offsetof(PipeSection, instances) == 44);
static_assert(offsetof(PipeSection, connections) == 428);
static_assert(offsetof(PipeSection, blocks) == 780);
static_assert(offsetof(PipeSection, buffers) == 8972);
static_assert(sizeof(PipeSection) == 4203276);
