// The memo editor's help commands, through the program's help object.
#include <algorithm>
#include <string>

#include "controls/hint_weave.h"
#include "controls/memo_edit.h"
#include "foundation/locale.h"
#include "platform/win32/user/win_help.h"

namespace {

constexpr UINT kHelpOnWordCommand = 2301;
// The help index's lookup of a word: find it, choose its topic, show it.
constexpr UINT kIndexFindWord = 4100;
constexpr UINT kIndexChooseTopic = 4101;
constexpr UINT kIndexShowTopic = 4102;
constexpr ULONG_PTR kEditorTopic = 140;
constexpr size_t kMostWordLength = 64;

struct MemoHelpRequest {
  UINT id;
  UINT command;
  ULONG_PTR data;
};
constexpr MemoHelpRequest kMemoHelpRequests[] = {
    {2302, 11, 1}, {2304, 1, 5}, {2305, 1, 3}, {2306, 1, 2}, {2316, 4, 1},
};

// The selection as a help key: without its leading and trailing blanks,
// in capitals; empty when that is not 1 to 64 characters.
std::string HelpWord(std::string text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  text = text.substr(first, text.find_last_not_of(' ') - first + 1);
  if (text.size() > kMostWordLength) return "";
  std::transform(text.begin(), text.end(), text.begin(), [](char c) { return CharToUpper(c); });
  return text;
}

}  // namespace

void CMEdit::HelpCommand(UINT command) {
  CHintWeave &help = HintWeave();
  if (command == kHelpOnWordCommand) {
    const std::string word = HelpWord(HasSelection() ? SelectedText() : std::string());
    const auto key = reinterpret_cast<ULONG_PTR>(word.c_str());
    if (!word.empty() && help.Help(kIndexFindWord, key) && help.Help(kIndexChooseTopic, key) &&
        help.Help(kIndexShowTopic, key))
      return;
    help.Help(HELP_CONTEXT, kEditorTopic);
    return;
  }
  for (const MemoHelpRequest &request : kMemoHelpRequests)
    if (request.id == command) help.Help(request.command, request.data);
}
