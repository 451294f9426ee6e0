// Parses the HTML subset into a plain text with tag events and colour runs,
// turns the events into font runs over a base font, and lays out and draws
// single lines from those runs. The plain text grows as it needs: list
// markers can make it longer than the marked-up input.
#include "forms/html_formatter.h"

#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/win32/gdi/gdi.h"
#include "script/vm/color_names.h"

namespace {

// Fills the counter slot of a UL level, where an OL level keeps the number of its last item (0
// before the first).
constexpr uint16_t kUnorderedListCounter = 0xFFFF;

// The whole tag text has to match apart from case, so "B" and "b" are the same tag but "B " with a
// trailing space is not.
bool TagIs(const std::string &tag, const char *name) { return strcasecmp(tag.c_str(), name) == 0; }

// A quoted value loses its opening quote and the tag's last character.
std::string UnquotedTagValue(const std::string &value) {
  // "red" in quotes has five characters and gives the three in the middle; a lone quote gives an
  // empty text, since the length minus two would wrap around.
  if (value.empty() || value[0] != '"') return value;
  return value.size() >= 2 ? value.substr(1, value.size() - 2) : std::string();
}

// The escapement the caller's base font carries goes with every run font.
HFONT MakeRunFont(const CTextReference &run) { return CreateFontIndirect(&run.font); }

// The shape is centred on the given point. Ellipse and Rectangle leave out the right and bottom
// edge, hence the + 1: centre 10 with half 3 covers pixels 7 to 13.
void DrawBullet(HDC dc, int32_t kind, int32_t centreX, int32_t centreY, int32_t half) {
  HPEN pen = CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
  HGDIOBJ oldPen = SelectObject(dc, pen);
  HGDIOBJ brush = GetStockObject(kind == kBulletHollowSquare ? NULL_BRUSH : BLACK_BRUSH);
  HGDIOBJ oldBrush = SelectObject(dc, brush);
  const int32_t left = centreX - half, top = centreY - half, right = centreX + half + 1, bottom = centreY + half + 1;
  if (kind == kBulletCircle)
    Ellipse(dc, left, top, right, bottom);
  else
    Rectangle(dc, left, top, right, bottom);
  // The pen must be out of the device context before it is deleted; the brush is a stock object
  // and is not deleted.
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldPen);
  DeleteObject(pen);
}

}  // namespace

// Converts points to logical units through the context's resolution and mapping. At 96 dpi with
// equal extents, 2 points are 2.67 units and give 3. Halves round away from zero, so -2 points
// give exactly -3 and a size step can be undone by its negative.
int32_t HtmlPointsToHeight(HDC dc, double points) {
  SIZE window{1, 1}, viewport{1, 1};
  GetWindowExtEx(dc, &window);
  GetViewportExtEx(dc, &viewport);
  // Keeps the division below defined.
  if (viewport.cy == 0) viewport.cy = 1;
  const double exact = points * GetDeviceCaps(dc, LOGPIXELSY) * window.cy / (viewport.cy * 72.0);
  const double rounded = std::trunc(std::fabs(exact) + 0.5);
  return static_cast<int32_t>(exact < 0 ? -rounded : rounded);
}

std::unique_ptr<IFormatHtml> CreateFormatHtml() { return std::make_unique<CFormatHtml>(); }

// ---- parsing ----

void CFormatHtml::AddEvent(uint16_t kind, int32_t value) {
  // The position is the length of the plain text so far, so an event takes effect at the next
  // character appended, and positions never decrease along the list.
  m_events.push_back({static_cast<int32_t>(m_plain.size()), kind, value});
}

// Starts and colours are parallel lists. Two runs may share a start; ColorAt then takes the later
// one.
void CFormatHtml::AddColorRun(COLORREF color) {
  m_colorStarts.push_back(static_cast<int32_t>(m_plain.size()));
  m_colors.push_back(color);
}

