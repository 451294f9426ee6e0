// The shared prompts and the lock-retry dialog's prompt text and retry step.
#include "foundation/prompts.h"

#include <utility>

#include "foundation/file_association.h"
#include "foundation/file_name.h"
#include "foundation/message_format.h"
#include "foundation/res_string.h"
#include "foundation/startup_switches.h"
#include "foundation/compiler_messages.h"
#include "foundation/error_presenter.h"
#include "foundation/runtime_error.h"
#include "foundation/runtime_host.h"

namespace {

// Message-table texts: the captions of boxes once the run time is ready and
// before.
constexpr int kMessageAlertCaption = 55;
constexpr int kMessageStartupCaption = 70;
// Resource texts.
constexpr UINT kIdReplaceFile = 20533;
constexpr UINT kIdOverwriteFile = 20534;
constexpr UINT kIdConfirmOverwrite = 20535;
constexpr UINT kIdSaveChanges = 20574;
constexpr UINT kIdSaveChangesCaption = 20575;
constexpr UINT kIdRetryTable = 20503;
constexpr UINT kIdRetryRecords = 20504;
// A complete prompt with a record number, unlike kIdRetryTheRecord, which only fills in for an
// empty text inside a prompt.
constexpr UINT kIdRetryRecord = 20505;
constexpr UINT kIdRetryTheRecord = 32215;
constexpr UINT kIdEngineQuestion = 32165;

constexpr size_t kQuestionLength = 515;
constexpr size_t kOverwriteCaptionLength = 80;
constexpr size_t kSaveChangesCaptionLength = 99;

// Turns a button into the answer codes of the callers: 2 for yes, 3 for no, and -1 for anything
// else, Cancel included. Callers must compare with 2 or 3, since all three codes count as true.
int YesNoAnswer(int button) {
  if (button == IDYES) return 2;
  if (button == IDNO) return 3;
  return -1;
}

}  // namespace

void ShowMessageBox(const std::string &text) {
  if (IsRuntimeReady())
    OrvikMessageBox(nullptr, text, CompilerMessage(kMessageAlertCaption), MB_ICONEXCLAMATION, "", 0);
  else
    OrvikMessageBox(nullptr, text, CompilerMessage(kMessageStartupCaption), MB_ICONSTOP, "", 0);
}

// Uses the alert caption and icon whether or not the run time is ready, unlike ShowMessageBox.
void ShowErrorBox(const std::string &text, HWND owner) {
  OrvikMessageBox(owner, text, CompilerMessage(kMessageAlertCaption), MB_ICONEXCLAMATION, "", 0);
}

int AskYesNoCancel(const std::string &caption, const std::string &text, const char *second, bool defaultYes,
                   HWND owner) {
  std::string question = text;
  if (second) question += std::string(" ") + second;
  // The cut comes after joining, so the second part loses its end first: 400 characters, a space
  // and 200 more make 601, and 114 of the second part remain.
  question.resize(std::min(question.size(), kQuestionLength));
  // The box has no Cancel button, despite the method's name; AskSaveChanges calls OrvikMessageBox
  // itself to get one.
  UINT style = MB_YESNO | MB_ICONQUESTION | (defaultYes ? MB_DEFBUTTON1 : MB_DEFBUTTON2);
  return YesNoAnswer(OrvikMessageBox(owner, question, caption, style, "", 0));
}

// The caller's text goes in as the second part, behind a fixed question from the resources. No is
// the default button, and any answer but yes gives false.
bool AskYesNoQuestion(const std::string &text) {
  return AskYesNoCancel(CompilerMessage(kMessageAlertCaption), LoadResString(kIdEngineQuestion), text.c_str(), false,
                        nullptr) == 2;
}

