// The B-tree page layer shared by single-index (.ndx) and multiple-index
// (.mdx) files. A tree is ordered by (key, record number); a branch holds
// for each child but the last an upper bound of that child's entries, so a
// descent finds the leaf where the first entry at or after a target can
// start and a walk forward finds it. Positions keep their descent stack,
// so next and prior cost amortised O(1). Inserts split full nodes in half;
// deletes drop emptied nodes and collapse single-child branches. Bulk
// builds fill leaves left to right and then each branch level bottom-up.
// Anything read from a file that cannot be (a page out of the file, a key
// count beyond a node, a cycle) fails with the index-damaged result.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/src/block_cache.h"
#include "platform/engine/src/koral/key_codec.h"

// One node decoded: a leaf holds record numbers, a branch child pages (one
// more than it has keys). A branch key bounds its child's keys from above,
// whatever their record numbers (the formats keep none in branches).
struct TreeNode {
  bool leaf = true;
  std::vector<uint32_t> refs;
  std::vector<uint8_t> keys;  // key count * key length
};

// A branch page lent in place, so that a descent binary-searches its keys
// where they lie instead of decoding the node: item i's key starts keyAt
// bytes into it and its child (little-endian, 32 bits) refAt bytes; the
// child after the last key is last.
struct BranchView {
  std::optional<BlockCache::View> bytes;  // keeps the page
  uint32_t page = 0;
  const uint8_t *items = nullptr;
  size_t stride = 0, keyAt = 0, refAt = 0;
  size_t count = 0;  // keys
  uint32_t last = 0;
};

// A leaf page lent in place for one maintenance step (an entry added
// without a split, or taken away leaving the leaf in use), laid out as a
// BranchView's items; the store's Relaid then records the new count.
struct LeafEdit {
  std::optional<BlockCache::Edit> bytes;  // keeps the page
  const uint8_t *items = nullptr;
  size_t stride = 0, keyAt = 0, refAt = 0;
  size_t count = 0;
  // The items to move; the page counts as changed from now on.
  uint8_t *ChangeItems() { return bytes->Change() + (items - bytes->Data()); }
};

// Where a tree's nodes live and how they are laid out; each file format
// supplies one.
class NodeStore {
 public:
  virtual ~NodeStore() = default;
  virtual uint32_t Root() const = 0;
  virtual void SetRoot(uint32_t page) = 0;
  // Reads and decodes a node; kEngIndexDamaged when the page is outside the
  // file or its key count does not fit.
  virtual void Read(uint32_t page, TreeNode &node) = 0;
  virtual void Write(uint32_t page, const TreeNode &node) = 0;
  // True with the view filled when the page is a branch the store can lend
  // in place; false (a leaf, or a layout it does not lend) sends the
  // descent to Read. A child taken from the view is checked when read.
  virtual bool ViewBranch(uint32_t, BranchView &) { return false; }
  // True with the edit filled when the page, which ViewBranch has just lent
  // and found to be a leaf, can be changed in place (checked as Read checks
  // it); the edit takes the view's hold on the page, so a descent finds
  // each page once. False sends the step to Read and Write. After moving
  // items the tree calls Relaid with the new count, and the page then holds
  // what Write would have written.
  virtual bool EditLeaf(BranchView &, LeafEdit &) { return false; }
  virtual void Relaid(LeafEdit &, size_t) {}
  virtual uint32_t Allocate() = 0;
  virtual void Free(uint32_t page) = 0;
  // How many keys a leaf and a branch hold at most.
  virtual size_t LeafCapacity() const = 0;
  virtual size_t BranchCapacity() const = 0;
};

// One entry as a position shows it.
struct TreeEntry {
  const uint8_t *key = nullptr;
  uint32_t record = 0;
};

class BTree {
 public:
  static constexpr uint32_t kAfterKey = UINT32_MAX;

  BTree(NodeStore &store, KeyOrder order) : store_(store), order_(order), byteOrder_(order.ByteOrder()) {}

  const KeyOrder &Order() const { return order_; }
  // Changes with every insert, delete and build (positions re-seek after one).
  uint64_t Version() const { return version_; }
  // The pages changed under the tree (another process wrote them): every
  // position re-seeks.
  void Invalidate() { ++version_; }

  class Position {
   public:
    bool Valid() const { return valid_; }
    TreeEntry Entry() const;

   private:
    friend class BTree;
    struct Level {
      uint32_t page;
      size_t slot;
    };
    std::vector<Level> path_;
    TreeNode leaf_;
    bool valid_ = false;
  };

  bool First(Position &p);
  bool Last(Position &p);
  bool Next(Position &p);
  bool Prior(Position &p);
  // The first entry at or after (key, record); prefix bytes of a character
  // key compare when prefix is shorter than the key. kAfterKey as the record
  // finds the first entry past the key without walking its equals. False
  // (and an invalid position) when every entry is before it.
  bool Seek(Position &p, const uint8_t *key, uint32_t record = 0, size_t prefix = SIZE_MAX);

  void Insert(const uint8_t *key, uint32_t record);
  // False when the entry is not there.
  bool Remove(const uint8_t *key, uint32_t record);

  // Writes a new tree from entries already in order into an emptied store
  // (each callback call yields one entry; false at the end).
  void Build(const std::function<bool(TreeEntry &)> &next);

  // Walks every node: order, bounds, capacities, pages, depth. Problems are
  // appended as sentences; returns the entries in order (for key checks).
  std::vector<std::pair<std::vector<uint8_t>, uint32_t>> Check(std::vector<std::string> &problems);

 private:
  // The sign of a against b over their first prefix bytes (all of them by default).
  int CompareKeys(const uint8_t *a, const uint8_t *b, size_t prefix) const;
  int CompareEntry(const uint8_t *ka, uint32_t ra, const uint8_t *kb, uint32_t rb, size_t prefix = SIZE_MAX) const;
  // A branch key against a target entry: ahead of every entry of its key,
  // except the kAfterKey target.
  int CompareBound(const uint8_t *bound, const uint8_t *key, uint32_t record, size_t prefix) const;
  // The first item of a lent branch whose bound is not ahead of the target.
  size_t BranchSlot(const BranchView &view, const uint8_t *key, uint32_t record, size_t prefix) const;
  void Descend(Position &p, uint32_t page, bool leftmost);
  // Descends by lent branches to the leaf where a seek of (key, record)
  // lands and borrows it; false when some page on the way is not lent.
  bool BorrowLeaf(const uint8_t *key, uint32_t record, LeafEdit &leaf, bool &root);
  // The first item of the leaf after (key, record), or at it when equal counts.
  size_t LeafSlot(const LeafEdit &leaf, const uint8_t *key, uint32_t record, bool equalCounts) const;
  // The common steps without decoding the leaf; false leaves them to the full path.
  bool InsertInPlace(const uint8_t *key, uint32_t record);
  bool RemoveInPlace(const uint8_t *key, uint32_t record, bool &removed);
  void ReadChecked(uint32_t page, TreeNode &node, size_t depth);
  void SplitUp(Position &p, TreeNode &node);
  void RemoveFromParent(Position &p, size_t level);

  NodeStore &store_;
  KeyOrder order_;
  bool byteOrder_;  // whole keys compare with memcmp (the comparisons every step makes)
  uint64_t version_ = 0;
};

// How deep a tree may be before a descent calls it a cycle.
constexpr size_t kMaxTreeDepth = 32;
