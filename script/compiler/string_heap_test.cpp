/*
 * Checks the string heap through its public calls: allocating texts, marking and freeing them, and
 * compacting. The texts are held through Holders, whose words the heap rewrites when it moves a
 * text, so the tests read a text back through its word and not through an older pointer. Block
 * capacities and used counts are compared with exact byte sums, so a change to a header or block
 * size shows up here.
 */
#include "foundation/string_heap.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {
// Walks the next links from the first block, so blocks freed by a compaction are no longer
// counted.
int BlockCount(const StringHeap &heap) {
  int n = 0;
  for (HeapBlock *block = heap.First(); block; block = block->next) ++n;
  return n;
}

// Texts held the way their users hold them: one word per text that the heap
// rewrites when it moves the text.
struct Holders {
  // Each word is allocated on its own because the heap keeps its address: growth of the vector
  // moves the unique_ptrs but not the words they own.
  std::vector<std::unique_ptr<char *>> words;
  char *Add(StringHeap &heap, const std::string &text) {
    words.push_back(std::make_unique<char *>(nullptr));
    // The word must exist before the allocation, which is given its address as the text's holder.
    char **word = words.back().get();
    *word = HeapAllocateText(heap, text.c_str(), static_cast<uint32_t>(text.size() + 1), word);
    return *word;
  }
  const char *Text(size_t i) const { return *words[i]; }
};
}  // namespace

// Kind 3 alone of the three has a keep mark other than 0, which changes what its compaction
// retains.
TEST(StringHeap, FirstBlocksHaveTheirKindsSizes) {
  struct Case { uint32_t kind; uint32_t capacity; uint8_t keepMark; };
  const Case cases[] = {{0, 4059, 0}, {3, 987, 2}, {7, 987, 0}};
  for (const Case &c : cases) {
    StringHeap heap(c.kind);
    EXPECT_EQ(heap.First()->capacity, c.capacity) << c.kind;
    EXPECT_EQ(heap.KeepMark(), c.keepMark) << c.kind;
    EXPECT_EQ(heap.Current(), heap.First());
  }
}

TEST(StringHeap, TextsAreCopiedAndRecordTheirHolder) {
  StringHeap heap(0);
  Holders holders;
  char *text = holders.Add(heap, "customer");
  EXPECT_STREQ(text, "customer");
  EXPECT_EQ(HeapMark(text), 0);
  // The text takes 9 bytes, the eight letters of "customer" and the NUL, on top of its item
  // header.
  EXPECT_EQ(heap.First()->used, kHeapItemHeader + 9);
}

TEST(StringHeap, NameHeapGrowsByBlocksSizedForTheText) {
  StringHeap heap(0);
  Holders holders;
  std::vector<std::string> texts;
  // Runs until a text no longer fits and the first block gets a successor. That last text is in
  // the list too, so the final check covers both blocks.
  for (int i = 0; heap.First()->next == nullptr; ++i) {
    texts.push_back("name" + std::to_string(i));
    holders.Add(heap, texts.back());
  }
  EXPECT_EQ(heap.Current()->capacity, 4059u);  // a text that fits the first block: a block like it
  holders.Add(heap, std::string(9000, 'x'));
  // The three are the first block, the successor the loop ended on and one made for the long text.
  EXPECT_EQ(BlockCount(heap), 3);
  // 9001 bytes and the item and block headers need 9035: 8176 + 4096.
  EXPECT_EQ(heap.Current()->capacity, 8176u + 4096u - kHeapBlockHeader);
  for (size_t i = 0; i < texts.size(); ++i) EXPECT_EQ(holders.Text(i), texts[i]);
}

// The first text takes 901 of the 987 bytes, so at most 86 are left and the second, with 501,
// needs a new block.
TEST(StringHeap, SmallFirstBlockGetsA2032ByteSuccessor) {
  StringHeap heap(7);
  Holders holders;
  holders.Add(heap, std::string(900, 'a'));
  holders.Add(heap, std::string(500, 'b'));  // no room left, nothing to compact
  EXPECT_EQ(BlockCount(heap), 2);
  EXPECT_EQ(heap.Current()->capacity, 2032u - kHeapBlockHeader);
}

