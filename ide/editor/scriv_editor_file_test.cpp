// The code-editor view with real files, as a user drives it: keys typed
// through the key maps and command 2018 save the bytes (line ends, a last
// line without one, a trailing Ctrl-Z) with the backup of the first save
// only; a save that cannot write keeps the old file and says 20511; a
// missing file is created and goes again when the view closes unsaved; two
// views of one file edit one text; a line too long fails the load with the
// warning and keeps an insertion out; the find and replace dialogs (a
// scripted double) drive the view; and the view prints its pages.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "controls/search_replace.h"
#include "foundation/error_presenter.h"
#include "foundation/file_name_dialogs.h"
#include "foundation/insert_mode.h"
#include "foundation/mem_text_file_stream.h"
#include "foundation/res_string.h"
#include "foundation/resource_library.h"
#include "foundation/settings_test_support.h"
#include "ide/editor/editor_host.h"
#include "ide/editor/editor_test_fixture.h"
#include "ide/editor/kernel/kernel_shortcuts.h"
#include "ide/editor/kernel/kernel_status.h"
#include "ide/editor/scriv_editor.h"
#include "platform/mfc/cmd_ui.h"
#include "platform/mfc/file_call_table.h"
#include "platform/mfc/resource_handle.h"
#include "platform/mfc/wnd.h"
#include "platform/win32/kernel/kernel_test_support.h"
#include "platform/win32/kernel/last_error.h"
#include "platform/win32/kernel/module.h"
#include "platform/win32/user/focus.h"
#include "platform/win32/user/messages.h"
#include "platform/win32/user/testing/test_window_class.h"
#include "platform/win32/user/testing/window_test_session.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_procedure.h"

