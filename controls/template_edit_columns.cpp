// The template edit's column work: literals refreshed and skipped, ranges
// blanked, characters collected and placed again, room made for an
// insertion, gaps closed after a deletion, and the decimal point and date
// separator keys that move typed digits into place.
#include <algorithm>

#include "controls/template_edit.h"
#include "foundation/runtime_settings.h"

namespace {

// Moves typed characters between the columns of a template while the literals stay in place. Text
// and template share one index, so column i of m_text is judged by letter i of m_template.
// CollectChars lifts characters out of a range and leaves blanks, and PlaceChars sets them down
// again against one edge; the point key, the date separator key, gap closing and insertion before
// the decimal point are built on that pair. SnapForward finds the next column that can take typing
// and refreshes the literals it passes.
bool TemplateEditIsSign(char ch) { return ch == '+' || ch == '-'; }

}  // namespace

char CStringEdit::LiteralChar(int position) const {
  char letter = position < static_cast<int>(m_template.size()) ? m_template[static_cast<size_t>(position)] : ' ';
  const RuntimeSettings &settings = GetRuntimeSettings();
  if (letter == ',') return settings.thousandsSeparator;
  if (letter == '.' && IsNumericEditing()) return settings.decimalPoint;
  return letter;
}

int CStringEdit::WorkingWidth() const {
  if (m_template.empty() || static_cast<int>(m_template.size()) >= m_nMaxLength) return m_nMaxLength;
  return static_cast<int>(m_template.size());
}

int CStringEdit::TemplatePoint() const {
  size_t point = m_template.find('.');
  return point == std::string::npos ? -1 : static_cast<int>(point);
}

// Narrower than IsLiteral: a sign in a literal column, or anything but the separator in a comma
// column of numeric entry, counts as content, so CollectChars carries it along instead of leaving
// it behind.
bool CStringEdit::IsFixedLiteral(int position) const {
  if (!IsLiteral(position)) return false;
  char held = position < TextLength() ? m_text[static_cast<size_t>(position)] : ' ';
  const RuntimeSettings &settings = GetRuntimeSettings();
  if (m_bNumericEntry && m_template[static_cast<size_t>(position)] == ',' && held != settings.thousandsSeparator)
    return false;
  if (TemplateEditIsSign(held) && held != settings.decimalPoint) return false;
  return true;
}

// A position that is no literal comes back unchanged, and literals that run to the end give the
// text length. Under (999) 999-9999, position 4 passes the parenthesis and the blank and gives 6.
int CStringEdit::SnapForward(int position) {
  const int length = TextLength();
  const RuntimeSettings &settings = GetRuntimeSettings();
  // Read before the loop, which may write a literal over this very blank.
  const bool startedOnBlank = position < length && m_text[static_cast<size_t>(position)] == ' ';
  const int point = TemplatePoint();
  while (position < length && IsLiteral(position)) {
    char &held = m_text[static_cast<size_t>(position)];
    if (held == ' ') held = LiteralChar(position);
    // Crossing the point in numeric entry turns blank decimals into zeros: "12.  " under 99.99
    // becomes "12.00".
    if (m_bNumericEntry && position == point)
      for (int i = point + 1; i < length && i < static_cast<int>(m_template.size()); ++i)
        if (m_template[static_cast<size_t>(i)] == '9' && m_text[static_cast<size_t>(i)] == ' ')
          m_text[static_cast<size_t>(i)] = '0';
    ++position;
    if (position < length && position < static_cast<int>(m_template.size())) {
      char letter = m_template[static_cast<size_t>(position)];
      if (letter == ',')
        m_text[static_cast<size_t>(position)] = startedOnBlank ? ' ' : settings.thousandsSeparator;
      else if (letter == '.' && IsNumericEditing())
        m_text[static_cast<size_t>(position)] = settings.decimalPoint;
    }
  }
  return position;
}

void CStringEdit::SkipLiteralsLeft(bool extend) {
  while (m_nCaret > 0 && IsLiteral(m_nCaret)) {
    char letter = m_template[static_cast<size_t>(m_nCaret)];
    if ((letter == ',' || letter == '.') && m_nCaret < TextLength()) m_text[static_cast<size_t>(m_nCaret)] = LiteralChar(m_nCaret);
    SetCaret(m_nCaret - 1, extend);
  }
  // A template that begins with literals leaves no editable place on the
  // left: the caret goes back to the first one.
  if (IsLiteral(m_nCaret)) SetCaret(SnapForward(m_nCaret), extend);
}

