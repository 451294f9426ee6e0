// Memo documents on real files in a private folder: one file shared by two
// editors, a missing file created and removed again, read-only files, Save
// and Save As (also into a folder that does not exist) and the questions
// asked before a change is given up.
#include "controls/memo_edit.h"
#include "foundation/editor_services.h"
#include "foundation/file_name_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include <sys/stat.h>

#include <cstring>
#include <fstream>

#include <string>

#include "foundation/file_name_dialogs.h"
#include "foundation/foundation_test_support.h"
#include "tests/support/foundation/runtime_error_capture.h"
#include "tests/support/platform/temp_dir.h"

namespace {

// The save dialog, answering with a prepared name (or a cancel).
class ChosenNameDialogs : public IFileNameDialogs {
 public:
  bool ShowFileDialog(CFileName &name, const char *, const char *title, const char *, int, const int *,
                      int) override {
    lastTitle = title ? title : "";
    ++shown;
    if (answer.empty()) return false;
    name = answer.c_str();
    return true;
  }
  const char *PromptForFileName(CFileName &, UINT, int, DWORD) override { return nullptr; }
  std::string answer, lastTitle;
  int shown = 0;
};

class MemoDocumentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previousPresenter_ = SetErrorPresenter(&presenter_);
    previousDialogs_ = SetFileNameDialogs(&dialogs_);
  }
  void TearDown() override {
    SetFileNameDialogs(previousDialogs_);
    SetErrorPresenter(previousPresenter_);
  }
  static std::string Text(CMEdit &editor) {
    EdPos pos;
    editor.Buffer()->GetStartPos(&pos);
    std::string out;
    char chunk[64];
    for (int32_t n; (n = editor.Buffer()->GetText(&pos, chunk, sizeof chunk)) > 0;) out.append(chunk, n);
    return out;
  }
  static void TypeAtStart(CMEdit &editor, const char *text) {
    EdPos pos;
    editor.Buffer()->GetStartPos(&pos);
    editor.Buffer()->InsertText(&pos, text, static_cast<int32_t>(std::strlen(text)));
  }

  ScopedResourceLibrary resources_;
  RecordingPresenter presenter_;
  ChosenNameDialogs dialogs_;
  IErrorPresenter *previousPresenter_ = nullptr;
  IFileNameDialogs *previousDialogs_ = nullptr;
  TempDir dir_;
};

TEST_F(MemoDocumentTest, OneFileInTwoEditorsSharesItsBufferAndOnlyTheLastAsks) {
  const std::string path = dir_.write("shared.txt", "one\r\ntwo\r\n");
  CMEdit first, second;
  ASSERT_EQ(first.OpenFile(path.c_str()), 1);
  ASSERT_EQ(second.OpenFile(path.c_str()), 1);
  EXPECT_EQ(first.Buffer(), second.Buffer());
  TypeAtStart(first, "x");
  EXPECT_EQ(Text(second), "xone\r\ntwo\r\n");
  presenter_.boxes = 0;
  EXPECT_EQ(first.QueryCloseAndDetach(), 1);
  EXPECT_EQ(presenter_.boxes, 0);  // the other editor still holds the text
  presenter_.boxAnswer = IDCANCEL;
  EXPECT_EQ(second.QueryCloseAndDetach(), 0);
  EXPECT_EQ(presenter_.boxes, 1);
  EXPECT_TRUE(second.IsModified());
  presenter_.boxAnswer = IDYES;
  EXPECT_EQ(second.QueryCloseAndDetach(), 1);
  EXPECT_EQ(TempDir::read(path), "xone\r\ntwo\r\n");
}