namespace editor {
namespace {

// Every box the view shows, as "text", answered with `answer`.
class BoxRecorder : public IErrorPresenter {
 public:
  int MessageBox(HWND, const std::string &text, const std::string &caption, UINT, const std::string &,
                 DWORD) override {
    boxes.push_back(text);
    captions.push_back(caption);
    return answer;
  }
  int RunExitPanel(CExitPanel &) override { return IDCANCEL; }
  int RunRetryDialog(CRetryLoc &) override { return IDCANCEL; }
  std::vector<std::string> boxes, captions;
  int answer = IDOK;
};

// The file dialogs: each answers the next name given, or nothing.
class ScriptedFileDialogs : public IFileNameDialogs {
 public:
  bool ShowFileDialog(CFileName &name, const char *, const char *title, const char *, int, const int *,
                      int) override {
    titles.push_back(title);
    if (names.empty()) return false;
    name = names.front().c_str();
    names.erase(names.begin());
    return true;
  }
  const char *PromptForFileName(CFileName &, UINT, int, DWORD) override { return nullptr; }
  std::vector<std::string> names, titles;
};

// The find and replace dialogs as their contract tells them to search: the
// typed text, the block dropped, the boundary flag from where the search
// starts, the count reset, then Find Next (and for the replace dialog
// Replace All).
class ScriptedSearchDialogs : public ISearchDialogs {
 public:
  void RunFind(ISearchReplace &editor, HWND) override { Search(editor); }
  void RunReplace(ISearchReplace &editor, HWND) override {
    MemoSearchRecord *record = Search(editor);
    std::snprintf(record->replaceText, sizeof record->replaceText, "%s", replacement.c_str());
    replaced = editor.Replace(true);
  }
  MemoSearchRecord *Search(ISearchReplace &editor) {
    MemoSearchRecord *record = editor.GetSearchRecord();
    prepared = record->findText;
    std::snprintf(record->findText, sizeof record->findText, "%s", typed.c_str());
    record->flags = (record->flags & ~(kSearchBackwards | kSearchMatchCase | kSearchWholeWords)) | direction;
    editor.ClearSelection();
    record->flags &= ~(kSearchAtMatch | kSearchPassedEnd);
    const bool backward = direction & kSearchBackwards;
    if (backward ? editor.IsAtEnd() : editor.IsAtStart()) record->flags |= kSearchPassedEnd;
    record->replaceCount = 0;
    found = editor.FindNext();
    return record;
  }
  std::string typed, replacement, prepared;
  uint32_t direction = 0;
  int found = -1, replaced = -1;
};

LRESULT CALLBACK EditorFileOwnerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcA(window, message, wParam, lParam);
}

class ScrivEditorFiles : public EditorWindowTest {
 protected:
  void SetUp() override {
    EditorWindowTest::SetUp();
    if (HasFatalFailure()) return;
    HWND window = CreateWindowExA(0, ownerClass.name(), "a.js - Program", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                                  400, 300, nullptr, nullptr, nullptr, nullptr);
    owner.Attach(window);
    previousPresenter = SetErrorPresenter(&boxes);
    previousDialogs = SetFileNameDialogs(&files);
    previousSearch = SetSearchDialogs(&search);
    SetInsertMode(true);
  }
  void TearDown() override {
    for (CScrivEditor *view : views)
      if (view->m_hWnd) view->DestroyWindow();
    SetInsertMode(false);
    SetSearchDialogs(previousSearch);
    SetFileNameDialogs(previousDialogs);
    SetErrorPresenter(previousPresenter);
    HWND window = owner.Detach();
    DestroyWindow(window);
    session.Pump();
    EditorWindowTest::TearDown();
  }
  CScrivEditor *MakeView(uint32_t flags = kEditorKindPlain) {
    auto *view = new CScrivEditor(0x54800000, &owner, nullptr, nullptr, flags);
    EXPECT_NE(view->m_hWnd, nullptr);
    views.push_back(view);
    SetFocus(view->m_hWnd);
    session.Pump();
    return view;
  }
  // Destroys the view's window, and with it the view.
  void Close(CScrivEditor *view) {
    views.erase(std::find(views.begin(), views.end(), view));
    view->DestroyWindow();
    session.Pump();
  }
  std::string Path(const std::string &name) { return dir / name; }
  std::string Name(const std::string &name) { return WindowsName(dir / name); }
  static std::string Bytes(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  void Command(CScrivEditor *view, UINT id) {
    view->SendMessage(WM_COMMAND, id, 0);
    session.Pump();
  }
  static std::string Format(UINT id, int value) {
    char text[400];
    std::snprintf(text, sizeof text, LoadResString(id), value);
    return text;
  }

  WindowTestSession session;
  TestWindowClass ownerClass{"ScrivEditorFilesOwner", EditorFileOwnerProc};
  CWnd owner;
  BoxRecorder boxes;
  ScriptedFileDialogs files;
  ScriptedSearchDialogs search;
  std::vector<CScrivEditor *> views;
  IErrorPresenter *previousPresenter = nullptr;
  IFileNameDialogs *previousDialogs = nullptr;
  ISearchDialogs *previousSearch = nullptr;
};

TEST_F(ScrivEditorFiles, TypedEditsSaveByteForByteAndOnlyTheFirstSaveKeepsABackup) {
  const struct {
    const char *file;
    const char *saved;
  } cases[] = {
      {"one\r\ntwo\r\n", "xone\r\ntwo\r\n"},
      {"one\r\ntwo", "xone\r\ntwo"},
      {"one\r\ntwo\r\n\x1A", "xone\r\ntwo\r\n\x1A"},
  };
  for (const auto &c : cases) {
    dir.write("a.txt", c.file);
    std::filesystem::remove(Path("Backup of a.txt"));
    CScrivEditor *view = MakeView();
    ASSERT_TRUE(view->LoadFileWithRetry(Name("a.txt").c_str()));
    EXPECT_EQ(view->StateFlags() & (kStateFileExisted | kStateLoaded), kStateFileExisted | kStateLoaded);
    session.Type("x");
    Command(view, kCmdSaveFile);
    EXPECT_EQ(Bytes(Path("a.txt")), c.saved);
    EXPECT_EQ(Bytes(Path("Backup of a.txt")), c.file) << "the first save keeps the file it replaced";
    EXPECT_FALSE(view->IsModified());
    EXPECT_EQ(view->StateFlags() & (kStateSavedOnce | kStateFileExisted), kStateSavedOnce);
    session.Type("y");
    // Typing over: the save keeps that mode.
    view->Status()->options &= ~edit_kernel::kOptInsert;
    Command(view, kCmdSaveFile);
    EXPECT_EQ(view->Status()->options & edit_kernel::kOptInsert, 0u);
    EXPECT_EQ(Bytes(Path("a.txt")).substr(0, 3), "xyo");
    EXPECT_EQ(Bytes(Path("Backup of a.txt")), c.file) << "a later save keeps no backup";
    Close(view);
  }
  EXPECT_TRUE(boxes.boxes.empty());
}

// UTF-8 characters whose last byte is 0x8D at line ends and an end-of-file
// mark inside the text come back byte for byte; typed into, only the typed
// character differs.
TEST_F(ScrivEditorFiles, ATextIsSavedBackByteForByteAroundWhatWasTyped) {
  const std::string files[] = {
      "\xE4\xB8\x8D\r\n\xC4\x8D\x8D\r\n\xD1\x8D\r\nlast",
      std::string("before\r\n\x1A" "after the mark\r\n", 24),
  };
  for (const std::string &file : files) {
    dir.write("t.txt", file);
    CScrivEditor *view = MakeView();
    ASSERT_TRUE(view->LoadFileWithRetry(Name("t.txt").c_str()));
    Command(view, kCmdSaveFile);
    EXPECT_EQ(Bytes(Path("t.txt")), file);
    session.Type("x");
    Command(view, kCmdSaveFile);
    EXPECT_EQ(Bytes(Path("t.txt")), "x" + file);
    Close(view);
  }
  EXPECT_TRUE(boxes.boxes.empty());
}

// A file larger than the editor's line store is refused as too large.
TEST_F(ScrivEditorFiles, AFileTooLargeForTheEditorIsNamedSo) {
  std::string line(78, 'z');
  line += "\r\n";
  std::string big;
  big.reserve(50u << 20);
  while (big.size() < (50u << 20)) big += line;
  dir.write("big.txt", big);
  CScrivEditor *view = MakeView();
  EXPECT_FALSE(view->LoadFileWithRetry(Name("big.txt").c_str()));
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_NE(boxes.boxes[0].find("too large"), std::string::npos) << boxes.boxes[0];
  EXPECT_EQ(ViewText(view), "");
}

// A directory where no new file can be made (the twin of the rewrite).
HANDLE EditorRefusesNewFiles(LPCSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                             DWORD disposition, DWORD flags, HANDLE model) {
  if (disposition == CREATE_NEW || disposition == CREATE_ALWAYS) {
    SetLastError(ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
  }
  return KernelFileCalls().pfnCreateFile(name, access, share, security, disposition, flags, model);
}

TEST_F(ScrivEditorFiles, ASaveThatCannotWriteKeepsTheOldFileAndSaysSo) {
  dir.write("keep.txt", "old\r\n");
  CScrivEditor *view = MakeView();
  ASSERT_TRUE(view->LoadFile(Name("keep.txt").c_str()));
  session.Type("new ");
  FileCallTable table = KernelFileCalls();
  table.pfnCreateFile = EditorRefusesNewFiles;
  InstallFileCallTable(table);
  Command(view, kCmdSaveFile);
  InstallFileCallTable(KernelFileCalls());
  EXPECT_EQ(Bytes(Path("keep.txt")), "old\r\n");
  ASSERT_FALSE(boxes.boxes.empty());
  EXPECT_EQ(boxes.boxes.back(), LoadResString(20511) + Name("keep.txt"));
  EXPECT_EQ(boxes.captions.back(), "keep.txt - Text");
  EXPECT_TRUE(view->IsModified()) << "nothing is lost: the text waits for the next save";
  for (const auto &entry : std::filesystem::directory_iterator(dir.path()))
    EXPECT_TRUE(entry.path().filename() == "keep.txt" || entry.path().filename() == "VELMO.INI")
        << entry.path() << ": no twin or backup stays";
  Command(view, kCmdSaveFile);
  EXPECT_EQ(Bytes(Path("keep.txt")), "new old\r\n");
}

// The rewrite's twin is refused, the file itself may be made.
HANDLE EditorRefusesTwins(LPCSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security, DWORD disposition,
                          DWORD flags, HANDLE model) {
  if (disposition == CREATE_NEW) {
    SetLastError(ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
  }
  return KernelFileCalls().pfnCreateFile(name, access, share, security, disposition, flags, model);
}

TEST_F(ScrivEditorFiles, ASaveAsThatFailsRemovesTheFileItMade) {
  dir.write("from.txt", "text\r\n");
  CScrivEditor *view = MakeView();
  ASSERT_TRUE(view->LoadFile(Name("from.txt").c_str()));
  files.names = {Name("other.txt")};
  FileCallTable table = KernelFileCalls();
  table.pfnCreateFile = EditorRefusesTwins;
  InstallFileCallTable(table);
  Command(view, kCmdSaveAs);
  InstallFileCallTable(KernelFileCalls());
  EXPECT_FALSE(std::filesystem::exists(Path("other.txt")));
  EXPECT_EQ(boxes.boxes.back(), LoadResString(20511) + Name("other.txt"));
  EXPECT_EQ(std::string(view->FileName()), Name("from.txt")) << "the view keeps its file";
  EXPECT_EQ(files.titles, std::vector<std::string>{LoadResString(33221)});
}

TEST_F(ScrivEditorFiles, AMissingFileIsCreatedAndGoesAgainWhenClosedUnsaved) {
  for (bool save : {false, true}) {
    CScrivEditor *view = MakeView();
    ASSERT_TRUE(view->LoadFile(Name("new.txt").c_str()));
    EXPECT_TRUE(std::filesystem::exists(Path("new.txt")));
    EXPECT_EQ(view->StateFlags() & (kStateFileCreated | kStateFileExisted), kStateFileCreated);
    session.Type("text");
    if (save) Command(view, kCmdSaveFile);
    Close(view);
    EXPECT_EQ(std::filesystem::exists(Path("new.txt")), save);
  }
  EXPECT_EQ(Bytes(Path("new.txt")), "text");
}

// A file opened missing in two views goes with the last of them when it was
// never saved; once either view saved it, closing neither deletes it.
TEST_F(ScrivEditorFiles, AFileMadeForTwoViewsGoesOnlyWithTheLastUnsaved) {
  for (bool save : {false, true}) {
    CScrivEditor *first = MakeView();
    ASSERT_TRUE(first->LoadFile(Name("shared.txt").c_str()));
    CScrivEditor *second = MakeView();
    ASSERT_TRUE(second->LoadFile(Name("shared.txt").c_str()));
    session.Type("text");
    if (save) Command(second, kCmdSaveFile);
    Close(first);
    EXPECT_TRUE(std::filesystem::exists(Path("shared.txt"))) << "the second view still shows it";
    Close(second);
    EXPECT_EQ(std::filesystem::exists(Path("shared.txt")), save);
  }
  EXPECT_EQ(Bytes(Path("shared.txt")), "text");
}

// The end-of-session question: Yes saves, No lets the text go, Cancel
// refuses the end of the session.
TEST_F(ScrivEditorFiles, TheSaveQuestionAtTheEndOfTheSession) {
  const struct {
    int answer;
    LRESULT endSession;
    const char *saved;
  } cases[] = {{IDYES, TRUE, "xold\r\n"}, {IDNO, TRUE, "old\r\n"}, {IDCANCEL, FALSE, "old\r\n"}};
  for (const auto &c : cases) {
    dir.write("ask.txt", "old\r\n");
    CScrivEditor *view = MakeView();
    ASSERT_TRUE(view->LoadFile(Name("ask.txt").c_str()));
    EXPECT_EQ(view->SendMessage(WM_QUERYENDSESSION, 0, 0), TRUE) << "an unchanged text asks nothing";
    EXPECT_TRUE(boxes.boxes.empty());
    session.Type("x");
    boxes.answer = c.answer;
    EXPECT_EQ(view->SendMessage(WM_QUERYENDSESSION, 0, 0), c.endSession) << c.answer;
    EXPECT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(Bytes(Path("ask.txt")), c.saved);
    boxes.boxes.clear();
    boxes.answer = IDOK;
    Close(view);
  }
}

TEST_F(ScrivEditorFiles, TwoViewsOfOneFileEditOneText) {
  dir.write("both.js", "var a;\r\n");
  CScrivEditor *first = MakeView(kEditorKindProgram);
  ASSERT_TRUE(first->LoadFile(Name("both.js").c_str()));
  CScrivEditor *second = MakeView(kEditorKindProgram);
  ASSERT_TRUE(second->LoadFile(Name("BOTH.JS").c_str())) << "names compare without case";
  EXPECT_EQ(second->Status(), first->Status());
  EXPECT_EQ(first->Status()->hostShort, 2);
  session.Type("x");
  EXPECT_EQ(ViewText(first), "xvar a;");
  EXPECT_TRUE(first->AskToSave()) << "the other view still shows the text: no question";
  EXPECT_TRUE(boxes.boxes.empty());
  Close(second);
  EXPECT_EQ(first->Status()->hostShort, 1);
  Command(first, kCmdSaveFile);
  EXPECT_EQ(Bytes(Path("both.js")), "xvar a;\r\n");
}

TEST_F(ScrivEditorFiles, ALineTooLongFailsTheLoadWithTheWarningAndKeepsAnInsertionOut) {
  dir.write("wide.txt", "a\r\n" + std::string(5000, 'w') + "\r\n");
  dir.write("fits.txt", "a\r\n" + std::string(2000, 'f') + "\r\n");
  CScrivEditor *view = MakeView();
  EXPECT_FALSE(view->LoadFileWithRetry(Name("wide.txt").c_str()));
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0], Format(34100, 4096));
  EXPECT_EQ(ViewText(view), "");
  boxes.boxes.clear();
  ASSERT_TRUE(view->LoadFileWithRetry(Name("fits.txt").c_str()));
  EXPECT_EQ(view->LineText(2).size(), 2000u);

  // Inserting: the 5,000-byte line keeps the whole file out; a fitting file
  // goes in as one undo step.
  CScrivEditor *other = MakeView();
  ASSERT_TRUE(other->LoadFile(Name("keep.txt").c_str()));
  session.Type("head");
  files.names = {Name("wide.txt"), Name("fits.txt")};
  Command(other, kCmdInsertFile);
  EXPECT_EQ(ViewText(other), "head");
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0], Format(34100, 4096));
  Command(other, kCmdInsertFile);
  EXPECT_EQ(ViewText(other), "heada\n" + std::string(2000, 'f') + "\n");
  edit_kernel::KernelUndo(other->Execute(), &other->View());
  EXPECT_EQ(ViewText(other), "head");
  EXPECT_EQ(files.titles, (std::vector<std::string>{LoadResString(33222), LoadResString(33222)}));
}

