// Bubble help: a small bordered pop-up that shows lines of text just above
// a point of the screen for as long as the mouse button that caused it is
// held. It holds the capture meanwhile and closes itself at the button's
// release; it has no timer.
#pragma once

#include <string>
#include <vector>

#include "platform/mfc/wnd.h"

class CBubbleHelp : public CWnd {
 public:
  // `lines` and `anchor` are the caller's and must outlive the bubble.
  CBubbleHelp(const std::vector<std::string> &lines, const POINT &anchor);
  ~CBubbleHelp() override;

  // Shows the bubble, or deletes it at once when it has nothing to show.
  void Show();
  void Measure();

  const std::vector<std::string> &lines;
  const POINT &anchor;
  int maxWidth = 0;
  int lineHeight = 0;
  int totalWidth = 0, totalHeight = 0;
  HWND previousCapture = nullptr;
  HBRUSH background;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void PostNcDestroy() override { delete this; }

 private:
  void Paint();
  // Where the bubble goes: above the anchor, kept on the screen.
  RECT Place() const;
};

// Creates a bubble on the heap and shows it; it deletes itself when it
// closes.
void ShowBubbleHelp(const std::vector<std::string> &lines, const POINT &anchor);