// A text file is written back as it was read: UTF-8 characters whose last
// byte is 0x8D at line ends, and bytes after an end-of-file mark, stay; a
// typed change is the only difference.
TEST_F(MemoDocumentTest, AFileSavedUnchangedIsWrittenBackByteForByte) {
  const std::string texts[] = {
      "\xE4\xB8\x8D\r\nc\xCC\x8C and \xC4\x8D\r\n\xD1\x8D\r\nlast",
      std::string("before\r\n\x1A" "after the mark\r\n\x1A", 26),
  };
  for (const std::string &text : texts) {
    SCOPED_TRACE(::testing::PrintToString(text));
    const std::string path = dir_.write("kept.txt", text);
    {
      CMEdit editor;
      ASSERT_EQ(editor.OpenFile(path.c_str()), 1);
      EXPECT_EQ(Text(editor), text);
      editor.Buffer()->SetModified(1);
      ASSERT_EQ(editor.Save(false), 1);
      EXPECT_EQ(TempDir::read(path), text);
      TypeAtStart(editor, "typed ");
      ASSERT_EQ(editor.Save(false), 1);
      ASSERT_EQ(editor.QueryCloseAndDetach(), 1);
    }
    EXPECT_EQ(TempDir::read(path), "typed " + text);
  }
}

TEST_F(MemoDocumentTest, AMissingFileIsCreatedAndGoesAgainWhenClosedUnsaved) {
  const std::string path = dir_ / "new.txt";
  {
    CMEdit editor;
    ASSERT_EQ(editor.OpenFile(path.c_str()), 1);
    EXPECT_TRUE(std::ifstream(path).good());
    EXPECT_EQ(editor.Buffer()->GetFlags() & kEdBufCreatedFile, kEdBufCreatedFile);
  }
  EXPECT_FALSE(std::ifstream(path).good());
  // Saved once, it stays.
  CMEdit editor;
  ASSERT_EQ(editor.OpenFile(path.c_str()), 1);
  TypeAtStart(editor, "kept");
  ASSERT_EQ(editor.Save(false), 1);
  ASSERT_EQ(editor.QueryCloseAndDetach(), 1);
  EXPECT_EQ(editor.State() & kMemoSaved, kMemoSaved);
  EXPECT_EQ(TempDir::read(path), "kept");
}

TEST_F(MemoDocumentTest, AReadOnlyFileRefusesEdits) {
  const std::string path = dir_.write("fixed.txt", "abc");
  ASSERT_EQ(chmod(path.c_str(), 0444), 0);
  CMEdit editor;
  ASSERT_EQ(editor.OpenFile(path.c_str()), 1);
  EXPECT_TRUE(editor.Buffer()->IsReadOnly());
  EdPos pos;
  editor.Buffer()->GetStartPos(&pos);
  EXPECT_EQ(editor.Buffer()->InsertChars(&pos, 'x', 1), 0);
  EXPECT_EQ(presenter_.boxText, "This text is read-only and cannot be changed.");
  EXPECT_EQ(Text(editor), "abc");
}

TEST_F(MemoDocumentTest, AnExistingFileThatCannotBeOpenedIsReportedNotEmptied) {
  const std::string folder = dir_ / "folder.txt";
  ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  CMEdit editor;
  EXPECT_EQ(editor.OpenFile(folder.c_str()), 0);
  EXPECT_EQ(presenter_.boxes, 1);
  EXPECT_EQ(editor.Buffer(), nullptr);
  struct stat info {};
  ASSERT_EQ(stat(folder.c_str(), &info), 0);
  EXPECT_TRUE(S_ISDIR(info.st_mode));
}

TEST_F(MemoDocumentTest, SaveAsIntoAMissingFolderFailsAndKeepsTheDocument) {
  const std::string path = dir_.write("draft.txt", "text");
  CMEdit editor;
  ASSERT_EQ(editor.OpenFile(path.c_str()), 1);
  TypeAtStart(editor, "new ");
  dialogs_.answer = dir_ / "no-such-folder/copy.txt";
  presenter_.boxes = 0;
  EXPECT_EQ(editor.Save(true), 0);
  EXPECT_EQ(presenter_.boxes, 1);
  EXPECT_EQ(std::string(editor.FileName()), path);
  EXPECT_EQ(std::string(editor.Buffer()->GetName()), path);
  EXPECT_TRUE(editor.IsModified());
  // The document's own file still saves.
  EXPECT_EQ(editor.Save(false), 1);
  EXPECT_EQ(TempDir::read(path), "new text");

  // Save As to a good name moves the document there.
  const std::string copy = dir_ / "copy.txt";
  dialogs_.answer = copy;
  EXPECT_EQ(editor.Save(true), 1);
  EXPECT_EQ(std::string(editor.FileName()), copy);
  EXPECT_EQ(TempDir::read(copy), "new text");
  EXPECT_EQ(dialogs_.lastTitle, "Save Text As");
  // A cancelled dialog saves nothing.
  dialogs_.answer.clear();
  EXPECT_EQ(editor.Save(true), 0);
}

