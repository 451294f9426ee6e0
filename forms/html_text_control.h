// `COrvikText`, the control behind the script class "HTML": a block of text
// that may carry HTML, a form's label and a report's text element. Its text
// is a value or an expression evaluated when it is shown, formatted through
// a template and function codes. A served form files the formatted text as
// it is (the browser reads its HTML); a form window shows it in a window of
// class "JSText" that only paints.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "forms/html_text_layout.h"
#include "forms/panel_aggregate.h"
#include "forms/panel_object.h"
#include "foundation/var.h"
#include "script/vm/schedule_koral.h"

class CAutoDispatch;
class COrvikFont;
struct ClassDescriptor;

// Interface 51: text formatting and the report text properties. Numeric
// accessors take (value, set) and answer the current value.
class ITextElement {
 public:
  // The number kept for its own sake; nothing reads it.
  virtual int32_t AlignmentNumber(int32_t value, int set) = 0;
  virtual const char *Template(const char *value, int set) = 0;
  virtual const char *Function(const char *value, int set) = 0;
  // Negative values raise 192; stored truncated to whole units.
  virtual long double Leading(long double value, int set) = 0;
  virtual long double Tracking(long double value, int set) = 0;
  virtual long double TrackJustifyThreshold(long double value, int set) = 0;
  virtual long double VerticalJustifyLimit(long double value, int set) = 0;
  // The extent of the whole text laid out on a 10,000 by 10,000 frame;
  // 0 by 0 for an empty text.
  virtual void MeasureExtent(HDC dc, SIZE &size) = 0;
  // The average character width of the control's font; 0 without a
  // device context.
  virtual int32_t GetAverageCharWidth(HDC dc) = 0;
  // The text property evaluated in the control's context when it is an
  // expression; null when there is nothing to call.
  virtual TaskResult EvaluateText() = 0;
  // 0-11: 3 x vertical + horizontal (each 0 top/left, 1 middle/centre,
  // 2 bottom/right).
  virtual int32_t Alignment(int32_t value, int set) = 0;
  virtual int32_t SuppressIfDuplicate(int32_t value, int set) = 0;
  virtual int32_t SuppressIfBlank(int32_t value, int set) = 0;
  virtual void ForgetLastText() = 0;
  virtual int32_t Transparent(int32_t value, int set) = 0;

 protected:
  ~ITextElement() = default;
};

// Interface 50: margins, rotation and alignment inside the frame.
class IPageField {
 public:
  virtual long double MarginHorizontal(long double value, int set) = 0;
  virtual long double MarginVertical(long double value, int set) = 0;
  // 0, 1, 2, 3: turned clockwise by 0, 90, 180, 270 degrees.
  virtual int32_t Rotate(int32_t value, int set) = 0;
  // 0 top, 1 middle, 2 bottom, 3 justified.
  virtual int32_t AlignVertical(int32_t value, int set) = 0;
  // 0 left, 1 centre, 2 right, 3 justified.
  virtual int32_t AlignHorizontal(int32_t value, int set) = 0;

 protected:
  ~IPageField() = default;
};

// The style bits the text item of a served page carries.
int32_t HtmlTextStyleBits(bool bold, bool italic, int32_t alignHorizontal, int32_t alignVertical);

class COrvikText final : public COrvikPanelObject, public ITextElement, public IPageField, public IRender {
 public:
  COrvikText(IControlContainer *container, int16_t nameId);
  ~COrvikText() override;

  // 50, 51 and 141 its own parts, 17 and 30 its font object; the rest as
  // every control.
  void *GetInterface(int id) override;

  // The control's script object, made on first use, with a reference for
  // the caller.
  ISupports *NewScriptFace();

  // The `text` property: any value, or a code block or function evaluated
  // each time the text is shown. A code block or function bound to the
  // control's own script object lets go of it, so that the control does not
  // keep itself alive.
  void TextValue(CVar &value, int set);
  bool TextIsExpression() const { return m_textIsExpression; }
  // The formatted-text tool on a text that is a string, with the form as
  // its context; any other text is refused with a message. 1 when the text
  // was changed.
  int TextBuilder(ISupports *inspected) override;
  // The text a page or a report shows: the evaluated expression or the
  // value, a memo's text (at most 32,000 characters), a blank value's empty
  // text, else the value's display text under the template.
  std::string FormattedText();

  // The control's fragment of a served page at that rectangle (form
  // pixels): nothing while it is not visible.
  void RenderHtml(int32_t left, int32_t top, int32_t width, int32_t height);
  // The control-base slot of a served form: the fragment at the control's
  // rectangle in form pixels.
  void RenderHtml(const RECT &rect) override;

  // ---- ITextElement ----
  int32_t AlignmentNumber(int32_t value, int set) override;
  const char *Template(const char *value, int set) override { return Repainted(StoredText(m_template, value, set), set); }
  const char *Function(const char *value, int set) override { return Repainted(StoredText(m_function, value, set), set); }
  long double Leading(long double value, int set) override {
    return Repainted(NonNegative(m_leading, value, set), set);
  }
  long double Tracking(long double value, int set) override {
    return Repainted(NonNegative(m_tracking, value, set), set);
  }
  long double TrackJustifyThreshold(long double value, int set) override {
    return Repainted(NonNegative(m_trackJustifyThreshold, value, set), set);
  }
  long double VerticalJustifyLimit(long double value, int set) override {
    return Repainted(NonNegative(m_verticalJustifyLimit, value, set), set);
  }
  void MeasureExtent(HDC dc, SIZE &size) override;
  int32_t GetAverageCharWidth(HDC dc) override;
  TaskResult EvaluateText() override;
  int32_t Alignment(int32_t value, int set) override;
  int32_t SuppressIfDuplicate(int32_t value, int set) override { return Flag(m_suppressIfDuplicate, value, set); }
  int32_t SuppressIfBlank(int32_t value, int set) override { return Flag(m_suppressIfBlank, value, set); }
  void ForgetLastText() override { m_lastText.clear(); }
  // Switching it off on a window remakes the window and lets the control's
  // width follow its text again.
  int32_t Transparent(int32_t value, int set) override;

