// The compile status of a run with a display: the status window (template
// 1032 of the resource library), a modeless dialog that shows the counts of
// a COMPILE command while it runs and, asked for a summary at the end, the
// same template run modally with its OK button.
#pragma once

#include "platform/win32/user/user_types.h"
#include "script/compiler/compile_status.h"

class WindowCompileStatus : public ICompileStatusDisplay {
 public:
  ~WindowCompileStatus() override;
  // The first update opens the window over the main frame (else the active
  // window); a redraw writes every count into its control.
  void Update(const CompileCounts &counts, bool redraw) override;
  // Messages and summaries go where the console display writes them: the
  // window shows counts only.
  void Message(const std::string &file, const std::string &lineText, const std::string &text) override;
  void FileSummary(const std::string &file, const std::string &summary) override;
  // Closes the window; with `summary` the totals are shown modally first.
  void Close(const CompileCounts &counts, bool summary) override;

  // The status window while one is open, else null.
  HWND Window() const override { return m_window; }

  static constexpr int kTemplate = 1032;

 private:
  HWND m_window = nullptr;
};