// Breaks before the first character are dropped, so a text that opens with a paragraph or heading
// has no empty line on top.
void CFormatHtml::LineBreak() {
  if (!m_plain.empty()) m_plain += '\r';
}

// Walks the input once, copying characters to the plain text and handing each tag to ParseTag;
// null counts as an empty text. Font runs are not built here: ApplyFonts has to follow before the
// new text is laid out.
void CFormatHtml::SetText(const char *text) {
  m_plain.clear();
  m_events.clear();
  m_colorStarts.clear();
  m_colors.clear();
  m_hasText = true;
  if (!text) text = "";
  m_plain.reserve(strlen(text) + 1);
  // A colour run at position 0 exists before any tag is read; ApplyFonts relies on it being the
  // first entry and gives it the caller's default colour.
  AddColorRun(kHtmlDefaultColor);
  const char *p = text;
  while (*p) {
    const unsigned char c = static_cast<unsigned char>(*p);
    if (c == '<') {
      const char *close = strchr(p + 1, '>');
      if (!close) break;  // an unclosed tag drops the rest of the text
      ParseTag(std::string(p + 1, close));
      p = close + 1;
    } else if (c == 0x8D && p[1] == '\n') {
      // This pair leaves nothing behind, not even a space.
      p += 2;
    } else if (c == '\r' && p[1] == '\n' && m_preCount == 0 && m_codeCount == 0) {
      // A line end in the source is only white space here. Inside PRE or CODE the condition fails
      // and both characters are copied by the last branch.
      m_plain += ' ';
      p += 2;
    } else if (c == '\t') {
      m_plain += ' ';
      ++p;
    } else if (c == '"') {
      m_plain += *p++;
      // Inside double quotes everything is copied as it stands, so a "<" there opens no tag and
      // tabs stay tabs. Without a closing quote this runs to the end of the text.
      while (*p) {
        // A backslash before a quote keeps the quoted part open; both characters go into the text.
        if (*p == '\\' && p[1] == '"') {
          m_plain.append(p, 2);
          p += 2;
          continue;
        }
        const char copied = *p++;
        m_plain += copied;
        if (copied == '"') break;
      }
    } else {
      m_plain += *p++;
    }
  }
}

// The name is all the text before the first equals sign, so FONT COLOR=red gives "FONT COLOR" and
// "red". A tag whose name is not listed here has no effect at all, even if its bare form would
// have one.
void CFormatHtml::ParseAssignment(const std::string &tag, size_t equals) {
  const std::string name = tag.substr(0, equals);
  const std::string value = UnquotedTagValue(tag.substr(equals + 1));
  if (TagIs(name, "FONT COLOR")) {
    AddColorRun(ParseColorValue(value.c_str()));
  } else if (TagIs(name, "FONT SIZE")) {
    const int32_t n = static_cast<int32_t>(strtol(value.c_str(), nullptr, 10));
    const char first = value.empty() ? '\0' : value[0];
    // A sign makes the size relative, a plain digit makes it absolute: "+2" is a step of 2, "5" is
    // size 5. "+0" and "12" add no event; the second passes the test on its first digit but not
    // the range.
    if ((first == '+' || first == '-') && n != 0 && n >= -7 && n <= 7)
      AddEvent(kHtmlTagRelativeSize, n);
    else if (first >= '1' && first <= '7' && n >= 1 && n <= 7)
      AddEvent(kHtmlTagAbsoluteSize, n);
  } else if (TagIs(name, "A HREF") || TagIs(name, "A NAME")) {
    // An anchor looks like a link whether it has a target or only a name; the closing tag ends the
    // underline and returns to the default colour.
    AddEvent(kHtmlTagUnderline, 1);
    AddColorRun(m_linkColor);
  }
}