// Resets the columns from up to but not including to, and leaves the text's length alone. In
// numeric entry "1,234.50" under 9,999.99 becomes " ,   .00".
void CStringEdit::BlankRange(int from, int to) {
  const RuntimeSettings &settings = GetRuntimeSettings();
  const int point = TemplatePoint();
  to = std::min(to, TextLength());
  for (int i = std::max(from, 0); i < to; ++i) {
    char letter = i < static_cast<int>(m_template.size()) ? m_template[static_cast<size_t>(i)] : ' ';
    char &held = m_text[static_cast<size_t>(i)];
    if (m_bNumericEntry) {
      if (letter == '.' && IsLiteral(i))
        held = settings.decimalPoint;
      else if (letter == ',')
        held = settings.thousandsSeparator;
      else if (letter == '9' && point >= 0 && i > point)
        held = '0';
      else
        held = ' ';
    } else if (IsLiteral(i)) {
      held = LiteralChar(i);
    } else {
      held = ' ';
    }
  }
}

// Gaps vanish from the result: "1 2" comes back as "12" and leaves three blanks behind.
std::string CStringEdit::CollectChars(int from, int to) {
  std::string out;
  to = std::min(to, TextLength());
  int i = std::max(from, 0);
  while (i < to && (IsFixedLiteral(i) || m_text[static_cast<size_t>(i)] == ' ')) ++i;
  for (; i < to; ++i) {
    char &held = m_text[static_cast<size_t>(i)];
    if (IsFixedLiteral(i) || held == ' ') continue;
    out += held;
    held = ' ';
  }
  return out;
}

// position is the last column to fill when rightToLeft is set, otherwise the first. Characters
// that find no column are dropped, from the front of chars in the first case and from its end in
// the second. Columns that receive nothing are not cleared, so callers collect before they place.
void CStringEdit::PlaceChars(const std::string &chars, int position, bool rightToLeft) {
  if (rightToLeft) {
    int p = std::min(position, TextLength() - 1);
    for (size_t k = chars.size(); k-- > 0;) {
      while (p >= 0 && IsLiteral(p)) --p;
      if (p < 0) return;
      m_text[static_cast<size_t>(p--)] = chars[k];
    }
  } else {
    int p = std::max(position, 0);
    for (char ch : chars) {
      while (p < TextLength() && IsLiteral(p)) ++p;
      if (p >= TextLength()) return;
      m_text[static_cast<size_t>(p++)] = ch;
    }
  }
}

// True means the caret column may take the new character; false means numeric entry has no column
// for it there.
bool CStringEdit::MakeRoomForInsert() {
  if (m_bNumericEntry) {
    if (m_nCaret >= TextLength()) return false;
    m_nCaret = SnapForward(m_nCaret);
    const int point = TemplatePoint();
    if (point < 0 || m_nCaret < point) {
      int lastInteger = (point < 0 ? TextLength() : point) - 1;
      if (m_nCaret > lastInteger) return false;
      std::string moved = CollectChars(m_nCaret, lastInteger);
      PlaceChars(moved, lastInteger, true);
      m_text[static_cast<size_t>(m_nCaret)] = ' ';
    } else {
      int end = std::min(TextLength(), static_cast<int>(m_template.size()));
      if (m_nCaret >= end) return false;
      // The last decimal falls off so that the length holds: with the caret just after the point,
      // "1.25" under 9.99 becomes "1.02".
      m_text.insert(static_cast<size_t>(m_nCaret), 1, '0');
      m_text.erase(static_cast<size_t>(end), 1);
    }
    return true;
  }
  if (m_template.empty()) {
    // No template: the text is one run, and a padded field keeps its length.
    InsertAt(' ');
    return true;
  }
  int runEnd = m_nCaret;
  const int limit = static_cast<int>(m_template.size());
  while (runEnd < limit && !IsLiteral(runEnd)) ++runEnd;
  if (m_nCaret < TextLength()) {
    // Adding a blank here and dropping the last character of the run keeps the literals behind it
    // in their columns: with the caret on 1, "(555) 123-4567" becomes "( 55) 123-4567".
    m_text.insert(static_cast<size_t>(m_nCaret), 1, ' ');
    if (runEnd < TextLength()) m_text.erase(static_cast<size_t>(runEnd), 1);
  }
  return true;
}

