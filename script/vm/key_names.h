// Key labels: the texts by which scripts name keys in menu shortcuts and in
// keyboard stuffing ("CTRL-S", "F2", "SHIFT-F10", "ALT-X", "PGDN"), parsed
// into key values (key_codes.h), and the display texts shown for them.
#pragma once

#include <cstdint>

// The key value of a label (case does not matter; at most 20 characters are
// read): a single character, "F1" to "F10", "CTRL-", "SHIFT-" or (when
// `allowAlt`) "ALT-" forms ("+" may stand for "-"), or one of the key names
// ("LEFTARROW", "PGDN", "BACKTAB", ...). Labels that stand for two keys carry
// the second one as the alternate key (CTRL-S and LEFTARROW both name
// Ctrl+S and the left arrow). A label not recognised raises run-time error
// 323 with the label, or gives 0 when `quiet`.
uint32_t ParseKeyName(const char *label, bool allowAlt, bool quiet);

// The display text of a label: "CTRL+", "SHIFT+" and "ALT+" become the
// resource texts 32800 to 32802, a key name becomes its resource text
// (32811 on); a single character, a function key and anything else are
// kept as written. At most size - 1 characters and a NUL are written.
void KeyNameToDisplayText(const char *label, char *buffer, int size);
