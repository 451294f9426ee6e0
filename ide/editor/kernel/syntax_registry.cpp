// The syntaxes of a kernel interface: slots 0-4 in the record, further ones
// in a list; word groups hashed in place at registration, looked up by the
// kernel's keyword lookup, and loaded from word-list texts.
#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "ide/editor/kernel/kernel_api.h"

namespace edit_kernel {

// Keeps the table of syntaxes and the keyword tables they colour with. Registering a syntax fills
// its slot and rearranges its word groups into hash tables inside their own arrays; the keyword
// lookup then hashes a word with the same function and follows the chain from that entry. Word
// groups may also be built from a text, but their entries stay unplaced until registration hashes
// them. Nodes, entries and word texts come from the interface's allocator and go back to it.
uint16_t HashText(const char *bytes, int length, uint16_t modulus) {
  uint16_t sum = 0;
  // Bytes count as signed and the sum wraps at 16 bits: "if" gives 105 + 102 = 207, which modulo
  // 10 is 7, while the single byte 0xE9 counts as -23 and gives 65513.
  for (int i = 0; i < length; ++i) sum = static_cast<uint16_t>(sum + static_cast<signed char>(bytes[i]));
  return modulus ? static_cast<uint16_t>(sum % modulus) : 0;
}

namespace {

// Numbers 0 to 4 get a slot even when it is free, so callers must check the slot's own number; a
// higher number gets null until a node exists for it.
SyntaxSlot *SlotOf(IDEEditAPI *api, uint8_t number) {
  if (number < kBuiltInSyntaxSlots) return &api->syntaxSlots[number];
  for (SyntaxNode *node = api->moreSyntaxes; node; node = node->next)
    if (node->slot.number == number) return &node->slot;
  return nullptr;
}

// Places every word in its home slot where it can, by exchanging entries,
// then chains the others behind their homes.
void HashWordGroup(WordGroup &group) {
  WordEntry *entries = group.entries;
  uint16_t n = group.count;
  for (uint16_t i = 0; i < n; ++i) {
    // Each exchange puts one word in its final place and brings an unplaced one to i, which is
    // tried next. With "b", "a", "c" and n = 3 the homes are 2, 1 and 0: "b" changes places with
    // "c", which is then at home in slot 0.
    while (entries[i].length == 0) {
      int16_t length = static_cast<int16_t>(std::strlen(entries[i].word));
      if (length == 0) break;  // an empty word is never placed (its length would still say unplaced)
      uint16_t home = HashText(entries[i].word, length, n);
      // Entries placed so far all sit in their homes, so the occupant shares this word's hash and
      // the word waits for the second pass.
      if (entries[home].length != 0) break;
      entries[i].length = length;
      entries[i].next = -1;
      if (home == i) break;
      std::swap(entries[i], entries[home]);
    }
  }
  // A slot still unplaced here is home to no word, otherwise the first pass would have filled it.
  // Its word can therefore stay where it is and be linked in directly behind its home entry.
  for (uint16_t i = 0; i < n; ++i) {
    if (entries[i].length != 0) continue;
    int16_t length = static_cast<int16_t>(std::strlen(entries[i].word));
    if (length == 0) {  // matches nothing; chained it could end up behind itself
      entries[i].next = -1;
      continue;
    }
    uint16_t home = HashText(entries[i].word, length, n);
    entries[i].length = length;
    entries[i].next = entries[home].next;
    entries[home].next = static_cast<int16_t>(i);
  }
  // With no word placed, these bounds admit no length at all, so the lookup passes over the group.
  group.shortest = 100;
  group.longest = 0;
  for (uint16_t i = 0; i < n; ++i) {
    if (entries[i].length == 0) continue;
    group.shortest = std::min(group.shortest, entries[i].length);
    group.longest = std::max(group.longest, entries[i].length);
  }
}

}  // namespace

SyntaxSlot *FindSyntax(IDEEditAPI *api, uint8_t number) {
  SyntaxSlot *slot = SlotOf(api, number);
  // A free built-in slot carries number 0, so without the test for 0 a search for 0 would find
  // slot 0.
  return slot && slot->number == number && number != 0 ? slot : nullptr;
}

SyntaxSlot *RegisterSyntaxEntry(SyntaxRelease release, SyntaxStateFunction state, SyntaxScanner scanner,
                                WordGroup *groups, uint8_t groupCount, uint8_t number, IDEEditAPI *api) {
  if (number == 0) return nullptr;
  SyntaxSlot *slot = SlotOf(api, number);
  // The old syntax is released while the slot still describes it, before the new values overwrite
  // it.
  if (slot && slot->number != 0 && slot->release) slot->release(slot);
  if (!slot) {
    auto *node = static_cast<SyntaxNode *>(api->allocate(sizeof(SyntaxNode)));
    if (!node) return nullptr;
    // The allocator returns raw memory, so the node is constructed in place before it becomes the
    // head of the list.
    new (node) SyntaxNode{api->moreSyntaxes, SyntaxSlot{}};
    api->moreSyntaxes = node;
    slot = &node->slot;
  }
  *slot = SyntaxSlot{number, groupCount, groups, LookupKeyword, scanner, state, release, api};
  // The groups are kept by pointer and reordered in place, so they must be writable and outlive
  // the registration. Entries that already have a length keep their places and chains if
  // registered again.
  for (uint8_t i = 0; i < groupCount; ++i) HashWordGroup(groups[i]);
  return slot;
}

uint8_t IsSyntaxRegisteredEntry(uint8_t number, IDEEditAPI *api) {
  // Number 0 counts as registered, although RegisterSyntaxEntry refuses it.
  if (number == 0) return 1;
  SyntaxSlot *slot = FindSyntax(api, number);
  return slot ? slot->number : 0;
}

// Hands out the number alone; a slot is filled only by a later registration.
uint8_t NewSyntaxIdEntry(IDEEditAPI *api) { return api->nextSyntaxId++; }

// A nonzero answer from the callback ends the walk. Later additions to the list come first,
// because nodes are added at its head.
void EnumSyntaxesEntry(void *user, int (*function)(void *user, SyntaxSlot *slot), IDEEditAPI *api) {
  for (int number = 1; number < kBuiltInSyntaxSlots; ++number)
    if (api->syntaxSlots[number].number != 0 && function(user, &api->syntaxSlots[number])) return;
  for (SyntaxNode *node = api->moreSyntaxes; node; node = node->next)
    if (node->slot.number != 0 && function(user, &node->slot)) return;
}

void ReleaseSyntaxes(IDEEditAPI *api) {
  for (SyntaxSlot &slot : api->syntaxSlots) {
    if (slot.number != 0 && slot.release) slot.release(&slot);
    slot = SyntaxSlot{};
  }
  while (SyntaxNode *node = api->moreSyntaxes) {
    if (node->slot.number != 0 && node->slot.release) node->slot.release(&node->slot);
    // The successor is read before the node's memory goes back.
    api->moreSyntaxes = node->next;
    api->free(node);
  }
}

uint8_t LookupKeyword(SyntaxSlot *slot, const char *word, int16_t length) {
  char upper[128];
  for (uint8_t g = 0; g < slot->groupCount; ++g) {
    const WordGroup &group = slot->groups[g];
    if (length < group.shortest || length > group.longest || group.count == 0) continue;
    const char *key = word;
    if (!group.caseSensitive) {
      // A word that does not fit the buffer is passed over for this group only; a case-sensitive
      // group after it can still match.
      if (length > static_cast<int16_t>(sizeof upper)) continue;
      for (int16_t i = 0; i < length; ++i)
        upper[i] = static_cast<char>(slot->api->toUpper(static_cast<unsigned char>(word[i])));
      key = upper;
    }
    for (int16_t at = static_cast<int16_t>(HashText(key, length, group.count)); at >= 0;
         at = group.entries[at].next) {
      const WordEntry &entry = group.entries[at];
      // Equal lengths are required first, which keeps the comparison inside the stored word.
      if (entry.length == length && std::memcmp(entry.word, key, static_cast<size_t>(length)) == 0)
        return group.colourClass;
    }
  }
  return kColourIdentifier;
}

// A word-list text: one item per line (leading blanks skipped); an item
// equal to a section name starts that section's group. Items longer than
// 64 bytes are skipped: no keyword is that long, and a cut one would match
// a word the list never named.
bool LoadWordListsEntry(WordGroup **groups, uint8_t *groupCount, uint8_t caseSensitive, const uint8_t *classes,
                        const char *const *sectionNames, int sectionCount, void *user, TextReader reader,
                        IDEEditAPI *api) {
  constexpr size_t kLongestItem = 64;
  struct Section {
    int name;
    std::vector<std::string> words;
  };
  std::vector<Section> sections;
  std::string item;
  bool atLineStart = true;
  auto finishItem = [&] {
    // A NUL has no place in a word-list text: such an item is no word.
    if (!item.empty() && item.size() <= kLongestItem && item.find('\0') == std::string::npos) {
      int found = -1;
      for (int i = 0; i < sectionCount; ++i)
        if (item == sectionNames[i]) found = i;
      // Words ahead of the first section name are dropped, as they have no group or class to go
      // to.
      if (found >= 0) sections.push_back({found, {}});
      else if (!sections.empty()) sections.back().words.push_back(item);
    }
    item.clear();
    atLineStart = true;
  };
  char buffer[4096];
  for (;;) {
    // A positive count is the bytes read, 0 the end and a negative one a failure, which returns
    // before anything is allocated or the outputs are written.
    int16_t count = reader(static_cast<int16_t>(sizeof buffer), buffer, user);
    if (count < 0) return false;
    if (count == 0) break;
    for (int16_t i = 0; i < count; ++i) {
      char c = buffer[i];
      // In a CR LF pair the second character finishes an empty item, which is ignored.
      if (c == '\r' || c == '\n') {
        finishItem();
      } else if (atLineStart && (c == ' ' || c == '\t')) {
        continue;
      } else {
        atLineStart = false;
        // A 70-byte line is kept as 65 bytes, and finishItem then discards it.
        if (item.size() <= kLongestItem) item += c;  // one byte past the limit marks it too long
      }
    }
  }
  // Takes in a last line that has no line end.
  finishItem();
  // The group count is a single byte, so more than 255 sections fail; a text without sections
  // succeeds with no groups.
  if (sections.empty() || sections.size() > 255) {
    *groups = nullptr;
    *groupCount = 0;
    return !sections.empty() ? false : true;
  }
  auto *result = static_cast<WordGroup *>(api->allocate(static_cast<uint32_t>(sizeof(WordGroup) * sections.size())));
  if (!result) return false;
  size_t made = 0;
  for (const Section &section : sections) {
    size_t textBytes = 0;
    for (const std::string &word : section.words) textBytes += word.size() + 1;
    size_t n = section.words.size();
    auto *entries = static_cast<WordEntry *>(api->allocate(static_cast<uint32_t>(sizeof(WordEntry) * (n + 1))));
    auto *text = static_cast<char *>(api->allocate(static_cast<uint32_t>(std::max<size_t>(textBytes, 1))));
    if (!entries || !text) {
      if (entries) api->free(entries);
      if (text) api->free(text);
      // Only complete groups are counted in made, so this section's own blocks are freed above and
      // the earlier groups, with the array, here.
      FreeWordListsEntry(static_cast<uint8_t>(made), result, api);
      return false;
    }
    char *at = text;
    for (size_t i = 0; i < n; ++i) {
      std::string word = section.words[i];
      if (!caseSensitive)
        for (char &c : word) c = static_cast<char>(api->toUpper(static_cast<unsigned char>(c)));
      // The terminating NUL is copied too, because registration measures the words with strlen.
      std::memcpy(at, word.c_str(), word.size() + 1);
      entries[i] = WordEntry{-1, 0, at};
      at += word.size() + 1;
    }
    entries[n] = WordEntry{-1, 0, text};  // the text block's address, after the last entry
    // The count leaves out the extra entry, so hashing never moves it and it can still be found
    // when the group is freed.
    result[made++] = WordGroup{entries, static_cast<uint16_t>(n), 100, 0, caseSensitive, classes[section.name]};
  }
  *groups = result;
  *groupCount = static_cast<uint8_t>(made);
  return true;
}

// Accepts only groups laid out by LoadWordListsEntry: the text address is read from the entry just
// past the count, which is why the text is freed before the entries.
void FreeWordListsEntry(uint8_t groupCount, WordGroup *groups, IDEEditAPI *api) {
  if (!groups) return;
  for (uint8_t i = 0; i < groupCount; ++i) {
    api->free(const_cast<char *>(groups[i].entries[groups[i].count].word));
    api->free(groups[i].entries);
  }
  api->free(groups);
}

}  // namespace edit_kernel