// Writes the marker as ordinary text: a break, three spaces per level, the number or bullet, and a
// space. The second item of an OL inside a UL becomes six spaces and "2. "; an item outside any
// list gets "0. ".
void CFormatHtml::ListItem() {
  LineBreak();
  for (int32_t level = 0; level < m_listDepth; ++level) m_plain += "   ";
  const int32_t depth = m_listDepth;
  const bool inList = depth >= 1 && static_cast<size_t>(depth) <= m_listCounters.size();
  if (inList && m_listCounters[depth - 1] == kUnorderedListCounter) {
    // The X is a placeholder. The events on both sides give it a font run of its own, which
    // LayoutLine cuts to one character and DrawLine replaces with the drawn shape.
    AddEvent(kHtmlTagBullet, depth == 1 ? kBulletCircle : depth == 2 ? kBulletHollowSquare : kBulletFilledSquare);
    m_plain += 'X';
    AddEvent(kHtmlTagBullet, kBulletNone);
  } else {
    int32_t number = 0;
    // The counter is raised before it is written, so a list that starts at 0 numbers its first
    // item 1.
    if (inList) number = m_listCounters[depth - 1] = static_cast<uint16_t>(m_listCounters[depth - 1] + 1);
    m_plain += std::to_string(number) + ".";
  }
  m_plain += ' ';
}