// A caller's stream (the procedure editor's source): loaded from its start,
// saved back into it, the view neither untitled nor counted as loaded from a
// file.
TEST_F(ScrivEditorFiles, ATextFromAStreamIsSavedBackIntoIt) {
  CMemTextFileStream source("function f() {\n}\n");
  source.Seek(5, 0);
  CScrivEditor *view = MakeView(kEditorKindProgram);
  ASSERT_TRUE(view->LoadFromStream(&source, "f.js"));
  EXPECT_EQ(ViewText(view), "function f() {\n}") << "read from the start";
  EXPECT_EQ(view->StateFlags() & (kStateUntitled | kStateLoaded), 0u);
  EXPECT_FALSE(view->IsModified());
  session.Type("// ");
  Command(view, kCmdSaveFile);
  EXPECT_STREQ(static_cast<const char *>(source.Text()), "// function f() {\n}\n");
  EXPECT_FALSE(std::filesystem::exists(Path("f.js"))) << "no file is written";
  EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(ScrivEditorFiles, TheBlockOrTheWholeTextIsWrittenToAFile) {
  dir.write("source.txt", "one\ntwo\r\nthree\x1A");
  CScrivEditor *view = MakeView();
  ASSERT_TRUE(view->LoadFile(Name("source.txt").c_str()));
  files.names = {Name("all.txt"), Name("block.txt"), Name("missing\\dir.txt")};
  Command(view, kCmdWriteBlock);
  EXPECT_EQ(Bytes(Path("all.txt")), "one\ntwo\r\nthree\x1A") << "no block: the whole text, line ends as read";
  view->MarkRange(edit_kernel::BlockSpan{1, {2, 1}, {3, 2}}, edit_kernel::kBlockNonInclusive);
  Command(view, kCmdWriteBlock);
  EXPECT_EQ(Bytes(Path("block.txt")), "ne\ntw");
  EXPECT_TRUE(boxes.boxes.empty());
  Command(view, kCmdWriteBlock);
  ASSERT_EQ(boxes.boxes.size(), 1u) << "a file that cannot be made is told";
  EXPECT_NE(boxes.boxes[0].find(Name("missing\\dir.txt")), std::string::npos) << boxes.boxes[0];
  EXPECT_EQ(files.titles.back(), LoadResString(33223));
}

TEST_F(ScrivEditorFiles, TheSearchDialogsDriveTheView) {
  dir.write("find.txt", "alpha beta\r\nbeta gamma\r\n");
  CScrivEditor *view = MakeView();
  ASSERT_TRUE(view->LoadFile(Name("find.txt").c_str()));
  // Greyed while no dialogs are installed; 2062 only after a match.
  SetSearchDialogs(nullptr);
  EXPECT_FALSE(CommandEnabled(view, kCmdFind));
  EXPECT_FALSE(CommandEnabled(view, kCmdReplace));
  Command(view, kCmdFind);  // a key bound to it: nothing opens, nothing fails
  Command(view, kCmdReplace);
  EXPECT_EQ(search.found, -1);
  EXPECT_TRUE(boxes.boxes.empty());
  SetSearchDialogs(&search);
  EXPECT_TRUE(CommandEnabled(view, kCmdFind));
  EXPECT_TRUE(CommandEnabled(view, kCmdReplace));
  EXPECT_FALSE(CommandEnabled(view, kCmdFindNext));
  // From 1,1 with no match: "not found" at once.
  search.typed = "zeta";
  Command(view, kCmdFind);
  EXPECT_EQ(search.prepared, "alpha") << "the dialog starts with the word under the cursor";
  EXPECT_EQ(search.found, 0);
  EXPECT_EQ(boxes.boxes, std::vector<std::string>{LoadResString(33233)});
  EXPECT_FALSE(view->StateFlags() & kStateSearchDialogOpen);
  // A match: the block, and 2062 repeats it.
  search.typed = "beta";
  Command(view, kCmdFind);
  EXPECT_EQ(search.found, 1);
  EXPECT_EQ(view->CursorLine(), 1);
  EXPECT_TRUE(CommandEnabled(view, kCmdFindNext));
  Command(view, kCmdFindNext);
  EXPECT_EQ(view->CursorLine(), 2);
  // Replace all is one undo group.
  search.typed = "beta";
  search.replacement = "B";
  Command(view, kCmdReplace);
  EXPECT_EQ(search.replaced, 2);
  EXPECT_EQ(ViewText(view), "alpha B\nB gamma");
  edit_kernel::KernelUndo(view->Execute(), &view->View());
  EXPECT_EQ(ViewText(view), "alpha beta\nbeta gamma");
}

TEST_F(ScrivEditorFiles, TheViewPrintsItsTextPageByPageUnderTheOwnersTitle) {
  const std::string port = Name("job");
  dir.write("win.ini", "[windows]\ndevice=Test Record,Record," + port + "\n[devices]\nTest Record=Record," + port +
                           "\n[Test Record," + port + "]\nResolution=100\nPapers=9\n");
  ScopedEnv settingsDir("VELMORA_SETTINGS_DIR", dir.path().c_str());
  std::string text;
  for (int i = 1; i <= 130; ++i) text += "line " + std::to_string(i) + "\r\n";
  dir.write("long.txt", text);
  CScrivEditor *view = MakeView();
  ASSERT_TRUE(view->LoadFile(Name("long.txt").c_str()));
  CPrintInfo info;
  info.m_bDirect = TRUE;
  ASSERT_TRUE(view->PrintView(info));
  int pages = 0;
  while (std::filesystem::exists(Path("job-" + std::to_string(pages + 1) + ".emf"))) ++pages;
  EXPECT_GT(pages, 1);
  const std::string last = Bytes(Path("job-" + std::to_string(pages) + ".emf"));
  EXPECT_NE(last.find("a.js - Program"), std::string::npos) << "the owner's title heads the page";
  EXPECT_NE(last.find("line 130"), std::string::npos);
  EXPECT_NE(last.find(LoadResString(31560) + std::to_string(pages)), std::string::npos);
}

}  // namespace
}  // namespace editor
