// `COrvikLine`, the control behind the script class "Rule": a line between
// two end points held in the form's units, drawn by its form as a
// horizontal rule at its top (with a white line under it) and written into
// a served page as a horizontal rule of its pen width. It never has a
// window of its own: its form draws it on its own surface.
#pragma once

#include <cstdint>

#include "forms/panel_aggregate.h"
#include "forms/panel_object.h"
#include "objects/class_descriptor.h"

class CAutoDispatch;

class COrvikLine final : public COrvikPanelObject, public IWndPosition {
 public:
  COrvikLine(IControlContainer *container, int16_t nameId);
  ~COrvikLine() override;

  ISupports *NewScriptFace();
  void *GetInterface(int id) override;

  // 0 to 4 (solid, dash, dot, dash-dot, dash-dot-dot); any other value
  // keeps the style.
  int32_t Pen(int32_t value, int set);
  // The pen width: negative raises 192 while the form runs and is ignored
  // while it is designed.
  int32_t Size(int32_t value, int set);
  // The ends in form units; `top` sets both ends' y, so that a line set
  // through it stays horizontal.
  long double LineLeft(long double value, int set);
  long double LineTop(long double value, int set);
  long double Bottom(long double value, int set);
  long double Right(long double value, int set);
  void FlipDirection() { m_direction = !m_direction; }

  // The control's geometry is the ends': left and top set the first end
  // (top both ends' y). In a form window width and height are the pixel
  // rectangle's in form units and a set changes nothing; without one
  // (report pages) a set places the second end that far from the first.
  long double Left(long double value, int set) override { return LineLeft(value, set); }
  long double Top(long double value, int set) override { return LineTop(value, set); }
  long double Width(long double value, int set) override;
  long double Height(long double value, int set) override;
  void UnitMeasures(long double &left, long double &top, long double &width, long double &height) override {
    left = Left(0, 0);
    top = Top(0, 0);
    width = Width(0, 0);
    height = Height(0, 0);
  }
  // Left and top from the first corner; with `resize` the second end at the
  // other corner.
  void SetPositionFromCorners(long double top, long double left, long double bottom, long double right,
                              int resize) override;
  bool Direction() const { return m_direction; }

  // The rule at the line's top, from its leftmost end, as wide as the ends
  // lie apart, whatever its pen, colour and direction.
  void RenderHtml(const RECT &rect) override;

  // ---- On its form's surface (line_window.cpp) ----
  // Makes no window: the first time the line goes before the other kinds
  // of controls in its form's list (lines are drawn under them), it is
  // shown from now on and the form repaints.
  void CreateControlWindow() override;
  // The place of the line on the form painted again.
  void Refresh();
  // Draws the line at its top in its colour with its pen (solid from a
  // width of 2 on); on a form a white line goes one pixel under it.
  // Without a form window the ends are device units. Nothing before the
  // line is shown, nor while a running form hides it. Mode
  // kLinePaintZoomed scales the form's pixels to the paint info's zoom.
  static constexpr int kLinePaintZoomed = 1;
  void Paint(HDC dc, int mode) override;
  // The painter on report pages (its aggregate's render callback): 0 when
  // the line starts outside the area (twips); with flag 2 the rule filed
  // as the page's item at its place in pixels; otherwise drawn at its top
  // across its width in twips, as wide as its pixels on a form.
  static int32_t PaintForReport(COrvikPanelObject &control, HDC dc, const RECT &area, int32_t flags, int32_t);
  void OnColorChanged() override { Refresh(); }
  bool IsShown() const { return m_shown; }

 private:
  // The pixel rectangle bounding the two ends, less the scroll offsets,
  // and the direction they lie in.
  void PixelRectFromEnds();
  // The form window the line is drawn on; null without one.
  HWND HostWindow();
  // An end moved: the old place and the new one painted again.
  void EndsChanged();
  // A pen of the line's colour and style, `width` device units wide.
  HPEN CreateLinePen(int32_t width);
  static void DrawRule(HDC dc, HPEN pen, int32_t y, int32_t from, int32_t to);

  long double m_top = 0;
  long double m_left = 0;
  long double m_bottom = 0;
  long double m_right = 0;
  int32_t m_pen = 0;
  int32_t m_size = 2;
  bool m_direction = true;
  bool m_shown = false;
  CAutoDispatch *m_wrapper = nullptr;
};

const ClassDescriptor &RuleClass();
// The script constructor: new Rule(form [, name]).
ISupports *NewRule(int32_t count, ...);