// Freeing only marks a text as droppable. The space comes back at the compaction, which slides the
// later texts down and updates their words.
TEST(StringHeap, CompactionDropsFreedTextsAndMovesTheRest) {
  StringHeap heap(7);
  Holders holders;
  for (int i = 0; i < 6; ++i) holders.Add(heap, "key" + std::to_string(i) + " command");
  HeapFree(*holders.words[1]);
  HeapFree(*holders.words[4]);
  uint32_t usedBefore = heap.First()->used;
  HeapBlock *current = CompactHeap(heap);
  EXPECT_EQ(current, heap.First());
  // Each text is 13 bytes with its NUL ("key1 command" is 12 letters), and two of them went.
  EXPECT_EQ(heap.First()->used, usedBefore - 2 * (kHeapItemHeader + 13));
  for (int i : {0, 2, 3, 5}) {
    EXPECT_EQ(holders.Text(i), "key" + std::to_string(i) + " command");
    EXPECT_EQ(HeapMark(*holders.words[i]), 0);
  }
}

// With keep mark 2 the rule is turned round: a text survives only if its holder marked it since
// the last compaction. Texts 1 and 2 go without ever being freed, and their words must not be read
// afterwards.
TEST(StringHeap, FileNameHeapKeepsOnlyWhatItsHoldersMarked) {
  StringHeap heap(3);
  Holders holders;
  for (int i = 0; i < 4; ++i) holders.Add(heap, "C:\\DATA\\FILE" + std::to_string(i) + ".DBF");
  HeapSetMark(*holders.words[0], 2);
  HeapSetMark(*holders.words[3], 2);
  CompactHeap(heap);
  EXPECT_EQ(holders.Text(0), std::string("C:\\DATA\\FILE0.DBF"));
  EXPECT_EQ(holders.Text(3), std::string("C:\\DATA\\FILE3.DBF"));
  // The survivors' marks are back to 0, so they have to be marked again before the next
  // compaction.
  EXPECT_EQ(HeapMark(*holders.words[0]), 0);
  EXPECT_EQ(HeapMark(*holders.words[3]), 0);
  // Two survivors of 18 bytes each: 17 characters and the NUL.
  EXPECT_EQ(heap.First()->used, 2 * (kHeapItemHeader + 18));
}

TEST(StringHeap, CompactionPullsTextsIntoEarlierBlocksAndFreesEmptyOnes) {
  StringHeap heap(7);
  Holders holders;
  // Fill the first block with ten texts, then spill into a second block.
  for (int i = 0; i < 10; ++i) holders.Add(heap, std::string(80, static_cast<char>('a' + i)));
  for (int i = 0; i < 3; ++i) holders.Add(heap, std::string(80, static_cast<char>('A' + i)));
  // Fatal on purpose: without a second block the rest would prove nothing.
  ASSERT_EQ(BlockCount(heap), 2);
  for (int i = 0; i < 10; ++i) HeapFree(*holders.words[i]);
  HeapBlock *current = CompactHeap(heap);
  EXPECT_EQ(BlockCount(heap), 1);
  EXPECT_EQ(current, heap.First());
  for (int i = 0; i < 3; ++i) EXPECT_EQ(holders.Text(10 + i), std::string(80, static_cast<char>('A' + i)));
}

// Ten texts of 81 bytes take 810 of the 987 bytes before headers, so 301 more cannot fit until the
// nine freed ones are dropped. Text 9 may move during that allocation, hence the read through its
// word.
TEST(StringHeap, AllocationCompactsBeforeItAddsABlock) {
  StringHeap heap(7);
  Holders holders;
  for (int i = 0; i < 10; ++i) holders.Add(heap, std::string(80, 'a'));
  for (int i = 0; i < 9; ++i) HeapFree(*holders.words[i]);
  holders.Add(heap, std::string(300, 'b'));
  EXPECT_EQ(BlockCount(heap), 1);
  EXPECT_EQ(holders.Text(9), std::string(80, 'a'));
  EXPECT_EQ(holders.Text(10), std::string(300, 'b'));
}
