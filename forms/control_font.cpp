// The font object: its description, the fonts made from it, and the text
// that describes it.
#include "forms/control_font.h"

#include <strings.h>

#include <cstdlib>
#include <cstring>

#include "forms/builder_services.h"
#include "forms/shared_control_rows.h"
#include "foundation/default_fonts.h"
#include "foundation/interface_ids.h"
#include "foundation/notify.h"
#include "foundation/number_text.h"
#include "foundation/res_string.h"
#include "foundation/runtime_error.h"
#include "platform/win32/gdi/gdi.h"

namespace {

// Keeps a font as a description of face, point size, width and styles, and makes GDI fonts from it
// on demand. A property setter changes the description and calls Changed, which forgets the screen
// font and tells listeners; the next GetFont builds a record with LogFontFor and creates the new
// font. SelectFontKind and SetLogFont go the other way: they attach a ready font, and ReadBack
// fills the description from it. m_ownsFont tells a font made here, which must be deleted, from a
// shared or stock one, which must not be.
constexpr UINT kIdDefaultFace = 31215;
constexpr UINT kIdPrinterFace = 31216;
constexpr UINT kIdBoldWord = 31210;
constexpr UINT kIdItalicWord = 31211;
constexpr UINT kIdStrikeoutWord = 31212;
constexpr UINT kIdUnderlineWord = 31213;
constexpr UINT kIdPointSizeText = 30052;
constexpr UINT kIdFontBuilderTitle = 30061;
// A chosen weight from this on reads as bold.
constexpr LONG kFontBuilderBoldWeight = 600;
constexpr int kErrorFontSizeRange = 192;
constexpr long double kDefaultPointSize = 10;
constexpr long double kFontPointsPerInch = 72;
// Stands in a device record until EnumFontsProc finds the face; a face the device does not list
// keeps it.
constexpr BYTE kDeviceFamilyPitch = 0x30;
constexpr int kDefaultKinds = 5;

std::string StyleWord(UINT id) { return LoadResourceText(id, 31); }

// Takes the character set and pitch of the enumerated family whose face is
// the record's.
int CALLBACK EnumFontsProc(const LOGFONTA *font, const TEXTMETRICA *, DWORD, LPARAM data) {
  auto *record = reinterpret_cast<LOGFONTA *>(data);
  if (strcasecmp(font->lfFaceName, record->lfFaceName) == 0) {
    record->lfCharSet = font->lfCharSet;
    record->lfPitchAndFamily = font->lfPitchAndFamily;
  }
  // A nonzero answer keeps the enumeration going, so the last family with a matching face decides.
  return 1;
}

// The DC of the screen for a font that no device asked for.
class FontScreenDc {
 public:
  explicit FontScreenDc(HDC given) : m_dc(given ? given : CreateDC("DISPLAY", nullptr, nullptr, nullptr)),
                                     m_own(!given) {}
  ~FontScreenDc() {
    if (m_own) DeleteDC(m_dc);
  }
  FontScreenDc(const FontScreenDc &) = delete;
  FontScreenDc &operator=(const FontScreenDc &) = delete;
  HDC dc() const { return m_dc; }

 private:
  HDC m_dc;
  bool m_own;
};

int32_t ScreenLogPixelsY() {
  // Measured once, at the first call, and kept for the life of the program.
  static const int32_t dpi = [] {
    FontScreenDc screen(nullptr);
    return GetDeviceCaps(screen.dc(), LOGPIXELSY);
  }();
  return dpi;
}

}  // namespace

const std::string &DefaultFontFace() {
  // LF_FACESIZE - 1 is the longest face a LOGFONTA can hold beside its terminating zero.
  static const std::string face = LoadResourceText(kIdDefaultFace, LF_FACESIZE - 1);
  return face;
}

const std::string &PrinterFontFace() {
  static const std::string face = LoadResourceText(kIdPrinterFace, LF_FACESIZE - 1);
  return face;
}

COrvikFont::COrvikFont() {
  m_font = GetDefaultFont(kDefaultFontPlain);
  ReadBack(m_font, true);
}

