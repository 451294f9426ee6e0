// The engine's input requests: the engine states a question and offers two
// to four named choices; the choice dialog lets the user pick one and ask
// the engine to keep the answer. The engine callback decides whether it may
// open at all; this dialog only asks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/engine/include/corda/records.h"
#include "platform/win32/user/user_types.h"
#include "platform/win32/user/window_procedure.h"

// The choice dialog (templates 1033 to 1035): the question, one radio
// button per choice (its keyword; its help text in the status bar while it
// is picked) and the keep box. The texts are copied out of the request in
// the program's character set.
class CMerlaError {
 public:
  static constexpr int kFirstChoice = 220;
  static constexpr int kKeepBox = 225;
  static constexpr int kQuestion = 226;
  static constexpr int kMostChoices = 4;

  explicit CMerlaError(const EngineInputRequest &request);
  // Centred over the main frame, owned by `owner`; IDOK, IDCANCEL, or -1
  // when the dialog could not be shown.
  INT_PTR DoModal(HWND owner);
  // The choice picked, counted from 1; 0 until OK.
  int16_t Chosen() const { return m_chosen; }
  // Whether the engine is to keep the answer; 0 until OK.
  uint16_t Keep() const { return m_keep; }

 private:
  struct Choice {
    std::string keyword;
    std::string help;
  };

  static INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
  void OnInitDialog(HWND dialog);
  void OnOK(HWND dialog);
  void ShowHelp(size_t choice) const;

  std::vector<Choice> m_choices;
  std::string m_question;
  std::string m_caption;
  int m_template;
  int16_t m_chosen = 0;
  uint16_t m_keep = 0;
};

// Runs the choice dialog over the request and writes the choice and the
// keep flag into it (both 0 when cancelled); true when a choice was made.
bool AnswerEngineInputRequest(EngineInputRequest &request);
