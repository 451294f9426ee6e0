/*
 * Checks the registry of reference-counted memory blocks: a block stays listed until its last
 * reference is released, can be found by a handle as well as by its address, and is freed with the
 * registry if still listed then.
 */
#include "foundation/memory_block.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(MemoryBlock, BlockLivesWhileReferencedAndIsFreedWithItsLastReference) {
  CMemoryBlock registry;
  // The 7 bytes are six letters and the terminating zero.
  char *text = static_cast<char *>(registry.AllocCopy("shared", 7, kBlockText));
  EXPECT_STREQ(text, "shared");
  EXPECT_EQ(registry.RefCount(text), 1);
  EXPECT_EQ(CMemoryBlock::KindOf(text), kBlockText);
  registry.AddRef(text);  // a second cell shares the text
  EXPECT_EQ(registry.RefCount(text), 2);
  registry.Release(text);
  EXPECT_EQ(registry.LiveBlocks(), 1u);
  EXPECT_STREQ(text, "shared");
  registry.Release(text);
  EXPECT_EQ(registry.LiveBlocks(), 0u);
}

TEST(MemoryBlock, HandlesNameLiveBlocksAboveEveryNameId) {
  CMemoryBlock registry;
  void *first = registry.Alloc(16, kBlockCode);
  void *second = registry.Alloc(16, kBlockCode);
  uint32_t firstHandle = registry.HandleOf(first);
  uint32_t secondHandle = registry.HandleOf(second);
  EXPECT_GT(firstHandle, 0xFFFFu);
  EXPECT_NE(firstHandle, secondHandle);
  EXPECT_EQ(registry.DataOf(firstHandle), first);
  EXPECT_EQ(registry.DataOf(secondHandle), second);
  registry.Release(first);
  // A handle that names no live block gives null, whether its block was freed or the number was
  // never handed out.
  EXPECT_EQ(registry.DataOf(firstHandle), nullptr);
  EXPECT_EQ(registry.DataOf(0x1234), nullptr);
  EXPECT_EQ(registry.DataOf(0xFFFFFFFF), nullptr);
  void *third = registry.Alloc(8, kBlockText);  // reuses the freed place
  // A handle names a place, not a block: once the place is reused, an old handle kept from `first`
  // reaches `third`.
  EXPECT_EQ(registry.HandleOf(third), firstHandle);
  EXPECT_EQ(registry.DataOf(secondHandle), second);
  registry.Release(second);
  registry.Release(third);
}

TEST(MemoryBlock, DestroyingTheRegistryFreesWhatIsStillListed) {
  // The sanitizer build reports the blocks as leaks if this frees nothing.
  auto registry = std::make_unique<CMemoryBlock>();
  registry->Alloc(100, kBlockText);
  void *kept = registry->Alloc(200, kBlockCode);
  // Two references are left open, so the registry has to free the block whatever its count.
  registry->AddRef(kept);
  registry.reset();
}

TEST(MemoryBlock, ProgramWideRegistryIsOne) {
  EXPECT_EQ(GetMemoryBlockRegistry(), GetMemoryBlockRegistry());
}