TEST_F(MemoDocumentTest, AnUntitledFileAsksForANameAndCancelKeepsTheChanges) {
  CMEdit editor;
  ASSERT_EQ(editor.OpenFile(""), 1);
  EXPECT_EQ(editor.State() & (kMemoUntitled | kMemoFileDocument), kMemoUntitled | kMemoFileDocument);
  TypeAtStart(editor, "draft");
  presenter_.boxAnswer = IDCANCEL;
  EXPECT_EQ(editor.SaveIfModified(), 0);
  EXPECT_TRUE(editor.IsModified());
  presenter_.boxAnswer = IDNO;
  EXPECT_EQ(editor.SaveIfModified(), 1);
  EXPECT_FALSE(editor.IsModified());
  TypeAtStart(editor, "again ");
  const std::string path = dir_ / "named.txt";
  dialogs_.answer = path;
  EXPECT_EQ(editor.Save(false), 1);  // untitled: the save becomes a Save As
  EXPECT_EQ(dialogs_.shown, 1);
  EXPECT_EQ(TempDir::read(path), "again draft");
  CString caption;
  editor.GetCaption(caption);
  EXPECT_EQ(std::string(caption), "named.txt - Text");
}

TEST_F(MemoDocumentTest, FilesAreReadInAtTheCaretAndTheSelectionOrTextWrittenOut) {
  const std::string path = dir_.write("main.txt", "ab\r\ncd\r\n");
  const std::string piece = dir_.write("piece.txt", "x\ny");
  CMEdit editor;
  ASSERT_EQ(editor.OpenFile(path.c_str()), 1);
  editor.m_caret.column = 1;
  dialogs_.answer = piece;
  ASSERT_EQ(editor.InsertFile(), 1);
  EXPECT_EQ(Text(editor), "ax\r\nyb\r\ncd\r\n");
  EXPECT_EQ(dialogs_.lastTitle, "Insert File");
  // A missing file is reported and changes nothing.
  dialogs_.answer = dir_ / "missing.txt";
  presenter_.boxes = 0;
  EXPECT_EQ(editor.InsertFile(), 0);
  EXPECT_EQ(presenter_.boxes, 1);
  EXPECT_EQ(Text(editor), "ax\r\nyb\r\ncd\r\n");
  // The whole text, then a selection, written out.
  const std::string whole = dir_ / "whole.txt";
  dialogs_.answer = whole;
  ASSERT_EQ(editor.WriteToFile(), 1);
  EXPECT_EQ(TempDir::read(whole), "ax\r\nyb\r\ncd\r\n");
  editor.SelectMatch(0, 2);  // the caret stands after the inserted text, on "yb"
  const std::string part = dir_ / "part.txt";
  dialogs_.answer = part;
  ASSERT_EQ(editor.WriteToFile(), 1);
  EXPECT_EQ(TempDir::read(part), "yb");
}

// Editors join the program's list at its end and leave it when they go.
TEST_F(MemoDocumentTest, EditorsAreListedInTheOrderTheyWereMade) {
  auto listed = [](std::initializer_list<const CMEdit *> mine) {
    std::vector<const CMEdit *> order;
    for (const CMEdit *editor = CMEdit::FirstEditor(); editor; editor = editor->NextEditor())
      if (std::find(mine.begin(), mine.end(), editor) != mine.end()) order.push_back(editor);
    return order;
  };
  auto *first = new CMEdit, *second = new CMEdit, *third = new CMEdit;
  EXPECT_EQ(listed({first, second, third}), (std::vector<const CMEdit *>{first, second, third}));
  delete second;
  EXPECT_EQ(listed({first, third}), (std::vector<const CMEdit *>{first, third}));
  delete third;
  auto *fourth = new CMEdit;
  EXPECT_EQ(listed({first, fourth}), (std::vector<const CMEdit *>{first, fourth})) << "the end moved back";
  delete first;
  delete fourth;
  for (const CMEdit *editor = CMEdit::FirstEditor(); editor; editor = editor->NextEditor())
    EXPECT_TRUE(editor != first && editor != fourth);
}