// The order of the tests matters: PRE is handled first, because while it is open other tags are
// shown as text; then come tags with an equals sign, then the ones matched by name. Unknown tags
// disappear from the text.
void CFormatHtml::ParseTag(const std::string &tag) {
  if (TagIs(tag, "PRE")) {
    ++m_preCount;
    AddEvent(kHtmlTagFixed, 1);
    return;
  }
  if (TagIs(tag, "/PRE")) {
    // Tested before the count drops, so a closing tag with no open PRE adds no event.
    if (m_preCount > 0) AddEvent(kHtmlTagFixed, 0);
    m_preCount = std::max(0, m_preCount - 1);
  }
  if (m_preCount > 0) {
    m_plain += "<" + tag + ">";
    // BR is both shown and obeyed inside PRE.
    if (TagIs(tag, "BR")) LineBreak();
    return;
  }
  const size_t equals = tag.find('=');
  if (equals != std::string::npos) {
    ParseAssignment(tag, equals);
    return;
  }
  // Tags that need just one event; the size restore events carry a 0 that ApplyFonts does not
  // read.
  struct Simple {
    const char *name;
    uint16_t kind;
    int32_t value;
  };
  static const Simple kSimpleTags[] = {
      {"B", kHtmlTagBold, 1},       {"/B", kHtmlTagBold, 0},         {"BIG", kHtmlTagRelativeSize, 2},
      {"/BIG", kHtmlTagSizeRestore, 0}, {"SMALL", kHtmlTagRelativeSize, -2}, {"/SMALL", kHtmlTagSizeRestore, 0},
      {"I", kHtmlTagItalic, 1},     {"CITE", kHtmlTagItalic, 1},     {"ADDRESS", kHtmlTagItalic, 1},
      {"/I", kHtmlTagItalic, 0},    {"/CITE", kHtmlTagItalic, 0},    {"/ADDRESS", kHtmlTagItalic, 0},
      {"U", kHtmlTagUnderline, 1},  {"/U", kHtmlTagUnderline, 0},    {"STRIKE", kHtmlTagStrikeout, 1},
      {"/STRIKE", kHtmlTagStrikeout, 0}, {"TT", kHtmlTagFixed, 1},   {"/TT", kHtmlTagFixed, 0},
      {"SUB", kHtmlTagSubscript, 1}, {"/SUB", kHtmlTagSubscript, 0}, {"SUP", kHtmlTagSuperscript, 1},
      {"/SUP", kHtmlTagSuperscript, 0},
  };
  if (TagIs(tag, "/FONT")) {
    // A FONT tag sets either size or colour, and its closing tag does not tell which, so both are
    // ended. The colour goes back to the default, not to that of an outer tag.
    AddEvent(kHtmlTagSizeRestore, 0);
    AddColorRun(kHtmlDefaultColor);
  } else if (TagIs(tag, "/A")) {
    AddEvent(kHtmlTagUnderline, 0);
    AddColorRun(kHtmlDefaultColor);
  } else if (tag.size() == 2 && (tag[0] == 'H' || tag[0] == 'h')) {
    // Other two-letter tags starting with H, such as HR, reach this branch and are dropped by the
    // digit test.
    if (tag[1] >= '1' && tag[1] <= '6') {
      const int32_t n = tag[1] - '0';
      LineBreak();
      AddEvent(kHtmlTagBold, 1);
      // H1 gives a step of 6, H4 gives 0 and H6 gives -4.
      AddEvent(kHtmlTagHeadingStep, 8 - 2 * n);
    }
  } else if (tag.size() == 3 && tag[0] == '/' && (tag[1] == 'H' || tag[1] == 'h')) {
    if (tag[2] >= '1' && tag[2] <= '6') {
      const int32_t n = tag[2] - '0';
      LineBreak();
      AddEvent(kHtmlTagBold, 0);
      // The exact negative of the opening step (-6 for /H1), which is why headings need no entry
      // on the size stack.
      AddEvent(kHtmlTagHeadingStep, 2 * n - 8);
    }
  } else if (TagIs(tag, "STRONG")) {
    AddEvent(kHtmlTagBold, 1);
    AddEvent(kHtmlTagRelativeSize, 1);
  } else if (TagIs(tag, "/STRONG")) {
    AddEvent(kHtmlTagBold, 0);
    AddEvent(kHtmlTagSizeRestore, 0);
  } else if (TagIs(tag, "P") || TagIs(tag, "BR")) {
    LineBreak();
  } else if (TagIs(tag, "/P")) {
    // The first break ends the paragraph, the second leaves an empty line after it.
    LineBreak();
    LineBreak();
  } else if (TagIs(tag, "CODE")) {
    // Unlike PRE, CODE still has its tags interpreted; it only switches the font and keeps the
    // source's line ends.
    ++m_codeCount;
    AddEvent(kHtmlTagFixed, 1);
  } else if (TagIs(tag, "/CODE")) {
    m_codeCount = std::max(0, m_codeCount - 1);
    AddEvent(kHtmlTagFixed, 0);
  } else if (TagIs(tag, "UL") || TagIs(tag, "OL")) {
    ++m_listDepth;
    m_listCounters.push_back(TagIs(tag, "UL") ? kUnorderedListCounter : 0);
    // These spaces also make the text non-empty, so the first item of a list that opens the text
    // still gets its line break.
    m_plain += "   ";
  } else if (TagIs(tag, "/UL") || TagIs(tag, "/OL")) {
    // Depth and counter list shrink together, and a stray closing tag changes neither.
    m_listDepth = std::max(0, m_listDepth - 1);
    if (!m_listCounters.empty()) m_listCounters.pop_back();
  } else if (TagIs(tag, "LI")) {
    ListItem();
  } else {
    for (const Simple &simple : kSimpleTags)
      if (TagIs(tag, simple.name)) {
        AddEvent(simple.kind, simple.value);
        return;
      }
  }
}

// ---- fonts ----

void CFormatHtml::RecordFontRun(int32_t position, const LOGFONTA &font, int32_t superscript, int32_t subscript,
                                int32_t bullet) {
  // Tags at the same position are folded into one run: the caller passes the whole state each
  // time, so the last call holds the effect of all of them. This keeps the starts strictly
  // increasing, with no empty runs.
  std::unique_ptr<CTextReference> run;
  if (!m_fontStarts.empty() && m_fontStarts.back() == position) {
    run = std::move(m_fontRuns.back());
    m_fontRuns.pop_back();
    m_fontStarts.pop_back();
  } else {
    run = std::make_unique<CTextReference>();
  }
  run->font = font;
  run->metricsKnown = false;  // a reused record names another font now
  run->superscriptLevel = superscript;
  run->subscriptLevel = subscript;
  run->bulletKind = bullet;
  m_fontStarts.push_back(position);
  m_fontRuns.push_back(std::move(run));
}

