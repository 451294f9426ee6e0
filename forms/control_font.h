// `COrvikFont`: the font object of every form, control and report element.
// It is the font's script properties (face, size, width and styles), the
// screen font made from them when a window asks, and the fonts made for other
// devices. A new font object shares the program's default font until a
// property changes; then it describes a font of its own, made again the next
// time it is asked for.
#pragma once

#include <cstdint>
#include <string>

#include "platform/mfc/supports.h"
#include "platform/win32/gdi/gdi_types.h"

class CNotify;

// Interface 17, in slot order.
class IFontProps {
 public:
  virtual const char *FontName(const char *value, int set) = 0;
  virtual long double FontPointSize(long double value, int set) = 0;
  virtual long double FontWidth(long double value, int set) = 0;
  virtual int32_t FontBold(int32_t value, int set) = 0;
  virtual int32_t FontStrikeout(int32_t value, int set) = 0;
  virtual int32_t FontUnderline(int32_t value, int set) = 0;
  virtual int32_t FontItalic(int32_t value, int set) = 0;
  virtual int32_t FontReserved() = 0;
  virtual HFONT GetFontHandle() = 0;
  // The program's font dialog on the description (titled for the
  // inspector when it gives its object); 1 when a font was chosen.
  virtual int FontBuilder(ISupports *inspected) = 0;
  // The description with the point size ("Arial, 10 bold").
  virtual void SetFontText(const char *text) = 0;
  virtual void GetFontText(std::string &text) = 0;
  // The description without the point size, which reads as 10.
  virtual void SetFontTextNoSize(const char *text) = 0;
  virtual void GetFontTextNoSize(std::string &text) = 0;

 protected:
  ~IFontProps() = default;
};

// Interface 30, in slot order.
class IDbFont {
 public:
  // Kinds 0-4 attach a shared default font, a higher kind the stock object
  // of that number.
  virtual void SelectFontKind(int kind) = 0;
  // The screen font, made from the description when the object has none.
  virtual HFONT GetFont() = 0;
  // With `forDevice` set, a font made for the device context (the printer
  // face in place of the default face), kept until the next one.
  virtual HFONT GetDeviceFont(HDC dc, int forDevice) = 0;
  virtual LOGFONTA BuildLogFont(HDC dc) = 0;
  virtual void ReleaseDeviceFont(HDC dc, int forDevice) = 0;
  virtual int IsDefaultFace() = 0;
  // Takes the font the record describes; a record that makes no font leaves
  // everything as it was.
  virtual void SetLogFont(const LOGFONTA &record) = 0;

 protected:
  ~IDbFont() = default;
};

class COrvikFont final : public CSupports, public IFontProps, public IDbFont {
 public:
  // Shares default font 0, described as the default face at 10 points.
  COrvikFont();
  ~COrvikFont() override;

  void *GetInterface(int id) override;

  const char *FontName(const char *value, int set) override;
  long double FontPointSize(long double value, int set) override;
  long double FontWidth(long double value, int set) override;
  int32_t FontBold(int32_t value, int set) override { return Style(m_bold, value, set); }
  int32_t FontStrikeout(int32_t value, int set) override { return Style(m_strikeout, value, set); }
  int32_t FontUnderline(int32_t value, int set) override { return Style(m_underline, value, set); }
  int32_t FontItalic(int32_t value, int set) override { return Style(m_italic, value, set); }
  int32_t FontReserved() override { return 0; }
  HFONT GetFontHandle() override { return m_font; }
  int FontBuilder(ISupports *inspected) override;
  void SetFontText(const char *text) override { ParseDescription(text, true); }
  void GetFontText(std::string &text) override { text = Description(true); }
  void SetFontTextNoSize(const char *text) override { ParseDescription(text, false); }
  void GetFontTextNoSize(std::string &text) override { text = Description(false); }

  void SelectFontKind(int kind) override;
  HFONT GetFont() override;
  HFONT GetDeviceFont(HDC dc, int forDevice) override;
  LOGFONTA BuildLogFont(HDC dc) override;
  void ReleaseDeviceFont(HDC dc, int forDevice) override;
  int IsDefaultFace() override;
  void SetLogFont(const LOGFONTA &record) override;

  bool IsDefaultKind() const { return m_defaultKind; }

 private:
  int32_t Style(bool &field, int32_t value, int set);
  // After a change: the object describes a font of its own, listeners hear
  // of it (a font they ask for is the new one), then the font made before
  // is deleted.
  void Changed();
  void ReadBack(HFONT font, bool defaultKind);
  void DropFont();
  LOGFONTA LogFontFor(HDC dc, bool forDevice);
  std::string Description(bool withSize) const;
  void ParseDescription(const char *text, bool withSize);

  bool m_ownsFont = false;
  bool m_defaultKind = true;
  HFONT m_font = nullptr;
  HFONT m_deviceFont = nullptr;
  std::string m_face;
  long double m_pointSize = 10;
  long double m_width = 0;
  bool m_bold = false;
  bool m_italic = false;
  bool m_strikeout = false;
  bool m_underline = false;
  CNotify *m_notifier = nullptr;
};

// The default face (resource text 31215) and the face printers take in its
// place (31216).
const std::string &DefaultFontFace();
const std::string &PrinterFontFace();
