// The About box (frame command 2317): the product picture of the splash
// screen inside the dialog, the available physical memory and the two
// free-resource figures. Alt+I starts a roll of text lines that replaces
// the picture page by page, each page dissolving in over the one before.
#pragma once

#include <cstdint>
#include <memory>
#include <random>

#include "platform/mfc/dialog.h"
#include "shell/splash_screen.h"

// A timed page animation on a dialog: the dialog's timer 1 steps it.
class CAnimationBase {
 public:
  CAnimationBase(HWND window, UINT interval) : m_window(window), m_interval(interval) {}
  virtual ~CAnimationBase() = default;
  virtual void Start() = 0;
  // Ends it; with restore, the picture it covered dissolves back.
  virtual void Stop(bool restore) = 0;
  virtual void NextPage() = 0;
  virtual bool IsFinished() const = 0;

  bool IsRunning() const { return m_running; }
  UINT Interval() const { return m_interval; }

 protected:
  HWND m_window;  // the dialog whose timer runs it
  UINT m_interval;
  bool m_running = false;
};

// The roll of the About box: pages of lines in the default font drawn over
// the button face, on the splash screen's window.
class CCreditsAnimation : public CAnimationBase {
 public:
  CCreditsAnimation(HWND dialog, HWND target);
  ~CCreditsAnimation() override;
  void Start() override;
  void Stop(bool restore) override;
  void NextPage() override;
  bool IsFinished() const override;

 private:
  // Copies the memory context's picture onto the window in random cells.
  void Dissolve();

  HWND m_target;
  int m_width = 0, m_height = 0;
  HDC m_memory = nullptr;
  HGDIOBJ m_originalBitmap = nullptr;
  TEXTMETRICA m_metrics{};
  HBITMAP m_savedPicture = nullptr;
  HBITMAP m_page = nullptr;
  int m_linesPerPage = 0;
  int m_lineCount = 0;
  int m_nextLine = 0;
  // Its own generator, so the scripts' random sequence is never reseeded.
  std::minstd_rand m_random;
};

class CAboutDialog : public CDialog {
 public:
  // The memory figure is the available physical memory in bytes.
  CAboutDialog(CWnd *parent, uint64_t availableMemory);
  ~CAboutDialog() override;

  // From the resource library's template; -1 when it has none.
  INT_PTR DoModal() override;
  BOOL OnInitDialog() override;
  CAnimationBase *Animation() const { return m_animation.get(); }
  CSplashScreen &Picture() { return m_splash; }

 protected:
  LRESULT OnSysCommand(WPARAM wParam, LPARAM lParam);
  void OnTimer(UINT_PTR id);
  DECLARE_MESSAGE_MAP()

 private:
  void Step();

  uint64_t m_availableMemory;
  CSplashScreen m_splash;
  std::unique_ptr<CAnimationBase> m_animation;
};

// "MemAvailable" of /proc/meminfo in bytes; 0 when it cannot be read.
uint64_t ReadAvailableMemory();
// Builds the About box and runs it modally.
void ShowAboutBox(CWnd *parent);
