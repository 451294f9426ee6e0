// The help command, the workspace's help requests, the help-topic
// expression and the rewriting of keyword topics. The help engine is the
// platform's (win_help.h); the main window is not needed to find a topic, so
// none is passed.
#include "script/vm/help_topics.h"

#include "foundation/locale.h"
#include "foundation/res_string.h"
#include "platform/win32/kernel/module.h"
#include "platform/win32/user/win_help.h"
#include "foundation/compiler_messages.h"
#include "script/compiler/keyword_table.h"
#include "foundation/prompts.h"
#include "foundation/runtime_error.h"
#include "foundation/var.h"
#include "script/vm/command_strings.h"
#include "script/vm/conversions.h"
#include "script/vm/value_stack.h"
#include "script/vm/work_area_names.h"

#include <cctype>
#include <cstring>
#include <vector>

namespace {

constexpr UINT kNoHelpFileText = 20606;
constexpr UINT kDefaultTopicText = 20617;
constexpr const char *kProgramHelpFile = "VELMO.HLP";
constexpr size_t kMaxKeywordLength = 32;

std::string helpFilePath;
ProgramHelpCall programHelpCall = nullptr;

struct HelpTopicExpression {
  std::string text;  // empty: none is set
  uint16_t workArea = 0;  // the names it reads are that area's fields
} topicExpression;

// Keeps another work area selected for as long as it lives, whatever way
// the evaluation ends.
class CSelectedWorkArea {
 public:
  explicit CSelectedWorkArea(uint16_t workArea) : areas_(WorkAreaNames()), previous_(areas_.CurrentWorkArea()) {
    areas_.SelectWorkArea(workArea);
  }
  ~CSelectedWorkArea() { areas_.SelectWorkArea(previous_); }
  CSelectedWorkArea(const CSelectedWorkArea &) = delete;
  CSelectedWorkArea &operator=(const CSelectedWorkArea &) = delete;

 private:
  IWorkAreaNames &areas_;
  uint16_t previous_;
};

std::string Cut(std::string text) {
  if (text.size() > kMaxHelpTopic) text.resize(kMaxHelpTopic);
  return text;
}

// Steps 2 to 4 of showing a topic: the default for an empty one, keyword
// rewriting for the program's own help file, ANSI text to the engine.
void ShowTopic(std::string topic) {
  if (topic.empty()) topic = LoadResourceText(kDefaultTopicText, kMaxHelpTopic);
  const size_t separator = helpFilePath.find_last_of("\\/:");
  const std::string fileName = separator == std::string::npos ? helpFilePath : helpFilePath.substr(separator + 1);
  if (fileName == kProgramHelpFile) ExpandTopicKeywords(topic);
  std::vector<char> ansi(topic.size() * 2 + 1);
  LocaleNativeToAnsi(ansi.data(), topic.c_str());
  CallProgramHelp(HELP_PARTIALKEY, reinterpret_cast<ULONG_PTR>(ansi.data()));
}

}  // namespace

void SetHelpFilePath(const std::string &path) { helpFilePath = path; }
const std::string &HelpFilePath() { return helpFilePath; }

ProgramHelpCall SetProgramHelpCall(ProgramHelpCall call) {
  ProgramHelpCall previous = programHelpCall;
  programHelpCall = call;
  return previous;
}

int CallProgramHelp(UINT command, ULONG_PTR data) {
  if (programHelpCall) return programHelpCall(command, data);
  return WinHelpA(nullptr, helpFilePath.c_str(), command, data);
}

void FindProgramHelpFile() {
  const std::string path = ProgramDirectory() + kProgramHelpFile;
  helpFilePath = HelpFileExists(path.c_str()) ? path : "";
}

void SetHelpTopicExpression(const std::string &expression, uint16_t workArea) {
  topicExpression = HelpTopicExpression{expression, workArea};
}

std::string EvaluateHelpTopic(bool raise) {
  if (topicExpression.text.empty()) return "";
  // The evaluation is quiet: its error stays pending, to be raised again
  // only when the help command asked.
  CVar result{};
  CVar::Init(result);
  bool evaluated;
  {
    CSelectedWorkArea area(topicExpression.workArea);
    evaluated = EvaluateExpressionText(topicExpression.text.c_str(), result);
  }
  if (!evaluated) {
    CVar::Clear(result);
    if (raise) RaiseLastError();
    return "";
  }
  std::string topic;
  // A field gives its value, which is a topic only when it is a text.
  if ((result.tag >= TAG_FIELD_FIRST && result.tag <= TAG_SQL_LAST) || result.tag == TAG_FIELD_BY_NAME)
    CVar::Assign(CVar(result), result);
  if (result.tag == TAG_STRING) {
    topic = Cut(CVar::GetText(result));
  } else if (raise) {
    CVar::Clear(result);
    RaiseTypeError(kExpectString);
    return "";
  }
  CVar::Clear(result);
  return topic;
}

void ExpandTopicKeywords(std::string &topic) {
  std::string out;
  size_t i = 0;
  while (i < topic.size()) {
    if (topic[i] == ' ') {
      out += topic[i++];
      continue;
    }
    size_t end = i;
    while (end < topic.size() && std::isalpha(static_cast<unsigned char>(topic[end]))) ++end;
    if (end == i || end - i > kMaxKeywordLength) break;
    std::string word = topic.substr(i, end - i);
    for (char &c : word) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const int32_t token = LookupReservedWord(word.c_str(), word.size());
    if (token < 0) break;
    out += KeywordText(token);
    i = end;
  }
  out += topic.substr(i);
  topic = Cut(out);
}

void ShowHelpForTopic(std::string topic) {
  if (topic.empty()) topic = EvaluateHelpTopic(true);
  ShowTopic(topic);
}

void ShowHelp(UINT command, ULONG_PTR data) {
  if (command == HELP_CONTEXT || command == HELP_HELPONHELP || command == HELP_FINDER) {
    CallProgramHelp(command, data);
    return;
  }
  ShowTopic(EvaluateHelpTopic(false));
}

void HelpCommand() {
  if (helpFilePath.empty()) {
    DropTop();
    ShowErrorBox(LoadResourceText(kNoHelpFileText, kMaxHelpTopic), nullptr);
    return;
  }
  std::string topic = PopTopText();
  if (topic.rfind("  ", 0) == 0) {
    const size_t first = topic.find_first_not_of(' ');
    topic.erase(0, (first == std::string::npos ? topic.size() : first) - 1);  // one blank stays
  }
  topic = Cut(topic);
  for (char &c : topic) c = CharToUpper(c);
  DropTop();
  ShowHelpForTopic(topic);
}
