// Character advances of a run on a DC.
#include "platform/win32/gdi/font/text_layout.h"

#include "platform/win32/gdi/mapping.h"

std::vector<LONG> DeviceAdvances(DeviceContext &dc, const FontInstance &font, const char *text, int count) {
  const DcState &state = dc.state;
  LONG extra = WidthToDevice(state, state.charExtra);
  LONG breakExtra = WidthToDevice(state, state.breakExtra);
  int breaks = 0;
  std::vector<LONG> advances(count > 0 ? count : 0);
  for (int i = 0; i < count; ++i) {
    BYTE byte = static_cast<BYTE>(text[i]);
    advances[i] = font.advances[byte] + extra;
    // The justification extra goes to the break characters, the remainder
    // one pixel each to the first ones.
    if (state.breakCount > 0 && byte == font.TextMetrics().tmBreakChar) {
      advances[i] += breakExtra / state.breakCount + (breaks < breakExtra % state.breakCount ? 1 : 0);
      ++breaks;
    }
  }
  return advances;
}