// Replays the events over a working copy of the base font and records a run wherever the font
// changes. Laid-out lines point into the old runs, so they must go through LayoutLine again before
// they are drawn.
void CFormatHtml::ApplyFonts(HDC dc, const LOGFONTA &base, COLORREF defaultColor) {
  m_fontStarts.clear();
  m_fontRuns.clear();
  LOGFONTA font = base;
  // An attribute of the base font counts as one open tag. With a bold base, B raises the count to
  // 2 and /B lowers it to 1, so the text stays bold.
  int32_t bold = base.lfWeight >= 700 ? 1 : 0;
  int32_t italic = base.lfItalic ? 1 : 0, underline = base.lfUnderline ? 1 : 0, strikeout = base.lfStrikeOut ? 1 : 0;
  int32_t fixed = 0, subscript = 0, superscript = 0, sizeOffset = 0, bullet = kBulletNone;
  std::vector<int32_t> sizeStack;
  char savedFace[LF_FACESIZE];
  memcpy(savedFace, base.lfFaceName, sizeof savedFace);
  const BYTE savedPitch = base.lfPitchAndFamily;

  // Guarantees a run for position 0; an event at 0 that changes the font replaces it.
  RecordFontRun(0, base, 0, 0, kBulletNone);
  // Stays true while no event changes the font. Measuring then uses the font the caller has
  // selected in the device context instead of creating one.
  m_plainFlag = true;

  // Counts nested tags and returns whether the font changed: only the first opening sets the
  // attribute, and only the closing that ends the last open level clears it.
  auto flag = [](int32_t &counter, BYTE &attribute, int32_t value) {
    if (value) {
      ++counter;
      if (attribute) return false;
      attribute = 1;
      return true;
    }
    const bool last = counter == 1;
    counter = std::max(0, counter - 1);
    if (!last || !attribute) return false;
    attribute = 0;
    return true;
  };

  for (const HtmlTagEvent &event : m_events) {
    bool change = false;
    switch (event.kind) {
      case kHtmlTagBold:
        if (event.value) {
          ++bold;
          if (font.lfWeight < 700) font.lfWeight = 700, change = true;
        } else {
          const bool last = bold == 1;
          bold = std::max(0, bold - 1);
          if (last && font.lfWeight > 400) font.lfWeight = 400, change = true;
        }
        break;
      case kHtmlTagItalic: change = flag(italic, font.lfItalic, event.value); break;
      case kHtmlTagUnderline: change = flag(underline, font.lfUnderline, event.value); break;
      case kHtmlTagStrikeout: change = flag(strikeout, font.lfStrikeOut, event.value); break;
      case kHtmlTagFixed:
        if (event.value) {
          ++fixed;
          // A base font that is already fixed-pitch keeps its own face.
          if (!(font.lfPitchAndFamily & FIXED_PITCH)) {
            font.lfPitchAndFamily = FIXED_PITCH | FF_MODERN;
            strncpy(font.lfFaceName, "Courier", LF_FACESIZE);
            change = true;
          }
        } else {
          const bool last = fixed == 1;
          fixed = std::max(0, fixed - 1);
          if (last) {
            memcpy(font.lfFaceName, savedFace, sizeof savedFace);
            font.lfPitchAndFamily = savedPitch;
            change = true;
          }
        }
        break;
      case kHtmlTagHeadingStep:
      case kHtmlTagRelativeSize:
        // Only relative sizes save the old offset, for the restore event of their closing tag.
        if (event.kind == kHtmlTagRelativeSize) sizeStack.push_back(sizeOffset);
        sizeOffset += event.value;
        if (event.value != 0) {
          // With a negative height, which GDI takes as character height, subtracting enlarges the
          // font. BIG is 2 steps, 2.8 cut to 2 points, or 3 units at 96 dpi: -13 becomes -16.
          font.lfHeight -= HtmlPointsToHeight(dc, std::trunc(event.value * 1.4));
          change = true;
        }
        break;
      case kHtmlTagAbsoluteSize: {
        // Counted from the base font, not from the current size, with size 3 as the base: size 5
        // is 2 steps larger wherever it stands.
        const LONG target = base.lfHeight - HtmlPointsToHeight(dc, std::trunc((event.value - 3) * 1.4));
        if (target != font.lfHeight) {
          font.lfHeight = target;
          sizeStack.push_back(sizeOffset);
          sizeOffset = event.value - 3;
          change = true;
        }
        break;
      }
      case kHtmlTagSizeRestore: {
        // With nothing saved, the size goes back to offset 0, that of the base font.
        int32_t popped = 0;
        if (!sizeStack.empty()) popped = sizeStack.back(), sizeStack.pop_back();
        if (popped != sizeOffset) {
          font.lfHeight -= HtmlPointsToHeight(dc, std::trunc((popped - sizeOffset) * 1.4));
          change = true;
        }
        sizeOffset = popped;
        break;
      }
      case kHtmlTagSubscript:
      case kHtmlTagSuperscript: {
        // Level n makes the font n points smaller. Closing adds the same n back before the level
        // drops, so nested levels cancel exactly: minus 1, minus 2, plus 2, plus 1.
        int32_t &level = event.kind == kHtmlTagSubscript ? subscript : superscript;
        if (event.value) {
          ++level;
          font.lfHeight -= HtmlPointsToHeight(dc, -level);
        } else if (level > 0) {
          font.lfHeight -= HtmlPointsToHeight(dc, level);
          --level;
        }
        change = true;
        break;
      }
      case kHtmlTagBullet:
        bullet = event.value;
        change = true;
        break;
      default: break;
    }
    if (!change) continue;
    m_plainFlag = false;
    RecordFontRun(event.position, font, superscript, subscript, bullet);
  }

  for (COLORREF &color : m_colors)
    if (color == kHtmlDefaultColor) color = defaultColor;
  // A colour tag at the very start has its own later run at position 0, which ColorAt prefers, so
  // it is not lost here.
  if (!m_colors.empty()) m_colors[0] = defaultColor;
  ReadRunMetrics(dc);
}

