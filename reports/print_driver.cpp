// The layout of one line of a "?" segment on a character device: word wrap
// to a width and the tab stops between the pieces.
#include "reports/print_driver.h"

#include <algorithm>
#include <cstring>

#include "foundation/tab_stops.h"

namespace {

// White space and control characters in the classic C classification end a
// word.
bool IsWrapStop(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte <= 0x20 || byte == 0x7F;
}

}  // namespace

void CopyDriverText(const char *text, char *buffer, size_t size) {
  if (!buffer || size == 0) return;
  const size_t length = std::min(std::strlen(text ? text : ""), size - 1);
  if (length) std::memcpy(buffer, text, length);
  buffer[length] = '\0';
}

size_t WrapToWidth(const char *text, size_t length, size_t width, bool breakWords, uint16_t &consumed,
                   int32_t &notAtTab, int32_t &lineEnded, char *out, size_t outSize) {
  const size_t limit = std::min(width, outSize);
  size_t placed = 0, at = 0;
  bool widthReached = false;
  notAtTab = 1;
  lineEnded = 0;
  while (at < length && text[at] == ' ' && placed < limit) out[placed++] = text[at++];
  for (;;) {
    const size_t wordStart = at, placedBeforeWord = placed;
    while (at < length && placed < limit && !IsWrapStop(text[at])) out[placed++] = text[at++];
    if (at >= length) break;
    if (!IsWrapStop(text[at])) {
      // The word does not fit: alone on the line it is cut at the width when
      // words may break, else it waits for the next line.
      if (!(placedBeforeWord == 0 && breakWords)) {
        placed = placedBeforeWord;
        at = wordStart;
      }
      widthReached = true;
      break;
    }
    const char stop = text[at];
    if (stop == '\r' || stop == '\n') {
      ++at;
      if (at < length && (text[at] == '\r' || text[at] == '\n') && text[at] != stop) ++at;
      lineEnded = 1;
      break;
    }
    if (stop == '\t') {
      notAtTab = 0;
      break;
    }
    breakWords = false;  // copying goes on past a stop: a later word is never cut
    if (stop != ' ') {
      ++at;  // other control characters are dropped
      continue;
    }
    while (at < length && text[at] == ' ' && placed < limit) out[placed++] = text[at++];
    if (placed >= limit) {
      widthReached = true;
      break;
    }
  }
  if (widthReached && notAtTab) {
    while (at < length && (text[at] == ' ' || text[at] == '\t')) ++at;
    if (at < length && (text[at] == '\r' || text[at] == '\n')) {
      const char first = text[at++];
      if (at < length && (text[at] == '\r' || text[at] == '\n') && text[at] != first) ++at;
    }
  }
  consumed = static_cast<uint16_t>(at);
  return placed;
}

int PutSegmentOnCharacterDevice(IPrintDriver &driver, SegmentRequest &request) {
  size_t remaining = request.width > 0 ? static_cast<uint16_t>(request.width) : 0;
  const long double endColumn = driver.GetColumn() + remaining;
  bool firstPiece = request.breakWords & 1;
  size_t used = 0;
  const size_t length = request.length;
  char piece[kWrapBufferSize];
  for (;;) {
    uint16_t consumed = 0;
    int32_t notAtTab = 1, lineEnded = 0;
    const size_t placed = WrapToWidth(request.text + used, length - used, remaining, firstPiece, consumed, notAtTab,
                                      lineEnded, piece, sizeof piece);
    used += consumed;
    request.lineEnded = lineEnded;
    if (placed == 0 && (consumed > 0 || used >= length || request.text[used] != '\t')) break;
    firstPiece = false;
    if (placed) driver.PutText(piece, placed, request.flags, &request.attributes);
    remaining -= std::min(remaining, placed);
    bool full = false;
    while (used < length && request.text[used] == '\t' && !full) {
      const long double stop = NextTabStop(driver.GetColumn());
      if (stop < endColumn) {
        driver.GoToColumn(stop);
        remaining = static_cast<size_t>(endColumn - stop);
      } else {
        full = true;
      }
      ++used;
    }
    if (notAtTab || full) break;
  }
  return static_cast<int>(used);
}
