// The records scroll bar: scale, range and thumb worked out from the table
// driver's count, position and last move, and the bar's line, page and thumb
// actions turned back into record moves.
#include "data/access/records_scroll_bar.h"

#include <algorithm>

#include "data/engine/table_driver.h"
#include "platform/win32/user/scroll_bar.h"

namespace {

// For a table that is not a standard database and whose count is unknown, the bar runs from 1 to
// 1000, so a current record shows at 500.
constexpr int32_t kUnknownCount = 1000;

// The numbers match the Win32 SB_ scroll codes, so a code can be compared as it comes. Dragging
// the thumb (5) has no case here and gives no move until the release.
enum ScrollCode : int32_t {
  kLineUp = 0,
  kLineDown = 1,
  kPageUp = 2,
  kPageDown = 3,
  kThumbReleased = 4,
};

}  // namespace

void *CRecordsScrollBar::GetInterface(int id) {
  return id == IID_IRecordsScrollBar ? static_cast<IRecordsScrollBar *>(this) : nullptr;
}

// The range stays at 1 and both counts at 0 until UpdateScrollBar works them out.
void CRecordsScrollBar::AttachScrollBar(HWND window, CMerlaDriver *source) {
  m_window = window;
  m_source = source;
  m_scale = 1.0;
  m_range = 1;
  m_countKnown = false;
  m_count = m_lastCount = 0;
}

// Under an order the record number does not tell the place in that order, so a Koral table shows
// the middle. Otherwise the number, held to m_lastCount, is divided by the scale: record 5000 at
// scale 2.5 gives 2000.
int32_t CRecordsScrollBar::CurrentRecordPosition() const {
  if (m_source->HasOrder() && m_source->IsKoralTable()) return m_range / 2;
  const int64_t number = m_source->IsKoralTable() ? m_source->GetRecordNumber() : m_source->GetPhysicalNumber();
  return static_cast<int32_t>(static_cast<double>(std::min<int64_t>(number, m_lastCount)) / m_scale);
}

bool CRecordsScrollBar::MayScrollPastEnds() const {
  // Share modes: 0 exclusive, 1 shared, 2 read-only.
  return m_source->IsReadOnly() || !m_source->IsExclusive();
}

void CRecordsScrollBar::UpdateScrollBar(bool redraw, int32_t count, bool countKnown, int32_t rowsPerPage,
                                        int32_t kind, bool setPosition) {
  if (!IsReady()) return;
  // The driver's direction number is used as a kind as it stands, so the two numberings must
  // agree.
  if (kind == kScrollKindLastMove) kind = m_source->GetLastMoveDirection();
  m_countKnown = countKnown;
  // Keeps the caller's count, not the one raised below, since RefreshScrollBar passes it in again.
  m_count = count;
  m_rowsPerPage = rowsPerPage;
  int32_t position = 1;
  if (m_source->IsStandardDatabase()) {
    if (!countKnown) count = std::max<int64_t>(count, m_source->GetRecordCount());
    // The last position is the one that shows the final page: 100 records with 20 rows give 81. At
    // least 2 keeps first and last apart.
    const int32_t range = std::max(count + 1 - rowsPerPage, 2);
    m_scale = range > kMaxRange ? static_cast<double>(range) / kMaxRange : 1.0;
    m_range = std::min(range, kMaxRange);
    // Scale, range and this count must be set before CurrentRecordPosition, which reads them.
    m_lastCount = count;
    if (kind == kScrollKindCurrent) position = CurrentRecordPosition();
    if (kind == kScrollKindLast) position = m_range;
  } else {
    if (!countKnown) count = kUnknownCount;
    m_range = std::max(count, 2);
    m_scale = 1.0;
    m_lastCount = count;
    if (kind == kScrollKindCurrent) position = m_range / 2;
    if (kind == kScrollKindLast) position = m_range;
  }
  SetScrollRange(m_window, SB_VERT, 1, m_range, FALSE);
  if (setPosition) SetScrollPos(m_window, SB_VERT, position, redraw);
}

int32_t CRecordsScrollBar::TranslateScroll(int32_t code, int32_t thumb, int32_t rowsPerPage, int32_t &delta) {
  delta = 0;
  if (!IsReady()) return kScrollByDelta;
  const int32_t current = GetScrollPos(m_window, SB_VERT);
  switch (code) {
    case kLineUp:
      delta = current == 1 && !MayScrollPastEnds() ? 0 : -1;
      break;
    case kLineDown:
      delta = current == m_range && !MayScrollPastEnds() ? 0 : 1;
      break;
    case kPageUp:
      // A page move keeps one row in view: 20 rows give -19.
      delta = 1 - rowsPerPage;
      break;
    case kPageDown:
      delta = rowsPerPage - 1;
      break;
    case kThumbReleased:
      // The ends are returned as first and last, because a scaled delta could miss them by
      // rounding.
      if (thumb == 1) return kScrollToFirst;
      if (thumb == m_range) return kScrollToLast;
      delta = static_cast<int32_t>((thumb - current) * m_scale);
      break;
    default:
      break;
  }
  return kScrollByDelta;
}

void CRecordsScrollBar::SetScrollPosition(int32_t kind, int32_t delta, bool redraw, bool setPosition) {
  if (!IsReady()) return;
  int32_t position = 0;
  switch (kind) {
    case kScrollKindFirst:
      position = 1;
      break;
    case kScrollKindLast:
      position = m_range;
      break;
    case kScrollKindCurrent:
      position = GetScrollPos(m_window, SB_VERT);
      break;
    case kScrollKindLastMove:
      switch (m_source->GetLastMoveDirection()) {
        case 0: position = 1; break;
        case 1: position = m_range; break;
        default:
          position = m_source->IsStandardDatabase() ? CurrentRecordPosition() : m_range / 2;
          break;
      }
      break;
    default:
      break;
  }
  if (delta != 0) {
    // From the last record the page that shows it is not scrolled over.
    if (kind == kScrollKindLast)
      delta = delta > 0 ? std::max(delta - m_rowsPerPage, 0) : std::min(delta + m_rowsPerPage, 0);
    const int32_t moved = position + static_cast<int32_t>(delta / m_scale);
    // A move past either end is dropped whole, not clamped, so the thumb stays at the starting
    // position.
    if (moved >= 1 && moved <= m_range) position = moved;
  }
  if (setPosition) SetScrollPos(m_window, SB_VERT, position, redraw);
}

void CRecordsScrollBar::GrowScrollRange() {
  if (!IsReady()) return;
  // Only an unscaled range grows, and no further than kMaxRange; a new scale needs
  // UpdateScrollBar.
  if (m_range <= kMaxRange - 1 && m_scale == 1.0) ++m_range;
  SetScrollRange(m_window, SB_VERT, 1, m_range, TRUE);
}

void CRecordsScrollBar::RefreshScrollBar(int32_t rowsPerPage) {
  if (!IsReady()) return;
  const int32_t current = GetScrollPos(m_window, SB_VERT);
  const int32_t kind = current == 0 ? kScrollKindFirst : current == m_range ? kScrollKindLast : kScrollKindCurrent;
  // With setPosition false only the range is set again.
  UpdateScrollBar(true, m_count, m_countKnown, rowsPerPage, kind, false);
}
