// Running designer-written source against a live form: pasted controls and
// the undo of a deletion arrive as a program that takes the form as its
// argument. The program is kept, for the run alone, as "clip.js" in a
// folder made for it that only its owner can enter, so no file of the
// user's and no other user is touched; the program's name is CLIP, by which
// the source reaches its arguments (CLIP.arguments[0]).
#include "ide/formdesigner/clip_source.h"

#include <random>
#include <string>

#include "foundation/file_name.h"
#include "foundation/message_format.h"
#include "foundation/res_string.h"
#include "foundation/runtime_error.h"
#include "foundation/scoped_cell.h"
#include "foundation/scratch_files.h"
#include "foundation/var.h"
#include "ide/formdesigner/source_values.h"
#include "objects/child_objects.h"
#include "platform/mfc/file.h"
#include "platform/win32/kernel/file_management.h"
#include "script/vm/command_strings.h"
#include "script/vm/schedule_koral.h"

namespace {

constexpr UINT kRunClipFormatId = 35157;
constexpr char kClipFileName[] = "clip.js";
constexpr int kFolderAttempts = 100;

// The private folder with the program in it, gone with every file the run
// left there when the run ends however it ends.
class ClipFolder {
 public:
  ClipFolder() {
    std::string base = ScratchFolder();
    if (!base.empty() && base.back() != '\\' && base.back() != '/') base += '\\';
    SECURITY_ATTRIBUTES ownerOnly{};
    ownerOnly.nLength = sizeof ownerOnly;
    // Another process may have taken a name: the next one is tried.
    std::random_device random;
    for (int attempt = 0; attempt < kFolderAttempts && m_folder.empty(); ++attempt) {
      const std::string candidate = base + "VLMCLIP" + std::to_string(random() % 1000000000u);
      if (CreateDirectoryA(candidate.c_str(), &ownerOnly)) m_folder = candidate;
    }
  }
  ~ClipFolder() {
    if (m_folder.empty()) return;
    CFileName compiled = FileName().c_str();
    if (!MakeCompiledFileName(compiled)) DeleteFileA(compiled);
    DeleteFileA(FileName().c_str());
    RemoveDirectoryA(m_folder.c_str());
  }
  ClipFolder(const ClipFolder &) = delete;
  ClipFolder &operator=(const ClipFolder &) = delete;

  bool Made() const { return !m_folder.empty(); }
  const std::string &Folder() const { return m_folder; }
  std::string FileName() const { return m_folder + "\\" + kClipFileName; }

 private:
  std::string m_folder;
};

// The name as the characters of a double-quoted literal.
std::string QuotedLiteralText(const std::string &text) {
  std::string out;
  for (char c : EscapeSourceText(text)) {
    if (c == '"') out += '\\';
    out += c;
  }
  return out;
}

}  // namespace

bool RunClipSource(const std::string &sourceText, ISupports *formObject, HWND owner) {
  ClipFolder folder;
  if (!folder.Made()) {
    ShowErrorMessage(1, ScratchFolder().c_str(), owner);
    return false;
  }
  const std::string fileName = folder.FileName();
  {
    CFile file;
    CFileException failure;
    if (!file.Open(fileName.c_str(), CFile::modeCreate | CFile::modeWrite, &failure)) {
      ShowErrorMessage(1, fileName.c_str(), owner);
      return false;
    }
    file.Write(sourceText.data(), static_cast<UINT>(sourceText.size()));
    file.Close();
  }
  const std::string statement = FormatResourceText(kRunClipFormatId, QuotedLiteralText(fileName).c_str(), "this");
  ScopedCell block;
  if (!MakeCodeBlockFromText(statement.c_str(), *block, true)) {
    ShowErrorMessage(GetErrorWord(), GetErrorText().c_str(), owner);
    return false;
  }
  ScopedCell result;
  const bool ran = GetTaskQueue()->RunNowInto(formObject, CVar::GetCodeBlock(*block), {}, *result);
  MarkChildProperties(formObject, true);
  return ran;
}