// Layout reads every run's metrics; they are read here on the device
// context the runs were built for, so a span never measured still lays out.
void CFormatHtml::ReadRunMetrics(HDC dc) {
  for (auto &run : m_fontRuns) {
    // In the plain case the base font must already be selected in the context, as its metrics are
    // read from there.
    HFONT font = m_plainFlag ? nullptr : MakeRunFont(*run);
    HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
    GetTextMetrics(dc, &run->metrics);
    run->metricsKnown = true;
    if (font) {
      SelectObject(dc, old);
      DeleteObject(font);
    }
  }
}

// Finds the last run starting at or before the position: with starts 0, 5 and 9, position 7 gives
// index 1. It returns 0 with no runs too, so callers check for that first.
size_t CFormatHtml::FontRunAt(int32_t position) const {
  size_t index = 0;
  while (index + 1 < m_fontStarts.size() && m_fontStarts[index + 1] <= position) ++index;
  return index;
}

COLORREF CFormatHtml::ColorAt(int32_t position) const {
  size_t index = 0;
  while (index + 1 < m_colorStarts.size() && m_colorStarts[index + 1] <= position) ++index;
  return m_colors.empty() ? 0 : m_colors[index];
}

// ---- measuring, layout, drawing ----

void CFormatHtml::MeasureText(HDC dc, int32_t start, int32_t length, int32_t *width, int32_t *height) {
  *width = 0;
  *height = 0;
  // The end is taken before the start is clamped: start -2 with length 5 measures characters 0 to
  // 2.
  const int32_t end = std::min<int32_t>(start + length, static_cast<int32_t>(m_plain.size()));
  int32_t position = std::max(0, start);
  while (position < end) {
    const size_t runIndex = m_fontRuns.empty() ? 0 : FontRunAt(position);
    int32_t pieceEnd = end;
    // Each piece stops where the next font run begins, so it can be measured with a single font.
    if (runIndex + 1 < m_fontStarts.size()) pieceEnd = std::min(pieceEnd, m_fontStarts[runIndex + 1]);
    HFONT font = nullptr;
    HGDIOBJ old = nullptr;
    if (!m_plainFlag && !m_fontRuns.empty()) {
      font = MakeRunFont(*m_fontRuns[runIndex]);
      old = SelectObject(dc, font);
    }
    if (!m_fontRuns.empty() && !m_fontRuns[runIndex]->metricsKnown) {
      GetTextMetrics(dc, &m_fontRuns[runIndex]->metrics);
      m_fontRuns[runIndex]->metricsKnown = true;
    }
    SIZE extent{0, 0};
    GetTextExtentPoint32(dc, m_plain.c_str() + position, pieceEnd - position, &extent);
    *width += extent.cx;
    *height += extent.cy;
    if (font) {
      SelectObject(dc, old);
      DeleteObject(font);
    }
    position = pieceEnd;
  }
}

