// Random editing sessions against a plain model: typing, line breaks,
// deletes and backspaces, cursor jumps, undo and redo, on a kernel whose tiny
// pages (80 bytes) make nearly every edit move lines between pages. After
// every command the text and the cursor must equal the model's.
#include <gtest/gtest.h>

#include <random>

#include "ide/editor/kernel/testing/kernel_test_support.h"

namespace edit_kernel {
namespace {

// Plays random edits on a kernel and on a plain model side by side. For each step RunSession draws
// an action, appends its record to a command string, calls the matching EditModel method, runs the
// string and compares text and cursor. The model keeps whole copies of its state as undo steps, so
// it needs no knowledge of how the kernel records changes. A seed repeats its session only while
// the order of the random draws stays the same. This limit must be the same for both sides, since
// it decides which edits are refused.
constexpr int kLineLimit = 60;

// Line and column count from 1, so line n is lines[n - 1]. There is at least one line, even in an
// empty text.
struct ModelState {
  std::vector<std::string> lines{""};
  int line = 1, column = 1;
  bool operator==(const ModelState &) const = default;
};

class EditModel {
 public:
  ModelState now;

  // A command that changed something becomes an undo step of its own.
  void Step(const ModelState &before) {
    // The state before the change is stored, cursor included, so undo brings the cursor back as
    // well. A new step makes the undone ones unreachable.
    undo_.push_back(before);
    redo_.clear();
  }
  bool Undo() {
    if (undo_.empty()) return false;
    redo_.push_back(now);
    now = undo_.back();
    undo_.pop_back();
    return true;
  }
  bool Redo() {
    if (redo_.empty()) return false;
    undo_.push_back(now);
    now = redo_.back();
    redo_.pop_back();
    return true;
  }

  // Kept outside ModelState because undo and redo do not bring back the typing mode.
  bool overtype = false;

  void Type(char c) {
    std::string &text = now.lines[now.line - 1];
    // The check comes before the mode is looked at: a line of 60 characters refuses overtyping
    // too, and no undo step is stored.
    if (static_cast<int>(text.size()) >= kLineLimit) return;  // refused: the line is full
    ModelState before = now;
    // Overtype replaces only an existing character; at the line's end it inserts like insert mode.
    if (overtype && now.column - 1 < static_cast<int>(text.size())) text[static_cast<size_t>(now.column - 1)] = c;
    else text.insert(static_cast<size_t>(now.column - 1), 1, c);
    ++now.column;
    Step(before);
  }
  // A string typed in insert mode whatever the mode; a line break splits.
  void InsertString(const std::string &text) {
    // The whole string is one undo step, even with a break in it. Typing "r\rs" in column 2 of
    // "ab" gives "ar" and "sb", with the cursor in column 2 of the second line.
    ModelState before = now;
    for (char c : text) {
      if (c == '\r') {
        BreakLine();
        continue;
      }
      now.lines[now.line - 1].insert(static_cast<size_t>(now.column - 1), 1, c);
      ++now.column;
    }
    Step(before);
  }
  void BreakLine() {
    std::string &text = now.lines[now.line - 1];
    std::string tail = text.substr(static_cast<size_t>(now.column - 1));
    text.erase(static_cast<size_t>(now.column - 1));
    // The insertion may move the lines in memory, so the reference to the old line must not be
    // used after it.
    now.lines.insert(now.lines.begin() + now.line, tail);
    ++now.line;
    now.column = 1;
  }
  void Enter() {
    ModelState before = now;
    if (overtype) {  // a CR in overtype breaks only the last line, at its end
      // Above the last line, Enter in overtype only moves to the start of the next line and stores
      // no undo step.
      if (now.line < static_cast<int>(now.lines.size())) {
        ++now.line;
        now.column = 1;
        return;
      }
      now.column = static_cast<int>(now.lines[now.line - 1].size()) + 1;
    }
    std::string &text = now.lines[now.line - 1];
    std::string tail = text.substr(static_cast<size_t>(now.column - 1));
    text.erase(static_cast<size_t>(now.column - 1));
    now.lines.insert(now.lines.begin() + now.line, tail);
    ++now.line;
    now.column = 1;
    Step(before);
  }
  bool CanJoin(int line) const {
    // Exactly the limit still fits: 30 and 30 characters join, 31 and 30 do not. The caller makes
    // sure that a following line exists.
    return now.lines[line - 1].size() + now.lines[line].size() <= static_cast<size_t>(kLineLimit);
  }
  void Join(int line) {
    now.lines[line - 1] += now.lines[line];
    now.lines.erase(now.lines.begin() + line);
  }
  void Delete() {
    ModelState before = now;
    std::string &text = now.lines[now.line - 1];
    if (now.column - 1 < static_cast<int>(text.size())) {
      text.erase(static_cast<size_t>(now.column - 1), 1);
    } else if (now.line < static_cast<int>(now.lines.size()) && CanJoin(now.line)) {
      Join(now.line);
    } else {
      // At the end of the text, or where the joined line would be too long, nothing changes and no
      // undo step is stored.
      return;
    }
    Step(before);
  }
  void Backspace() {
    ModelState before = now;
    if (now.column > 1) {
      now.lines[now.line - 1].erase(static_cast<size_t>(now.column - 2), 1);
      --now.column;
    } else if (now.line > 1) {
      --now.line;
      // The column is taken before the join, so the cursor lands on the seam: "ab" and "cd" give
      // column 3. If the join is refused the cursor still moves up, and that move is an undo step.
      now.column = static_cast<int>(now.lines[now.line - 1].size()) + 1;
      if (CanJoin(now.line)) Join(now.line);
    } else {
      return;
    }
    Step(before);
  }
  void GoTo(int column, int line) {
    ModelState before = now;
    now.line = line;
    // A column past the end is pulled back: for a line of 4 characters column 7 becomes 5. The
    // step is stored even if the cursor ends where it was.
    now.column = std::min(column, static_cast<int>(now.lines[line - 1].size()) + 1);
    Step(before);
  }

