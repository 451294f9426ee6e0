// The help object: the help-index library when it is there, else the
// window layer's help call.
#include "controls/hint_weave.h"

#include <string>

#include "foundation/frame_window_handles.h"
#include "foundation/locale.h"
#include "foundation/prompts.h"
#include "foundation/res_string.h"
#include "platform/win32/kernel/module.h"
#include "platform/win32/user/win_help.h"
#include "script/vm/help_topics.h"

namespace {

constexpr UINT kIdNoHelpFile = 20606;

// The buffer has one byte more than the text for the terminator, and the resize drops it again.
std::string AnsiText(const std::string &text) {
  std::string converted(text.size() + 1, '\0');
  LocaleNativeToAnsi(converted.data(), text.c_str());
  converted.resize(text.size());
  return converted;
}

}  // namespace

// The close command goes out only when the library accepted its index, and it must come before
// FreeLibrary, which takes the entry point away.
CHintWeave::~CHintWeave() {
  if (!m_module) return;
  if (m_entry && !m_disabled) m_entry(m_frame, nullptr, kHintWeaveCloseIndex, 0);
  FreeLibrary(m_module);
}

// Both flags are set before anything can fail, so each early return leaves the fallback in use and
// Help does not try to load again.
void CHintWeave::Load() {
  m_tried = 1;
  m_disabled = 1;
  m_module = LoadLibraryA(kLibraryName);
  if (!m_module) return;
  m_entry = reinterpret_cast<EntryPoint>(GetProcAddress(m_module, kEntryName));
  m_frame = GetFrameWindow();
  if (!m_entry) return;
  // The index lies beside the program, never in the current directory.
  const std::string index = AnsiText(ProgramDirectory() + kIndexName);
  if (m_entry(m_frame, index.c_str(), kHintWeaveOpenIndex, 0)) m_disabled = 0;
}

int CHintWeave::Help(UINT command, ULONG_PTR data) {
  if (data == 0) return 0;
  const std::string &helpFile = HelpFilePath();
  if (helpFile.empty()) {
    ShowErrorBox(LoadResString(kIdNoHelpFile), nullptr);
    return 0;
  }
  if (!m_tried) Load();
  if (!m_disabled) return m_entry(m_frame, AnsiText(helpFile).c_str(), command, data);
  // These commands, 4097 to 4103, belong to the index library and are not passed on to WinHelpA.
  if (command >= kHintWeaveFirstCommand && command <= kHintWeaveLastCommand) return 0;
  return WinHelpA(GetFrameWindow(), helpFile.c_str(), command, data);
}

CHintWeave &HintWeave() {
  // The object is made on the first call and destroyed at program exit, which is when the index is
  // closed.
  static CHintWeave hintWeave;
  return hintWeave;
}

void InstallHintWeave() {
  SetProgramHelpCall([](UINT command, ULONG_PTR data) { return HintWeave().Help(command, data); });
}