// Closes the hole toward the decimal point: integer digits slide right, decimals slide left. With
// the 3 of "  1234.50" removed (from 4, to 5) the text becomes "   124.50" and the caret goes to
// 5.
void CStringEdit::CloseGap(int from, int to) {
  if (!IsNumericEditing()) return;
  const int length = TextLength();
  const int point = TemplatePoint();
  if (point < 0) {
    PlaceChars(CollectChars(0, from), to - 1, true);
  } else if (from > point) {
    PlaceChars(CollectChars(to, length), from, false);
  } else {
    // A range across the point is closed on each side separately, so no digit passes from one side
    // to the other.
    if (to > point) PlaceChars(CollectChars(to, length), point + 1, false);
    PlaceChars(CollectChars(0, from), std::min(to, point) - 1, true);
  }
  if (from <= 0 && to >= length) {
    m_nCaret = SnapForward(0);
  } else if (point < 0 || from <= point) {
    m_nCaret = SnapForward(std::min(to, length));
  }
}

// The kind of a linked value decides before the template does. Dates return ahead of
// DeleteSelection, so their selection is still there for the caller.
bool CStringEdit::DecimalPointTyped() {
  const char decimalPoint = GetRuntimeSettings().decimalPoint;
  bool numeric;
  if (IsDataLinked() && EntryValueIsNumeric(LinkedValue())) {
    numeric = true;
  } else if (IsDataLinked() && (EntryValueIsDate(LinkedValue()) || EntryValueIsDateTime(LinkedValue()))) {
    return false;
  } else {
    numeric = IsNumericTemplate();
  }
  DeleteSelection();
  // Searched after the deletion, which can change the text. Unlike TemplatePoint, this looks for
  // the run-time character in the text itself.
  size_t found = m_text.find(decimalPoint);
  const int point = found == std::string::npos ? -1 : static_cast<int>(found);
  if (!numeric) {
    if (point < 0 || !IsNumericTemplate()) return false;
    SetCaret(SnapForward(point), false);
    return true;
  }
  if (HasFunction('Z')) {
    if (point < 0) return false;
    if (m_nCaret >= point) return true;
    PlaceChars(CollectChars(0, point), point - 1, true);
    RedrawRange(0, point);
    SetCaret(SnapForward(point + 1), false);
    return true;
  }
  // With no point in the text the key is used up without effect, and rings only when confirm is
  // on.
  if (point < 0) {
    if (GetRuntimeSettings().confirm) RingBell();
    return true;
  }
  if (m_nCaret < point) {
    PlaceChars(CollectChars(0, point), point - 1, true);
    InvalidateAll();
  }
  if (m_nCaret <= point) SetCaret(point + 1, false);
  return true;
}

bool CStringEdit::DateSeparatorTyped() {
  if (!m_bDateValue) return false;
  const char separator = GetRuntimeSettings().dateSeparator;
  DeleteSelection();
  size_t found = m_text.find(separator, static_cast<size_t>(std::min(m_nCaret, TextLength())));
  // Just past a separator (the part before it was typed full and the caret
  // stepped over it): the typed one is that separator, and the caret stays
  // at the start of the next part instead of skipping it.
  if (m_nCaret > 0 && m_nCaret <= TextLength() && m_text[static_cast<size_t>(m_nCaret) - 1] == separator) return true;
  if (found == std::string::npos) return false;
  const int next = static_cast<int>(found);
  size_t previous = m_nCaret > 0 ? m_text.rfind(separator, static_cast<size_t>(m_nCaret) - 1) : std::string::npos;
  const int start = previous == std::string::npos ? 0 : static_cast<int>(previous) + 1;
  // Only the part around the caret is aligned: in "1 /  /  " with the caret on 1, start is 0 and
  // next is 2, so the digit moves to column 1.
  PlaceChars(CollectChars(start, next), next - 1, true);
  RedrawRange(start, next);
  SetCaret(next + 1, false);
  return true;
}