 private:
  std::vector<ModelState> undo_, redo_;
};

std::string Joined(const std::vector<std::string> &lines) {
  std::string out;
  for (size_t i = 0; i < lines.size(); ++i) out += (i ? "\n" : "") + lines[i];
  return out;
}

void RunSession(unsigned seed, int steps) {
  IDEEditAPI *api = GetStandardEditKernelApi();
  // Must be set before the instance is created, because the kernel's constructor reads the limit
  // from this table.
  api->maxLineLength = kLineLimit;
  KernelView view(20, 100);
  ASSERT_TRUE(api->CreateKernelInstance(kLineLimit + 20, &view, api));
  EditKernel &k = KernelOf(view);
  // Insert mode, real tabs, trailing blanks kept, persistent hidden block,
  // no auto indent, outdent, optimal fill or group undo.
  k.options = kOptInsert | kOptTabbing | kOptKeepTrailingBlanks | kOptPersistentBlocks | kOptBlockHidden;
  auto run = [&](Commands c) { return api->ExecuteKernelCommands(c.Data(), &view); };
  // The model keeps every step, so the kernel's undo limit is set high enough that it does not
  // drop old ones during a session.
  run(std::move(Commands().Op(kOpSetUndoLimit).I32(1000000).End()));

  EditModel model;
  std::mt19937 random(seed);
  auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  const char letters[] = "abc xyz";
  std::vector<std::string> trail;
  for (int step = 0; step < steps; ++step) {
    Commands c;
    c.Group();
    // The bounds add up as percentages: 0 to 39 types a letter, 40 to 47 is Enter, and undo and
    // redo get the last ten numbers each.
    int what = pick(100);
    std::string action;
    if (what < 40) {
      char letter = letters[pick(7)];
      c.Type(letter);
      model.Type(letter);
      action = std::string("type ") + letter;
    } else if (what < 48) {
      c.Type('\r');
      model.Enter();
      action = "enter";
    } else if (what < 56) {
      c.Op(kOpDeleteChar);
      model.Delete();
      action = "delete";
    } else if (what < 64) {
      c.Op(kOpBackspaceDelete);
      model.Backspace();
      action = "backspace";
    } else if (what < 68) {
      c.Op(kOpToggleInsert);
      model.overtype = !model.overtype;
      action = "toggle insert";
    } else if (what < 72) {
      std::string text = pick(2) ? "pq" : "r\rs";
      // InsertString has no length check, so the string is sent only to lines of at most 57
      // characters. Otherwise an empty operation runs and neither side changes.
      if (model.now.lines[model.now.line - 1].size() + 2 < static_cast<size_t>(kLineLimit)) {
        model.InsertString(text);
        c.Op(kOpInsertInline).Text(text);
      } else {
        c.Op(kOpNop);
      }
      action = "insert " + text;
    } else if (what < 80) {
      int line = 1 + pick(static_cast<int>(model.now.lines.size()));
      // Goes up to two columns past the line's end, so that the kernel's pull back to the end is
      // tested too.
      int column = 1 + pick(static_cast<int>(model.now.lines[line - 1].size()) + 3);
      c.GoTo(column, line);
      model.GoTo(column, line);
      action = "goto";
    } else if (what < 90) {
      c.Op(kOpUndo);
      model.Undo();
      action = "undo";
    } else {
      c.Op(kOpRedo);
      model.Redo();
      action = "redo";
    }
    c.End();
    trail.push_back(action + " -> ");
    uint16_t result = run(std::move(c));
    // Only kernel errors fail here. A refused edit may set other bits, and the model refuses the
    // same edit.
    ASSERT_EQ(result & (kResultOutOfMemory | kResultOtherError), 0) << "seed " << seed << " step " << step;
    std::string text;
    for (int32_t line = 1; line <= k.doc.LineCount(); ++line) text += (line > 1 ? "\n" : "") + k.doc.Line(line)->text;
    ASSERT_EQ(text, Joined(model.now.lines)) << "seed " << seed << " step " << step << " after " << action;
    // The kernel's cursor is added before it is compared, so the failure message shows it for the
    // failing step as well.
    trail.back() += std::to_string(view.cursor.column) + "," + std::to_string(view.cursor.line) + (model.overtype ? " ovr" : "");
    ASSERT_EQ(view.cursor, (TextPos{static_cast<int16_t>(model.now.column), model.now.line}))
        << "seed " << seed << " step " << step << " after " << action << " model " << model.now.column << ","
        << model.now.line << "\n" << [&] {
             std::string last;
             for (size_t i = trail.size() > 12 ? trail.size() - 12 : 0; i < trail.size(); ++i) last += trail[i] + "\n";
             return last;
           }();
  }
  // What is written is what the model holds.
  std::string written;
  Commands write;
  write.Op(kOpWriteText).Ptr(reinterpret_cast<const void *>(&AppendToString)).Ptr(&written).U8(0).End();
  run(std::move(write));
  std::string expected;
  // Line breaks stand between lines only; the last line is written without one.
  for (size_t i = 0; i < model.now.lines.size(); ++i)
    expected += model.now.lines[i] + (i + 1 < model.now.lines.size() ? "\r\n" : "");
  EXPECT_EQ(written, expected) << "seed " << seed;
  // The instance goes before the table, since the kernel keeps a pointer to it and calls through
  // it.
  api->DestroyKernelInstance(view.status);
  api->free(api);
}

TEST(EditScenario, RandomEditsWithUndoAndRedoMatchAPlainModel) {
  // Long sessions: undo records of several sizes fill many 4096-byte chunks,
  // so frames meet chunk ends at every offset.
  for (unsigned seed = 1; seed <= 16; ++seed) {
    RunSession(seed, 1500);
    // A fatal assertion leaves only RunSession, not this test, so without the check the remaining
    // seeds would still run.
    if (HasFatalFailure()) return;
  }
}

}  // namespace
}  // namespace edit_kernel