COrvikFont::~COrvikFont() {
  m_refCount = kCountDuringCleanup;
  if (m_notifier) m_notifier->Release();
  // The shared default font or a stock object has m_ownsFont false and outlives this object.
  if (m_ownsFont && m_font) DeleteObject(m_font);
  if (m_deviceFont) DeleteObject(m_deviceFont);
}

void *COrvikFont::GetInterface(int id) {
  switch (id) {
    case IID_Self:
    case IID_COrvikFont: return this;
    case IID_IFontProps: return static_cast<IFontProps *>(this);
    case IID_IDbFont: return static_cast<IDbFont *>(this);
    case IID_INotify:
      // Made at the first request, so a font nobody listens to has no notifier and Changed skips
      // the notice.
      if (!m_notifier) m_notifier = new CNotify(this);
      return static_cast<INotify *>(m_notifier);
    default: return CSupports::GetInterface(id);
  }
}

// Fills the description from an existing font. A null font leaves the record zeroed: no face and
// no styles. Default kinds are described as 10 points whatever their height; otherwise the height
// is turned into points, so 26 pixels at 96 dots per inch give 26 * 72 / 96 = 19.5.
void COrvikFont::ReadBack(HFONT font, bool defaultKind) {
  LOGFONTA record{};
  if (font) GetObject(font, sizeof record, &record);
  m_face = record.lfFaceName;
  m_bold = record.lfWeight > 699;
  m_italic = record.lfItalic != 0;
  m_underline = record.lfUnderline != 0;
  m_strikeout = record.lfStrikeOut != 0;
  m_width = 0;
  const long double height = record.lfHeight < 0 ? -record.lfHeight : record.lfHeight;
  m_pointSize = defaultKind ? kDefaultPointSize : height * kFontPointsPerInch / ScreenLogPixelsY();
}

// Leaves m_ownsFont as it was; the caller must set it for the font it attaches next.
void COrvikFont::DropFont() {
  if (m_ownsFont && m_font) DeleteObject(m_font);
  m_font = nullptr;
}

void COrvikFont::Changed() {
  // Listeners asking for the font get the new one; the old one is deleted
  // only after they took it, as a window may hold it until then.
  HFONT old = m_ownsFont ? m_font : nullptr;
  // With no font and m_ownsFont set, a GetFont called from within the notice creates the new font
  // instead of returning the old one.
  m_font = nullptr;
  m_ownsFont = true;
  m_defaultKind = false;
  if (m_notifier) m_notifier->Notify(0);
  if (old) DeleteObject(old);
}

// Setting the value a style already has still counts as a change: the font is made anew and
// listeners are told.
int32_t COrvikFont::Style(bool &field, int32_t value, int set) {
  if (set) {
    field = value != 0;
    Changed();
  }
  return field;
}

const char *COrvikFont::FontName(const char *value, int set) {
  if (set) {
    m_face = value ? value : "";
    Changed();
  }
  // The pointer is into m_face, so it holds only until the face next changes.
  return m_face.c_str();
}

long double COrvikFont::FontPointSize(long double value, int set) {
  if (set) {
    // Written as a negated comparison so that NaN is refused along with zero and negative sizes.
    // The check comes before the assignment, so a refused size leaves the old one in place.
    if (!(value > 0)) RaiseErrorText(kErrorFontSizeRange, LoadResourceText(kIdPointSizeText, 255).c_str());
    m_pointSize = value;
    Changed();
  }
  return m_pointSize;
}

