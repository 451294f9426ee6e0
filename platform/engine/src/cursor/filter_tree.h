// Filter trees: the record format in which a caller hands a condition to
// the engine, validated, decoded and compiled into nodes that judge a
// record's bytes. Expression-text nodes ("left op right") go to the host's
// expression compiler, as index keys do; a text outside that form, or one
// the host cannot compile, leaves its part of the tree undecided, and the
// filter's callback decides such records.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/src/koral/dbf_header.h"
#include "platform/engine/src/paradox/px_header.h"

class HostExpression;
class LanguageDriver;

enum class Truth { False, True, Undecided };

// What a tree is compiled against: the fields as the cursor numbers them
// (a Koral table's, or a Paradox table's in paradoxFields), the Koral
// table's header (the host's expressions see all its fields; Paradox
// tables have none, so their expression texts are left to the callback)
// and the language driver (character order and case).
struct FilterSource {
  std::vector<DbfField> fields;
  std::vector<PxField> paradoxFields;
  const DbfHeader *header = nullptr;
  const LanguageDriver *driver = nullptr;
};

class FilterTree {
 public:
  // Reads a tree of at most `limit` bytes (the size its header gives must
  // fit); kEngBadFilterTree, with the reason, for anything malformed or a
  // comparison of values of different types.
  static std::unique_ptr<FilterTree> Compile(const uint8_t *block, size_t limit, const FilterSource &source);
  ~FilterTree();

  // The record's verdict; kEngCallbackFailed when the host fails to
  // evaluate an expression text for it.
  Truth Evaluate(const uint8_t *record, uint32_t recordNumber) const;
  // Whether some part is left to the filter's callback.
  bool Undecided() const { return undecided_; }
  size_t NodeCount() const;

  struct Node;

 private:
  FilterTree();
  std::vector<Node> nodes_;
  const LanguageDriver *driver_ = nullptr;
  bool undecided_ = false;
};

// Whether an expression text has the one form a tree may carry: an operand,
// one of + - * / ** $, an operand; operands are names of the fields given,
// numbers, .T./.F., {dates} and strings in "", '' or [].
bool ExpressionTextWellFormed(const std::string &text, const std::vector<DbfField> &fields);
