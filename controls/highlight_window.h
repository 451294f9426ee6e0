// A dashed grey frame that marches round a rectangle of its parent window
// to show the current place, such as a cell of the table designer's grid.
#pragma once

#include "platform/mfc/controls.h"

class CHighLights : public CStatic {
 public:
  static constexpr UINT_PTR kTimer = 1;
  static constexpr UINT kTickMilliseconds = 300;
  static constexpr UINT kWindowId = 0xFFFF;

  CHighLights() = default;
  // Frees the window and its timer.
  ~CHighLights() override;

  // Makes the frame over the rectangle (parent coordinates) and starts the
  // march; the first tick shows it. False when the window or its timer
  // cannot be made.
  BOOL Start(const RECT &rect, CWnd *parent);
  // Stops the march and hides the frame.
  void Stop(BOOL borderOnly);
  // Hides the frame and repaints the parent under it; with `borderOnly` only
  // the two-pixel border is repainted.
  void Hide(BOOL borderOnly);

  // The dash phases (0 to 7) of the left, top, right and bottom edges.
  int LeftPhase() const { return m_left; }
  int TopPhase() const { return m_top; }
  int RightPhase() const { return m_right; }
  int BottomPhase() const { return m_bottom; }
  bool Hidden() const { return m_hidden != 0; }
  bool TimerRunning() const { return m_timer != 0; }

 protected:
  void OnTimer(UINT_PTR id);
  void OnPaint();

 private:
  UINT_PTR m_timer = 0;
  int32_t m_left = 0;
  int32_t m_top = 0;
  int32_t m_right = 0;
  int32_t m_bottom = 0;
  int32_t m_hidden = 1;

  DECLARE_MESSAGE_MAP()
};