int COrvikFont::FontBuilder(ISupports *inspected) {
  LOGFONTA font = LogFontFor(nullptr, false);
  const std::string title = inspected ? LoadResourceText(kIdFontBuilderTitle, 255) : std::string();
  int points = 0;
  // The dialog works on a local record, so when no font is chosen neither the description nor the
  // current font has been touched.
  if (!ControlFontDialog().RunFontDialog(font, inspected ? title.c_str() : nullptr, points)) return 0;
  // A size the dialog could not give keeps the one the font had, as a
  // size not above 0 is refused everywhere else.
  if (points > 0) m_pointSize = points;
  m_width = 0;
  font.lfFaceName[LF_FACESIZE - 1] = 0;
  m_face = font.lfFaceName;
  // The limit is lower than in ReadBack: a weight of 600 chosen here is bold, while an attached
  // font needs 700.
  m_bold = font.lfWeight >= kFontBuilderBoldWeight;
  m_italic = font.lfItalic != 0;
  m_underline = font.lfUnderline != 0;
  m_strikeout = font.lfStrikeOut != 0;
  Changed();
  if (inspected)
    MarkBuilderChanges(inspected, {kPropIdControlFontName, kPropIdControlFontBold, kPropIdControlFontItalic,
                                   kPropIdControlFontStrikeout, kPropIdControlFontUnderline});
  return 1;
}

long double COrvikFont::FontWidth(long double value, int set) {
  if (set) {
    // The fraction is cut off, not rounded: 6.9 becomes 6.
    m_width = static_cast<long double>(static_cast<int64_t>(value));
    Changed();
  }
  return m_width;
}

// Attaches a ready font without telling listeners, as Changed is not called. The old font has to
// go first, while m_ownsFont still speaks for it.
void COrvikFont::SelectFontKind(int kind) {
  DropFont();
  if (kind >= kDefaultKinds) {
    m_font = static_cast<HFONT>(GetStockObject(kind));
    m_defaultKind = false;
  } else {
    m_font = GetDefaultFont(kind);
    m_defaultKind = true;
  }
  m_ownsFont = false;
  ReadBack(m_font, m_defaultKind);
}

// Turns the description into a record for the given device, or for the screen when it is null. The
// window and viewport extents convert device pixels into the logical units of the DC's mapping;
// they stay 1 to 1 without a given DC.
LOGFONTA COrvikFont::LogFontFor(HDC given, bool forDevice) {
  FontScreenDc device(given);
  HDC dc = device.dc();
  SIZE window{1, 1}, viewport{1, 1};
  if (given) {
    GetWindowExtEx(dc, &window);
    GetViewportExtEx(dc, &viewport);
    if (!viewport.cx) viewport.cx = 1;
    if (!viewport.cy) viewport.cy = 1;
  }
  LOGFONTA record{};
  // Negative, so that GDI takes it as character height without internal leading. 10 points at 96
  // dots per inch give 13.33, plus 0.5 is 13.83, cut to 13 and stored as -13.
  record.lfHeight = -static_cast<LONG>(GetDeviceCaps(dc, LOGPIXELSY) * m_pointSize * window.cy /
                                           (viewport.cy * kFontPointsPerInch) +
                                       0.5L);
  // A width of 0 stays 0, which leaves the choice of width to GDI's font mapper.
  record.lfWidth =
      static_cast<LONG>(GetDeviceCaps(dc, LOGPIXELSX) * m_width * window.cx / (viewport.cx * kFontPointsPerInch) + 0.5L);
  record.lfWeight = m_bold ? FW_BOLD : FW_NORMAL;
  record.lfItalic = m_italic;
  record.lfUnderline = m_underline;
  record.lfStrikeOut = m_strikeout;
  record.lfCharSet = DEFAULT_CHARSET;
  std::strncpy(record.lfFaceName, m_face.c_str(), LF_FACESIZE - 1);
  if (forDevice) {
    // strncpy fills the rest of the field with zeros, so nothing of a longer default face remains
    // behind the printer face.
    if (*record.lfFaceName && strcasecmp(record.lfFaceName, DefaultFontFace().c_str()) == 0)
      std::strncpy(record.lfFaceName, PrinterFontFace().c_str(), LF_FACESIZE - 1);
    record.lfPitchAndFamily = kDeviceFamilyPitch;
    if (*record.lfFaceName) EnumFontFamilies(dc, nullptr, &EnumFontsProc, reinterpret_cast<LPARAM>(&record));
  }
  return record;
}