std::string QuotedFileTitle(const std::string &path) {
  // The file-name part, without its extension when the shell knows it.
  std::string title = GetFileNamePart(path.c_str());
  // Cuts at the last dot only, so "a.b.txt" becomes "a.b" when .txt is registered.
  if (IsRegisteredExtension(title.c_str())) title.resize(title.rfind('.'));
  bool quoted = title.size() >= 2 && title.front() == '"' && title.back() == '"';
  // Quotes a title that holds a space or one of the listed signs: "my file.txt" with .txt
  // registered becomes my file in quotes. Titles already quoted, or starting with a colon, stay as
  // they are. The size test keeps a lone quote sign from counting as both ends.
  if (!quoted && !title.empty() && title.front() != ':' && title.find_first_of("\" ,/+=;[]") != std::string::npos)
    title = "\"" + title + "\"";
  return title;
}

// The variant changes only the wording. No is the default, so pressing Enter by habit does not
// agree to the overwrite.
bool AskSaveFile(const std::string &path, bool variant) {
  std::string text = FormatResourceText(variant ? kIdReplaceFile : kIdOverwriteFile, QuotedFileTitle(path).c_str());
  std::string caption = LoadResourceText(kIdConfirmOverwrite, kOverwriteCaptionLength);
  return AskYesNoCancel(caption, text, nullptr, false, nullptr) == 2;
}

// Callers must tell 3 (don't save) from -1 (cancelled). No default is given, so the first button,
// Yes, has it.
int AskSaveChanges(const std::string &path, const std::string &captionSuffix) {
  std::string text = FormatResourceText(kIdSaveChanges, QuotedFileTitle(path).c_str());
  std::string caption = LoadResString(kIdSaveChangesCaption) + std::string(" - ") + captionSuffix;
  caption.resize(std::min(caption.size(), kSaveChangesCaptionLength));
  return YesNoAnswer(OrvikMessageBox(nullptr, text, caption, MB_YESNOCANCEL | MB_ICONQUESTION, "", 0));
}

// An empty text is replaced here, so Prompt can insert m_text without a check. The retry object is
// used later by RetryOnce and must stay alive as long as the dialog.
CRetryLoc::CRetryLoc(uint16_t workArea, int32_t number1, int32_t number2, int32_t number3, std::string text,
                     IRetryObject *retryObject, uint16_t retryArgument)
    : m_workArea(workArea),
      m_number1(number1),
      m_number2(number2),
      m_number3(number3),
      m_text(text.empty() ? LoadResString(kIdRetryTheRecord) : std::move(text)),
      m_retryObject(retryObject),
      m_retryArgument(retryArgument) {}

// The first number decides before the second is looked at: (0, 5, 9) names record 9 and ignores
// the 5, (1, 5, 9) names 5 and 9, and (1, 0, 9) gives the table prompt with the text alone.
std::string CRetryLoc::Prompt() const {
  if (m_number1 == 0) return FormatResourceText(kIdRetryRecord, m_number3, m_text.c_str());
  if (m_number2 != 0) return FormatResourceText(kIdRetryRecords, m_number2, m_number3, m_text.c_str());
  return FormatResourceText(kIdRetryTable, m_text.c_str());
}

// A retry object takes precedence and the work area is then unused. The two report success in
// opposite ways: Retry returns 0, RetryAreaLock returns true.
bool CRetryLoc::RetryOnce() {
  if (m_retryObject) return m_retryObject->Retry(m_retryArgument) == 0;
  return RuntimeHost().RetryAreaLock(m_workArea);
}

int RunRetryDialog(uint16_t workArea, int32_t number1, int32_t number2, int32_t number3, const std::string &text,
                   uint16_t retryArgument, IRetryObject *retryObject) {
  CRetryLoc dialog(workArea, number1, number2, number3, text, retryObject, retryArgument);
  // A server agent shows no dialog: the prompt goes to the error log and the caller gets a cancel
  // at once, without a single RetryOnce.
  if (IsServerAgent()) {
    WriteToErrorLog(dialog.Prompt());
    return IDCANCEL;
  }
  return ErrorPresenter().RunRetryDialog(dialog);
}
