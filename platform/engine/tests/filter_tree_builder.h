// Filter trees built in tests: nodes with their operands, serialised in
// pre-order into the block layout EngineAddRecordFilter reads (header,
// 16-byte node slots, then the literal pool).
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <vector>

namespace filter_tree_builder {

// One node of a tree under construction; serialised in pre-order.
struct TreeNode {
  uint32_t cls, op;
  std::vector<int> words;  // >= 0 a word; -1 - k: operand k; kLiteral: the literal's offset
  std::vector<TreeNode> operands;
  std::vector<uint8_t> literal;
};
constexpr int kLiteral = -1000;

inline TreeNode Field(uint16_t n, const char *name) {
  return {4, 13, {n, kLiteral}, {}, std::vector<uint8_t>(name, name + std::strlen(name) + 1)};
}
inline TreeNode String(const char *s) { return {5, 14, {1, int(std::strlen(s) + 1), kLiteral}, {}, std::vector<uint8_t>(s, s + std::strlen(s) + 1)}; }
template <class T>
TreeNode Constant(uint16_t type, T v) {
  std::vector<uint8_t> bytes(sizeof v);
  std::memcpy(bytes.data(), &v, sizeof v);
  return {5, 14, {type, int(sizeof v), kLiteral}, {}, bytes};
}
inline TreeNode Binary(uint32_t op, TreeNode a, TreeNode b) { return {2, op, {-1, -2}, {a, b}, {}}; }
inline TreeNode Compare(uint32_t op, uint16_t caseInsensitive, uint16_t partial, TreeNode a, TreeNode b) {
  return {3, op, {caseInsensitive, partial, -1, -2}, {a, b}, {}};
}
inline TreeNode Unary(uint32_t op, TreeNode a) { return {1, op, {-1}, {a}, {}}; }
inline TreeNode Expression(const char *text) {
  return {8, 28, {0, 0, 2, kLiteral}, {}, std::vector<uint8_t>(text, text + std::strlen(text) + 1)};
}
enum { kBlank = 1, kNotBlank = 2, kEq = 3, kNe = 4, kGt = 5, kLt = 6, kGe = 7, kLe = 8, kNot = 9, kAnd = 10, kOr = 11 };

inline std::vector<uint8_t> Serialise(const TreeNode &root) {
  std::vector<const TreeNode *> order;
  std::function<void(const TreeNode &)> walk = [&](const TreeNode &n) {
    order.push_back(&n);
    for (const TreeNode &k : n.operands) walk(k);
  };
  walk(root);
  std::map<const TreeNode *, size_t> slot;
  for (size_t i = 0; i < order.size(); ++i) slot[order[i]] = i;
  size_t pool = 10 + 16 * order.size();
  std::vector<uint8_t> literals, block(pool, 0);
  auto put16 = [&](size_t at, uint32_t v) { block[at] = uint8_t(v), block[at + 1] = uint8_t(v >> 8); };
  for (size_t i = 0; i < order.size(); ++i) {
    const TreeNode &n = *order[i];
    size_t at = 10 + 16 * i;
    put16(at, n.cls), put16(at + 4, n.op);
    for (size_t w = 0; w < n.words.size(); ++w) {
      int v = n.words[w];
      uint32_t word = v >= 0 ? uint32_t(v)
                      : v == kLiteral ? uint32_t(literals.size())
                                      : uint32_t(16 * slot[&n.operands[size_t(-1 - v)]]);
      put16(at + 8 + 2 * w, word);
    }
    literals.insert(literals.end(), n.literal.begin(), n.literal.end());
  }
  block.insert(block.end(), literals.begin(), literals.end());
  put16(0, 1), put16(2, uint32_t(block.size())), put16(4, uint32_t(order.size())), put16(6, 10), put16(8, uint32_t(pool));
  return block;
}

}  // namespace filter_tree_builder