// Cuts the line into pieces of one font and one colour and works out their offsets, the line's
// height and its descent. It uses no device context, only the metrics ApplyFonts has read; before
// that it leaves the line without pieces.
void CFormatHtml::LayoutLine(CLineListEntry &line) {
  line.runs.clear();
  if (m_fontRuns.empty()) return;
  const int32_t end = std::min<int32_t>(line.start + line.length, static_cast<int32_t>(m_plain.size()));
  int32_t lineHeight = 0, tallestUnshifted = -1, baseDescent = 0, subscriptExcess = 0;
  int32_t position = std::max(0, line.start);
  while (position < end) {
    const size_t runIndex = FontRunAt(position);
    int32_t pieceEnd = end;
    if (runIndex + 1 < m_fontStarts.size()) pieceEnd = std::min(pieceEnd, m_fontStarts[runIndex + 1]);
    for (size_t c = 0; c < m_colorStarts.size(); ++c)
      if (m_colorStarts[c] > position) {
        pieceEnd = std::min(pieceEnd, m_colorStarts[c]);
        break;
      }
    CTextReference *run = m_fontRuns[runIndex].get();
    const TEXTMETRICA &metrics = run->metrics;
    if (run->bulletKind != kBulletNone) pieceEnd = position + 1;
    const int32_t spacing = line.leading < 1 ? metrics.tmExternalLeading : line.leading;
    int32_t height = spacing + metrics.tmHeight;
    int32_t offset = metrics.tmHeight - metrics.tmAscent;
    int32_t shift = 0;
    if (run->bulletKind == kBulletNone && (run->superscriptLevel >= 1 || run->subscriptLevel >= 1)) {
      // Each level moves the piece by half the ascent of one piece before it: after a piece with
      // ascent 12, a first-level superscript rises by 6. At the start of a line there is nothing
      // to measure against and the shift is 0.
      const size_t count = static_cast<size_t>(std::max(run->superscriptLevel, run->subscriptLevel));
      for (size_t back = 0; back < count && back < line.runs.size(); ++back)
        shift += line.runs[line.runs.size() - 1 - back].reference->metrics.tmAscent / 2;
      if (run->superscriptLevel >= 1) {
        offset -= shift;
      } else {
        offset += shift;
        // What a subscript needs below its own descent: shifted by 6 with a descent of 3, it adds
        // 3 to the line's descent.
        subscriptExcess = std::max(subscriptExcess, shift - metrics.tmDescent);
      }
      height += shift;
    }
    lineHeight = std::max(lineHeight, height);
    // Shifted pieces do not set the baseline; the tallest unshifted one does. The start value of
    // -1 lets even a piece of height 0 count.
    if (shift == 0 && height > tallestUnshifted) {
      tallestUnshifted = height;
      baseDescent = offset;
    }
    line.runs.push_back({run, height, offset, ColorAt(position), position, pieceEnd - position});
    position = pieceEnd;
  }
  line.height = lineHeight;
  line.descent = baseDescent + subscriptExcess;
}