// A name a Save As takes stays in the file-name registry (the file commands
// refuse it) until the document moves on or the editor closes; a name that
// another part of the program registered is never given up by an editor.
TEST_F(MemoDocumentTest, TheNameASaveAsTookIsReleasedWhenTheEditorCloses) {
  IFileNameManager *registry = GetFileNameManager();
  const std::string path = dir_.write("named.txt", "text");
  const std::string copy = dir_ / "copy.txt", other = dir_ / "other.txt";
  registry->Register(path.c_str(), 0);  // held by someone else
  for (int ending = 0; ending < 3; ++ending) {
    SCOPED_TRACE(ending);
    auto editor = std::make_unique<CMEdit>();
    ASSERT_EQ(editor->OpenFile(path.c_str()), 1);
    EXPECT_FALSE(editor->HoldsRegisteredName()) << "opening takes no name";
    TypeAtStart(*editor, "x");
    dialogs_.answer = copy;
    ASSERT_EQ(editor->Save(true), 1);
    EXPECT_TRUE(registry->IsRegistered(copy.c_str()));
    dialogs_.answer = other;
    ASSERT_EQ(editor->Save(true), 1);
    EXPECT_FALSE(registry->IsRegistered(copy.c_str())) << "the old name goes";
    EXPECT_TRUE(registry->IsRegistered(other.c_str()));
    if (ending == 0) editor->Close();
    else if (ending == 1) ASSERT_EQ(editor->OpenFile(""), 1);
    editor.reset();
    EXPECT_FALSE(registry->IsRegistered(other.c_str()));
    EXPECT_TRUE(registry->IsRegistered(path.c_str())) << "another's registration stays";
  }
  EXPECT_TRUE(registry->Release(path.c_str()));
}

// Run and compile save the document first and stop when that fails; run
// builds its command around the escaped file name, and the compile hook
// sees the name out of the file-name registry, which holds it again after.
TEST_F(MemoDocumentTest, RunAndCompileSaveFirstAndHandTheFileOn) {
  struct Tools : IEditorCommands, IEditorTools {
    void PlayFunctionKey(int, bool, bool) override {}
    void ExecuteCommand(const std::string &text) override { calls.push_back("run " + text); }
    void BuildExpression(const std::string &) override {}
    void CompileHook(const std::string &name) override {
      calls.push_back(std::string("compile ") + (GetFileNameManager()->IsRegistered(name.c_str()) ? "held" : "free"));
    }
    std::vector<std::string> calls;
  } tools;
  IEditorCommands *previousCommands = SetEditorCommands(&tools);
  IEditorTools *previousTools = SetEditorTools(&tools);
  const std::string path = dir_.write("it's odd.js", "? 1");
  CMEdit editor;
  ASSERT_EQ(editor.OpenFile(path.c_str()), 1);
  TypeAtStart(editor, "x");
  editor.RunDocument();
  EXPECT_EQ(TempDir::read(path), "x? 1") << "saved first";
  std::string escaped;
  for (char c : path) escaped += c == '\'' ? std::string("\\'") : std::string(1, c);
  ASSERT_EQ(tools.calls.size(), 1u);
  EXPECT_EQ(tools.calls[0], "run _sys.scripts.run(\"" + escaped + "\")");

  // Held by this editor after a Save As to the same kind of name.
  const std::string program = dir_ / "program.js";
  dialogs_.answer = program;
  ASSERT_EQ(editor.Save(true), 1);
  tools.calls.clear();
  editor.CompileDocument();
  EXPECT_EQ(tools.calls, std::vector<std::string>{"compile free"});
  EXPECT_TRUE(GetFileNameManager()->IsRegistered(program.c_str())) << "held again";

  // An untitled document whose name prompt is cancelled runs nothing.
  CMEdit untitled;
  ASSERT_EQ(untitled.OpenFile(""), 1);
  TypeAtStart(untitled, "y");
  dialogs_.answer.clear();
  tools.calls.clear();
  untitled.RunDocument();
  untitled.CompileDocument();
  EXPECT_TRUE(tools.calls.empty());
  SetEditorTools(previousTools);
  SetEditorCommands(previousCommands);
}

}  // namespace
