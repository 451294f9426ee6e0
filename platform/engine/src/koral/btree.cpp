// The B-tree page layer: descents, moves, inserts with splits, deletes,
// bulk builds and the invariant walk. Every node goes through the store,
// which reads it from the file's block cache and checks what it decodes.
#include "platform/engine/src/koral/btree.h"

#include <cstring>
#include <set>

#include "platform/engine/src/engine_error.h"

namespace {

size_t KeyCount(const TreeNode &n) { return n.leaf ? n.refs.size() : n.refs.size() - 1; }

uint32_t BtreeLe32(const uint8_t *p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

}  // namespace

TreeEntry BTree::Position::Entry() const {
  const Level &l = path_.back();
  size_t length = leaf_.keys.size() / (leaf_.refs.empty() ? 1 : leaf_.refs.size());
  return TreeEntry{leaf_.keys.data() + l.slot * length, leaf_.refs[l.slot]};
}

int BTree::CompareKeys(const uint8_t *a, const uint8_t *b, size_t prefix) const {
  if (prefix < order_.length) return order_.ComparePrefix(a, b, prefix);
  return byteOrder_ ? std::memcmp(a, b, order_.length) : order_.Compare(a, b);
}

int BTree::CompareEntry(const uint8_t *ka, uint32_t ra, const uint8_t *kb, uint32_t rb, size_t prefix) const {
  int c = CompareKeys(ka, kb, prefix);
  if (c) return c;
  return ra < rb ? -1 : ra > rb ? 1 : 0;
}

int BTree::CompareBound(const uint8_t *bound, const uint8_t *key, uint32_t record, size_t prefix) const {
  int c = CompareKeys(bound, key, prefix);
  if (c) return c;
  return record == kAfterKey ? -1 : 1;
}

void BTree::ReadChecked(uint32_t page, TreeNode &node, size_t depth) {
  if (depth >= kMaxTreeDepth) Fail(kEngIndexDamaged, "The index's pages form a cycle.");
  store_.Read(page, node);
  if (!node.leaf && node.refs.empty()) Fail(kEngIndexDamaged, "An index branch has no children.");
}

void BTree::Descend(Position &p, uint32_t page, bool leftmost) {
  TreeNode &node = p.leaf_;  // each level decodes into it, keeping its storage; the leaf stays
  for (;;) {
    ReadChecked(page, node, p.path_.size());
    if (node.leaf) {
      p.path_.push_back({page, leftmost ? 0 : node.refs.size() - 1});  // an empty leaf gives an unusable slot
      return;
    }
    size_t slot = leftmost ? 0 : node.refs.size() - 1;
    p.path_.push_back({page, slot});
    page = node.refs[slot];
  }
}

bool BTree::First(Position &p) {
  p.path_.clear();
  Descend(p, store_.Root(), true);
  p.valid_ = false;
  return Next(p);
}

bool BTree::Last(Position &p) {
  p.path_.clear();
  Descend(p, store_.Root(), false);
  p.valid_ = true;
  size_t &slot = p.path_.back().slot;
  if (slot < p.leaf_.refs.size()) return true;
  return Prior(p);
}

bool BTree::Next(Position &p) {
  if (p.path_.empty()) return false;
  size_t &slot = p.path_.back().slot;
  // First() lands before slot 0; a settled position moves one on.
  if (p.valid_) ++slot;
  p.valid_ = false;
  for (;;) {
    if (p.path_.back().slot < p.leaf_.refs.size()) return p.valid_ = true;
    size_t level = p.path_.size() - 1;
    bool moved = false;
    while (level > 0) {
      --level;
      TreeNode node;
      ReadChecked(p.path_[level].page, node, level);
      if (p.path_[level].slot + 1 < node.refs.size()) {
        ++p.path_[level].slot;
        uint32_t child = node.refs[p.path_[level].slot];
        p.path_.resize(level + 1);
        Descend(p, child, true);
        moved = true;
        break;
      }
    }
    if (!moved) return false;
  }
}

bool BTree::Prior(Position &p) {
  if (p.path_.empty()) return false;
  size_t &slot = p.path_.back().slot;
  slot = p.valid_ && slot > 0 && slot <= p.leaf_.refs.size() ? slot - 1 : SIZE_MAX;
  p.valid_ = false;
  for (;;) {
    if (p.path_.back().slot < p.leaf_.refs.size()) return p.valid_ = true;
    size_t level = p.path_.size() - 1;
    bool moved = false;
    while (level > 0) {
      --level;
      TreeNode node;
      ReadChecked(p.path_[level].page, node, level);
      if (p.path_[level].slot > 0 && p.path_[level].slot <= node.refs.size()) {
        --p.path_[level].slot;
        uint32_t child = node.refs[p.path_[level].slot];
        p.path_.resize(level + 1);
        Descend(p, child, false);
        moved = true;
        break;
      }
    }
    if (!moved) return false;
  }
}

size_t BTree::BranchSlot(const BranchView &view, const uint8_t *key, uint32_t record, size_t prefix) const {
  size_t lo = 0, hi = view.count;
  while (lo < hi) {
    const size_t mid = (lo + hi) / 2;
    if (CompareBound(view.items + mid * view.stride + view.keyAt, key, record, prefix) < 0)
      lo = mid + 1;
    else
      hi = mid;
  }
  return lo;
}

bool BTree::Seek(Position &p, const uint8_t *key, uint32_t record, size_t prefix) {
  p.path_.clear();
  p.valid_ = false;
  uint32_t page = store_.Root();
  const size_t length = order_.length;
  TreeNode &node = p.leaf_;  // as in Descend
  for (;;) {
    BranchView view;
    if (store_.ViewBranch(page, view)) {
      if (p.path_.size() >= kMaxTreeDepth) Fail(kEngIndexDamaged, "The index's pages form a cycle.");
      const size_t lo = BranchSlot(view, key, record, prefix);
      p.path_.push_back({page, lo});
      page = lo < view.count ? BtreeLe32(view.items + lo * view.stride + view.refAt) : view.last;
      continue;
    }
    ReadChecked(page, node, p.path_.size());
    size_t count = KeyCount(node);
    // The first key (or bound) at or after the target: binary search.
    size_t lo = 0, hi = count;
    while (lo < hi) {
      size_t mid = (lo + hi) / 2;
      const uint8_t *k = node.keys.data() + mid * length;
      int c = node.leaf ? CompareEntry(k, node.refs[mid], key, record, prefix) : CompareBound(k, key, record, prefix);
      if (c < 0)
        lo = mid + 1;
      else
        hi = mid;
    }
    p.path_.push_back({page, lo});
    if (node.leaf) break;
    page = node.refs[lo];
  }
  // Bounds are upper bounds only: the entry may lie a leaf or more further on.
  while (Next(p)) {
    TreeEntry e = p.Entry();
    if (CompareEntry(e.key, e.record, key, record, prefix) >= 0) return true;
  }
  return false;
}

bool BTree::BorrowLeaf(const uint8_t *key, uint32_t record, LeafEdit &leaf, bool &root) {
  uint32_t page = store_.Root();
  for (size_t depth = 0;; ++depth) {
    if (depth >= kMaxTreeDepth) Fail(kEngIndexDamaged, "The index's pages form a cycle.");
    BranchView view;
    if (!store_.ViewBranch(page, view)) {
      root = depth == 0;
      return store_.EditLeaf(view, leaf);
    }
    const size_t lo = BranchSlot(view, key, record, SIZE_MAX);
    page = lo < view.count ? BtreeLe32(view.items + lo * view.stride + view.refAt) : view.last;
  }
}

size_t BTree::LeafSlot(const LeafEdit &leaf, const uint8_t *key, uint32_t record, bool equalCounts) const {
  size_t lo = 0, hi = leaf.count;
  while (lo < hi) {
    size_t mid = (lo + hi) / 2;
    const uint8_t *item = leaf.items + mid * leaf.stride;
    int c = CompareEntry(item + leaf.keyAt, BtreeLe32(item + leaf.refAt), key, record);
    if (c < 0 || (c == 0 && !equalCounts))
      lo = mid + 1;
    else
      hi = mid;
  }
  return lo;
}

bool BTree::InsertInPlace(const uint8_t *key, uint32_t record) {
  LeafEdit leaf;
  bool root = false;
  if (!BorrowLeaf(key, kAfterKey, leaf, root) || leaf.count + 1 > store_.LeafCapacity()) return false;
  // Only between two entries of this leaf is the place certain without its
  // neighbours: the full path decides the ends (the entry may belong at
  // the start of the next leaf, or after equal keys in the one before).
  size_t slot = LeafSlot(leaf, key, record, false);
  if (slot == 0 || slot == leaf.count) return false;
  uint8_t *at = leaf.ChangeItems() + slot * leaf.stride;
  std::memmove(at + leaf.stride, at, (leaf.count - slot) * leaf.stride);
  std::memset(at, 0, leaf.stride);
  for (int i = 0; i < 4; ++i) at[leaf.refAt + size_t(i)] = uint8_t(record >> (8 * i));
  std::memcpy(at + leaf.keyAt, key, order_.length);
  store_.Relaid(leaf, leaf.count + 1);
  return true;
}

bool BTree::RemoveInPlace(const uint8_t *key, uint32_t record, bool &removed) {
  LeafEdit leaf;
  bool root = false;
  if (!BorrowLeaf(key, record, leaf, root)) return false;
  size_t slot = LeafSlot(leaf, key, record, true);
  if (slot == leaf.count) return false;  // the entry may lie a leaf further on
  const uint8_t *item = leaf.items + slot * leaf.stride;
  removed = CompareEntry(item + leaf.keyAt, BtreeLe32(item + leaf.refAt), key, record) == 0;
  if (!removed) return true;
  if (leaf.count == 1 && !root) return false;  // an emptied leaf leaves its parent
  uint8_t *at = leaf.ChangeItems() + slot * leaf.stride;
  std::memmove(at, at + leaf.stride, (leaf.count - slot - 1) * leaf.stride);
  store_.Relaid(leaf, leaf.count - 1);
  return true;
}

void BTree::SplitUp(Position &p, TreeNode &node) {
  const size_t length = order_.length;
  for (size_t level = p.path_.size() - 1;; --level) {
    uint32_t page = p.path_[level].page;
    size_t count = KeyCount(node);
    TreeNode right;
    right.leaf = node.leaf;
    std::vector<uint8_t> bound;
    size_t m = count / 2;
    if (node.leaf) {
      right.refs.assign(node.refs.begin() + m, node.refs.end());
      right.keys.assign(node.keys.begin() + m * length, node.keys.end());
      node.refs.resize(m);
      node.keys.resize(m * length);
      bound.assign(node.keys.end() - length, node.keys.end());
    } else {
      // Key m bounds the left half's last child and moves up.
      bound.assign(node.keys.begin() + m * length, node.keys.begin() + (m + 1) * length);
      right.refs.assign(node.refs.begin() + m + 1, node.refs.end());
      right.keys.assign(node.keys.begin() + (m + 1) * length, node.keys.end());
      node.refs.resize(m + 1);
      node.keys.resize(m * length);
    }
    uint32_t rightPage = store_.Allocate();
    store_.Write(page, node);
    store_.Write(rightPage, right);
    if (level == 0) {
      TreeNode root;
      root.leaf = false;
      root.refs = {page, rightPage};
      root.keys = bound;
      uint32_t rootPage = store_.Allocate();
      store_.Write(rootPage, root);
      store_.SetRoot(rootPage);
      return;
    }
    TreeNode parent;
    ReadChecked(p.path_[level - 1].page, parent, level - 1);
    size_t s = p.path_[level - 1].slot;
    parent.keys.insert(parent.keys.begin() + s * length, bound.begin(), bound.end());
    parent.refs.insert(parent.refs.begin() + s, page);
    parent.refs[s + 1] = rightPage;
    if (KeyCount(parent) <= store_.BranchCapacity()) {
      store_.Write(p.path_[level - 1].page, parent);
      return;
    }
    node = std::move(parent);
  }
}

void BTree::Insert(const uint8_t *key, uint32_t record) {
  ++version_;
  if (InsertInPlace(key, record)) return;
  // Just past the key's equals, then back over those with later record
  // numbers: an append (the highest record number) walks none of them.
  Position p;
  bool before = Seek(p, key, kAfterKey);
  for (;;) {
    if (before && p.valid_ && p.path_.back().slot > 0 && p.path_.back().slot <= p.leaf_.refs.size()) {
      // The entry before lies in the same leaf: compared there, without a copy of the position.
      size_t &slot = p.path_.back().slot;
      if (CompareEntry(p.leaf_.keys.data() + (slot - 1) * order_.length, p.leaf_.refs[slot - 1], key, record) <= 0)
        break;
      --slot;
      continue;
    }
    Position q = p;
    if (!(before ? Prior(q) : Last(q))) break;
    TreeEntry e = q.Entry();
    if (CompareEntry(e.key, e.record, key, record) <= 0) break;
    p = std::move(q);
    before = true;
  }
  if (!before) {
    // After every entry: the end of the last leaf.
    p.path_.clear();
    Descend(p, store_.Root(), false);
    p.path_.back().slot = p.leaf_.refs.size();
  }
  TreeNode &leaf = p.leaf_;
  size_t slot = p.path_.back().slot;
  leaf.refs.insert(leaf.refs.begin() + slot, record);
  leaf.keys.insert(leaf.keys.begin() + slot * order_.length, key, key + order_.length);
  if (leaf.refs.size() <= store_.LeafCapacity())
    store_.Write(p.path_.back().page, leaf);
  else
    SplitUp(p, leaf);
}

void BTree::RemoveFromParent(Position &p, size_t level) {
  for (;; --level) {
    uint32_t page = p.path_[level].page;
    TreeNode node;
    ReadChecked(page, node, level);
    size_t s = p.path_[level].slot;
    size_t length = order_.length;
    size_t k = s < KeyCount(node) ? s : s - 1;  // the last child takes its left neighbour's bound away
    if (KeyCount(node) > 0) node.keys.erase(node.keys.begin() + k * length, node.keys.begin() + (k + 1) * length);
    node.refs.erase(node.refs.begin() + s);
    if (!node.refs.empty()) {
      if (level == 0 && node.refs.size() == 1) {
        // A root with one child hands the tree to it.
        store_.SetRoot(node.refs[0]);
        store_.Free(page);
      } else {
        store_.Write(page, node);
      }
      return;
    }
    if (level == 0) {
      store_.Write(page, TreeNode{});
      return;
    }
    store_.Free(page);
  }
}

bool BTree::Remove(const uint8_t *key, uint32_t record) {
  bool removed = false;
  if (RemoveInPlace(key, record, removed)) {
    if (removed) ++version_;
    return removed;
  }
  Position p;
  if (!Seek(p, key, record)) return false;
  TreeEntry e = p.Entry();
  if (CompareEntry(e.key, e.record, key, record) != 0) return false;
  ++version_;
  TreeNode &leaf = p.leaf_;
  size_t slot = p.path_.back().slot;
  leaf.refs.erase(leaf.refs.begin() + slot);
  leaf.keys.erase(leaf.keys.begin() + slot * order_.length, leaf.keys.begin() + (slot + 1) * order_.length);
  if (!leaf.refs.empty() || p.path_.size() == 1) {
    store_.Write(p.path_.back().page, leaf);
  } else {
    store_.Free(p.path_.back().page);
    RemoveFromParent(p, p.path_.size() - 2);
  }
  return true;
}

void BTree::Build(const std::function<bool(TreeEntry &)> &next) {
  ++version_;
  const size_t length = order_.length;
  struct Built {
    uint32_t page;
    std::vector<uint8_t> bound;
  };
  std::vector<Built> level;
  TreeNode leaf;
  auto flushLeaf = [&] {
    uint32_t page = store_.Allocate();
    store_.Write(page, leaf);
    if (!leaf.refs.empty())
      level.push_back({page, std::vector<uint8_t>(leaf.keys.end() - length, leaf.keys.end())});
    else
      level.push_back({page, {}});
    leaf = TreeNode{};
  };
  TreeEntry e;
  while (next(e)) {
    leaf.refs.push_back(e.record);
    leaf.keys.insert(leaf.keys.end(), e.key, e.key + length);
    if (leaf.refs.size() == store_.LeafCapacity()) flushLeaf();
  }
  if (!leaf.refs.empty() || level.empty()) flushLeaf();
  while (level.size() > 1) {
    std::vector<Built> up;
    for (size_t i = 0; i < level.size();) {
      TreeNode branch;
      branch.leaf = false;
      size_t end = std::min(level.size(), i + store_.BranchCapacity() + 1);
      for (size_t j = i; j < end; ++j) {
        branch.refs.push_back(level[j].page);
        if (j + 1 < end) branch.keys.insert(branch.keys.end(), level[j].bound.begin(), level[j].bound.end());
      }
      uint32_t page = store_.Allocate();
      store_.Write(page, branch);
      up.push_back({page, level[end - 1].bound});
      i = end;
    }
    level = std::move(up);
  }
  store_.SetRoot(level[0].page);
}

std::vector<std::pair<std::vector<uint8_t>, uint32_t>> BTree::Check(std::vector<std::string> &problems) {
  std::vector<std::pair<std::vector<uint8_t>, uint32_t>> entries;
  const size_t length = order_.length;
  std::set<uint32_t> seen;
  size_t leafDepth = SIZE_MAX;
  std::function<void(uint32_t, size_t)> walk = [&](uint32_t page, size_t depth) {
    if (!seen.insert(page).second) {
      problems.push_back("Page " + std::to_string(page) + " is reached twice.");
      return;
    }
    TreeNode node;
    try {
      ReadChecked(page, node, depth);
    } catch (const EngineError &e) {
      problems.push_back("Page " + std::to_string(page) + ": " + e.detail);
      return;
    }
    if (node.leaf) {
      if (leafDepth == SIZE_MAX) leafDepth = depth;
      if (depth != leafDepth) problems.push_back("Leaf page " + std::to_string(page) + " is at another depth.");
      if (node.refs.empty() && depth > 0) problems.push_back("Leaf page " + std::to_string(page) + " is empty.");
      for (size_t i = 0; i < node.refs.size(); ++i) {
        const uint8_t *k = node.keys.data() + i * length;
        if (!entries.empty() &&
            CompareEntry(entries.back().first.data(), entries.back().second, k, node.refs[i]) >= 0)
          problems.push_back("Page " + std::to_string(page) + " holds an entry out of order (record " +
                             std::to_string(node.refs[i]) + ").");
        entries.push_back({std::vector<uint8_t>(k, k + length), node.refs[i]});
      }
      return;
    }
    for (size_t i = 0; i < node.refs.size(); ++i) {
      walk(node.refs[i], depth + 1);
      if (i < KeyCount(node) && !entries.empty() &&
          order_.Compare(entries.back().first.data(), node.keys.data() + i * length) > 0)
        problems.push_back("Page " + std::to_string(page) + " bounds child " + std::to_string(i) + " too low.");
    }
  };
  walk(store_.Root(), 0);
  return entries;
}