// Draws a line prepared by LayoutLine and returns its height. The low two bits of the direction
// choose how the pen runs: 0 right, 1 down, 2 left, 3 up.
int32_t CFormatHtml::DrawLine(HDC dc, CLineListEntry &line, RECT rect) {
  const int previousExtra = line.characterExtra ? SetTextCharacterExtra(dc, line.characterExtra) : 0;
  const int direction = line.direction & 3;
  if (direction == 3) rect.right = rect.left + line.height;
  // The pen walks along the text direction from the line's start.
  int32_t pen = direction == 0 ? rect.left : direction == 1 ? rect.top : direction == 2 ? rect.right : rect.bottom;
  const int32_t step = direction == 0 || direction == 1 ? 1 : -1;
  for (CLineDisplayEntry &entry : line.runs) {
    CTextReference &run = *entry.reference;
    HFONT font = MakeRunFont(run);
    HGDIOBJ oldFont = SelectObject(dc, font);
    const COLORREF oldColor = SetTextColor(dc, entry.color);
    const int32_t ascent = run.metrics.tmAscent, average = run.metrics.tmAveCharWidth;
    // Across the line: at 0 and 270 degrees runs of different sizes share
    // a baseline; at 90 and 180 they are drawn at the pen.
    int32_t across = 0;
    // The result is the top of the character cell. With bottom 100 and line descent 4, a font of
    // height 16 and ascent 12 starts at 84, one of height 10 and ascent 8 at 88; both baselines
    // lie at 96.
    if (direction == 0)
      across = rect.bottom + entry.offset - run.metrics.tmHeight - line.descent;
    else if (direction == 3)
      across = rect.right + entry.offset - run.metrics.tmHeight - line.descent;
    else
      across = direction == 1 ? rect.right : rect.bottom;
    const int32_t x = direction == 0 || direction == 2 ? pen : across;
    const int32_t y = direction == 0 || direction == 2 ? across : pen;
    // A piece shorter than the line is placed by measured widths; only a line made of a single
    // piece is justified.
    if (entry.length < line.length) {
      if (run.bulletKind != kBulletNone) {
        // With ascent 12 and average width 8, half is 3, and the centre lies 4 along and 9 into
        // the line.
        const int32_t half = std::min(ascent, average) * 3 / 8;
        const int32_t along = pen + step * average / 2;
        const int32_t into = ascent * 3 / 4;
        const int32_t sign = direction == 0 || direction == 3 ? 1 : -1;
        const bool horizontal = direction == 0 || direction == 2;
        const int32_t centreX = horizontal ? along : across + sign * into;
        const int32_t centreY = horizontal ? across + sign * into : along;
        DrawBullet(dc, run.bulletKind, centreX, centreY, half);
        // The pen moves by the average character width, not by the width of the placeholder X.
        pen += step * average;
      } else {
        int32_t width = 0, height = 0;
        MeasureText(dc, entry.start, entry.length, &width, &height);
        ExtTextOut(dc, x, y, 0, nullptr, m_plain.c_str() + entry.start, entry.length, nullptr);
        pen += step * width;
      }
    } else {
      // Spreads the extra width over the line's gaps. It is reset right after, since the setting
      // stays in the context and would alter later measuring and drawing.
      SetTextJustification(dc, line.justificationWidth, line.gapCount);
      ExtTextOut(dc, x, y, 0, nullptr, m_plain.c_str() + entry.start, entry.length, nullptr);
      SetTextJustification(dc, 0, 0);
    }
    SetTextColor(dc, oldColor);
    SelectObject(dc, oldFont);
    DeleteObject(font);
  }
  if (line.characterExtra) SetTextCharacterExtra(dc, previousExtra);
  return line.height;
}
