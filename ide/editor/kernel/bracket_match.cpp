// Bracket matching: whether the character at the cursor is one of the
// tokens of the kernel's pair table, and the walk to its partner, counting
// nested pairs when the entry (or the command) asks for nesting.
#include <cstring>

#include "ide/editor/kernel/edit_kernel.h"

namespace edit_kernel {

namespace {

// One 7-byte entry of the pair table.
struct BracketPair {
  uint8_t nesting;  // 0 never, 1 always, 2 when the command asks
  uint8_t unused;
  uint8_t twoChar;
  uint8_t open[2];
  uint8_t close[2];
};
static_assert(sizeof(BracketPair) == 7);

bool BracketAt(const std::string &text, int32_t at, const uint8_t *token, int32_t length) {
  if (at < 0 || at + length > static_cast<int32_t>(text.size())) return false;
  return std::memcmp(text.data() + at, token, static_cast<size_t>(length)) == 0;
}

}  // namespace

uint8_t EditKernel::MatchPair(bool forward, bool nestingAsked, bool moveCursor) {
  if (!pairTable || pairCount <= 0 || !LineExists(Cursor().line)) return 0;
  int remainder = 0;
  TextPos at = CursorOffset(&remainder);
  const std::string &text = doc.Line(at.line)->text;
  if (remainder > 0 || static_cast<size_t>(at.column) >= text.size()) return 0;

  BracketPair pair{};
  bool found = false;
  auto c = static_cast<uint8_t>(text[static_cast<size_t>(at.column)]);
  for (int16_t i = 0; i < pairCount && !found; ++i) {
    std::memcpy(&pair, static_cast<const uint8_t *>(pairTable) + i * sizeof(BracketPair), sizeof pair);
    if (forward) {
      found = c == pair.open[0] && (!pair.twoChar || pair.open[1] == 0 ||
                                    (static_cast<size_t>(at.column) + 1 < text.size() &&
                                     static_cast<uint8_t>(text[static_cast<size_t>(at.column) + 1]) == pair.open[1]));
    } else {
      found = c == pair.close[1] && (!pair.twoChar || pair.close[0] == 0 ||
                                     (at.column > 0 && static_cast<uint8_t>(text[static_cast<size_t>(at.column) - 1]) ==
                                                           pair.close[0]));
    }
  }
  if (!found) return 0;
  if (!moveCursor) return 1;

  // Single-character tokens are the first opening and the second closing
  // character.
  int32_t length = pair.twoChar ? 2 : 1;
  const uint8_t *open = pair.open;
  const uint8_t *close = pair.twoChar ? pair.close : pair.close + 1;
  const uint8_t *partner = forward ? close : open;
  const uint8_t *own = forward ? open : close;
  bool nesting = pair.nesting == 1 || (pair.nesting == 2 && nestingAsked);

  int32_t line = at.line;
  int32_t position = forward ? at.column : at.column - (length - 1);
  int depth = 1;
  while (true) {
    position += forward ? 1 : -1;
    const std::string *current = &doc.Line(line)->text;
    while (position < 0 || position + length > static_cast<int32_t>(current->size())) {
      line += forward ? 1 : -1;
      if (!LineExists(line)) return 0;
      current = &doc.Line(line)->text;
      position = forward ? 0 : static_cast<int32_t>(current->size()) - length;
    }
    if (BracketAt(*current, position, partner, length)) {
      if (!nesting || --depth == 0) break;
    } else if (nesting && BracketAt(*current, position, own, length)) {
      ++depth;
    }
  }
  RecordCursor();
  Cursor() = {static_cast<int16_t>(ColumnOfOffset(line, position)), line};
  View().Fix(*this);
  return 1;
}

}  // namespace edit_kernel