HFONT COrvikFont::GetFont() {
  // A shared or stock font is returned as it is, even when null; only a font of the object's own
  // is created here.
  if (m_ownsFont && !m_font) {
    const LOGFONTA record = LogFontFor(nullptr, false);
    m_font = CreateFontIndirect(&record);
  }
  return m_font;
}

HFONT COrvikFont::GetDeviceFont(HDC dc, int forDevice) {
  if (!forDevice) return GetFont();
  const LOGFONTA record = LogFontFor(dc, true);
  // Only one device font is kept, so a handle from an earlier call is dead after this and must no
  // longer be selected in a DC.
  if (m_deviceFont) DeleteObject(m_deviceFont);
  m_deviceFont = CreateFontIndirect(&record);
  return m_deviceFont;
}

LOGFONTA COrvikFont::BuildLogFont(HDC dc) { return LogFontFor(dc, true); }

void COrvikFont::ReleaseDeviceFont(HDC, int forDevice) {
  if (forDevice && m_deviceFont) {
    DeleteObject(m_deviceFont);
    m_deviceFont = nullptr;
  }
}

int COrvikFont::IsDefaultFace() { return strcasecmp(m_face.c_str(), DefaultFontFace().c_str()) == 0; }

void COrvikFont::SetLogFont(const LOGFONTA &record) {
  // Created before anything is given up, so a failure leaves font and description intact. The font
  // made from the full record stays in use until the next change, including details the
  // description does not hold.
  HFONT made = CreateFontIndirect(&record);
  if (!made) return;
  if (m_ownsFont && m_font) DeleteObject(m_font);
  m_font = made;
  m_ownsFont = true;
  m_defaultKind = false;
  ReadBack(m_font, false);
}

std::string COrvikFont::Description(bool withSize) const {
  std::string text = m_face;
  const bool anyStyle = m_bold || m_italic || m_strikeout || m_underline;
  if (withSize) {
    std::string size = FormatNumber(m_pointSize, 3, 0);
    // Removes the leading blanks of the formatted number, so that exactly one space follows the
    // comma.
    size.erase(0, size.find_first_not_of(' '));
    text += ", " + size;
  } else if (anyStyle) {
    text += ",";
  }
  if (m_bold) text += " " + StyleWord(kIdBoldWord);
  if (m_italic) text += " " + StyleWord(kIdItalicWord);
  if (m_strikeout) text += " " + StyleWord(kIdStrikeoutWord);
  if (m_underline) text += " " + StyleWord(kIdUnderlineWord);
  return text;
}

// Everything up to the first comma is the face; the rest holds the size and style words. With
// nothing but blanks after the comma, or no comma at all, the face is ignored too and the plain
// default at 10 points results.
void COrvikFont::ParseDescription(const char *text, bool withSize) {
  const std::string description = text ? text : "";
  const size_t comma = description.find(',');
  std::string rest = comma == std::string::npos ? "" : description.substr(comma + 1);
  rest.erase(0, rest.find_first_not_of(' ') == std::string::npos ? rest.size() : rest.find_first_not_of(' '));
  if (rest.empty()) {
    m_face = DefaultFontFace();
    m_pointSize = kDefaultPointSize;
    m_bold = m_italic = m_strikeout = m_underline = false;
  } else {
    m_face = description.substr(0, comma);
    // strtold stops at the first character that is not part of the number: "12 italic" gives 12,
    // while "bold" gives 0 and so falls back to 10.
    const long double size = withSize ? std::strtold(rest.c_str(), nullptr) : kDefaultPointSize;
    m_pointSize = size > 0 ? size : kDefaultPointSize;
    // Style words are matched without regard to case, anywhere after the comma and in any order.
    auto has = [&](UINT id) { return strcasestr(rest.c_str(), StyleWord(id).c_str()) != nullptr; };
    m_bold = has(kIdBoldWord);
    m_italic = has(kIdItalicWord);
    m_strikeout = has(kIdStrikeoutWord);
    m_underline = has(kIdUnderlineWord);
  }
  // Called once after all fields are set, so listeners get one notice and never a half-read
  // description.
  Changed();
}