  // ---- IPageField ----
  long double MarginHorizontal(long double value, int set) override;
  long double MarginVertical(long double value, int set) override;
  int32_t Rotate(int32_t value, int set) override { return Repainted(Number(m_rotate, value, set), set); }
  int32_t AlignVertical(int32_t value, int set) override {
    return Repainted(Number(m_alignVertical, value, set), set);
  }
  int32_t AlignHorizontal(int32_t value, int set) override {
    return Repainted(Number(m_alignHorizontal, value, set), set);
  }

  // ---- IRender: the report engine's contract ----
  // Draws the text into the area (twips) with the render flags: 1 stops at
  // the area's bottom (the rest waits for the next call), 2 files the
  // page fragment instead, 4 with 2 only measures. The area's bottom is set
  // to how far the element reached; 0 when the area lies left of it.
  int32_t Render(HDC dc, RECT &area, int32_t flags, int32_t hitList) override;
  int32_t HasMoreOutput() override { return m_drawing.HasMore(); }
  void ResetRender() override { m_drawing.Reset(); }
  int32_t Fixed(int32_t value, int set) override { return Flag(m_fixed, value, set); }
  void RenderRect(RECT &rect, int set) override;
  int32_t VariableHeight(int32_t value, int set) override { return Flag(m_variableHeight, value, set); }
  // Evaluates an expression text once, for what it does to rowsets and
  // variables, and forgets the result.
  void PreEvaluate() override;
  // The last layout left nothing to show.
  int32_t IsBlank() override { return m_blank; }

  // ---- The window "JSText" (html_text_window.cpp) ----
  const char *WindowClassName() override;
  LRESULT HandleWindowMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
  // The text drawn into the device context in twips, the element's corner
  // at the context's origin (printing and pictures of the form).
  void Paint(HDC dc, int flags) override;
  void OnColorChanged() override { InvalidateWindow(true); }
  // The whole window painted again, when there is one.
  void InvalidateWindow(bool erase);

  COrvikFont &Font() { return *m_font; }
  // Draws the lines into the area with the current mapping (Render's
  // drawing without the flags).
  int32_t DrawLines(HDC dc, RECT &area, bool pageBounded);

 private:
  HtmlTextSettings Settings() const;
  // The element's rectangle cut to the area's width and height; with
  // `variableHeight` as tall as the area.
  // Less the border's insets on the device.
  RECT FrameIn(HDC dc, const RECT &area);
  // The control's font on the device context, turned by `rotate`.
  LOGFONTA LayoutFont(HDC dc);
  COLORREF TextColor();
  // The link colour of the nearest page up the parents; blue without one.
  COLORREF LinkColor();
  // Whether the control sits in a report's detail band.
  bool InDetailBand();
  // Duplicate suppression in a detail band: false for the same plain text
  // as last time, which is then not drawn; else it becomes the last text.
  bool KeepsPlainText(const char *plain);
  // The formatter over the formatted text, fonts applied, lines broken;
  // null for an empty layout (or, when drawing, a suppressed duplicate).
  std::unique_ptr<CLineList> BuildLayout(HDC dc, const LOGFONTA &font, COLORREF color, const HtmlTextFrame &frame,
                                         bool drawing);

  template <typename T>
  T Repainted(T result, int set) {
    if (set) InvalidateWindow(true);
    return result;
  }
  // The window's paint: the container's colour (or the control's own, when
  // it is not transparent) off screen, copied over the client area, then
  // the text over it.
  void PaintTextWindow();
  // The brush of the control's own background (owned: delete it) or of the
  // container, by the `color` text.
  HBRUSH OwnBackgroundBrush(bool &owned);
  void FillTextBackground(HDC dc, const RECT &client);

  static const char *StoredText(std::string &field, const char *value, int set) {
    if (set) field = value ? value : "";
    return field.c_str();
  }
  static int32_t Flag(bool &field, int32_t value, int set) {
    if (set) field = value != 0;
    return field;
  }
  static int32_t Number(int32_t &field, int32_t value, int set) {
    if (set) field = value;
    return field;
  }
  // 192 with its text for a negative value (0 is kept when execution goes
  // on), else the value cut to whole units.
  static long double NonNegative(int32_t &field, long double value, int set);

  std::string m_template;
  std::string m_function;
  int32_t m_leading = 0;
  int32_t m_tracking = 0;
  int32_t m_trackJustifyThreshold = 0;
  int32_t m_verticalJustifyLimit = 0;
  int32_t m_alignmentNumber = 0;
  bool m_suppressIfDuplicate = false;
  bool m_suppressIfBlank = false;
  bool m_fixed = false;
  bool m_variableHeight = false;
  bool m_transparent = false;
  std::string m_lastText;
  CVar m_text{};
  bool m_textIsExpression = false;
  int32_t m_marginHorizontal = 0;
  int32_t m_marginVertical = 0;
  int32_t m_rotate = 0;
  int32_t m_alignVertical = 0;
  int32_t m_alignHorizontal = 0;
  bool m_blank = false;
  // The window text follows the plain text of the next layout.
  bool m_textChanged = true;
  CHtmlTextDrawing m_drawing;
  COrvikFont *m_font;  // counted
  CAutoDispatch *m_wrapper = nullptr;
};

const ClassDescriptor &HtmlTextClass();
// The script constructor: new HTML(form [, name]).
ISupports *NewHtmlText(int32_t count, ...);
