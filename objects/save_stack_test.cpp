#include "script/compiler/save_stack.h"

#include "foundation/name_table.h"
#include "foundation/runtime_error.h"
#include "foundation/runtime_mode.h"
#include "script/compiler/variable_area.h"
#include "foundation/runtime_host.h"
#include "tests/support/foundation/runtime_error_capture.h"
#include "tests/support/objects/value_runtime.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {
// A host whose interpreter runs a called function until a test says not.
class CallingHost : public DefaultRuntimeHost {
 public:
  bool IsCallActive() override { return callActive; }
  bool callActive = true;
};

// Runs the test's declarations as they run inside a called function: a call
// active and not at command level.
class SaveStackTest : public ValueRuntimeTest {
 protected:
  void SetUp() override {
    ValueRuntimeTest::SetUp();
    PushRuntimeMode(mode);
    mode.flags[0] &= ~kModeCommandLevel;
    previousHost = SetRuntimeHost(&host);
  }
  void TearDown() override {
    SetRuntimeHost(previousHost);
    RestoreRuntimeMode(mode);
    ValueRuntimeTest::TearDown();
  }

  int16_t Name(const char *text) { return InternNameCopy(text); }
  NameEntry &Entry(int16_t name) { return GetNameEntry(name); }
  // A public variable of the name holding n.
  void Public(int16_t name, int32_t n) {
    DeclarePublic(name);
    CVar::SetInt(*Entry(name).variable, n);
  }
  // A private declaration: save the name for this frame and give it a fresh
  // cell holding n.
  int Private(int16_t name, int32_t n) {
    int saved = SaveName(name, -1);
    if (saved) {
      Entry(name).variable = AllocVarCell();
      Entry(name).flags[0] = kNameOwnsCell;
    }
    CVar::SetInt(*Entry(name).variable, n);
    return saved;
  }
  int32_t ValueOf(int16_t name) { return Entry(name).variable->w0.n; }

  RuntimeModeRecord mode;
  CallingHost host;
  IRuntimeHost *previousHost = nullptr;
};

template <typename Action>
int SaveStackErrorOf(Action action) {
  return RaisedError(action);
}

// Two frames' saves kept beside the stack, as the run time's frames keep a
// parameter's: one a frame, the older first, the newer current.
SaveEntry keptFrames[2];
SaveEntry *CurrentKeptSaves(int &count) {
  count = 1;
  return &keptFrames[1];
}
SaveEntry *KeptSavesBelow(int32_t depth, int &count) {
  count = 1;
  return depth < 2 ? &keptFrames[1 - depth] : nullptr;
}
const FrameKeptSaves keptSaves{CurrentKeptSaves, KeptSavesBelow};
}  // namespace

TEST_F(SaveStackTest, PrivateHidesAPublicForTheFrameOnly) {
  int16_t x = Name("x");
  Public(x, 1);
  int32_t inUse = VarCellsInUse();
  PushFrameMark();
  EXPECT_EQ(Private(x, 2), 1);
  EXPECT_EQ(ValueOf(x), 2);
  EXPECT_EQ(FindSavedCell(x)->w0.n, 1);
  EXPECT_TRUE(IsSavedInFrame(x));
  EXPECT_EQ(VarCellsInUse(), inUse + 1);
  RestoreToFrameMark();
  EXPECT_EQ(ValueOf(x), 1);
  EXPECT_EQ(VarCellsInUse(), inUse);
  EXPECT_EQ(SaveStackCount(), 0);
  EXPECT_FALSE(IsSavedInFrame(x));
}

TEST_F(SaveStackTest, NameIsSavedOncePerFrame) {
  int16_t x = Name("x");
  Public(x, 1);
  PushFrameMark();
  EXPECT_EQ(Private(x, 2), 1);
  EXPECT_EQ(Private(x, 3), 0);
  EXPECT_EQ(SaveStackCount(), 2);
  RestoreToFrameMark();
  EXPECT_EQ(ValueOf(x), 1);
}

TEST_F(SaveStackTest, NestedFramesRestoreInnermostFirst) {
  int16_t x = Name("x");
  int16_t y = Name("y");
  Public(x, 1);
  PushFrameMark();
  Private(x, 2);
  Private(y, 20);  // y had no variable before
  PushFrameMark();
  EXPECT_FALSE(IsSavedInFrame(x));  // the search stops at the frame mark
  Private(x, 3);
  EXPECT_EQ(FindSavedCell(x)->w0.n, 2);
  RestoreToFrameMark();
  EXPECT_EQ(ValueOf(x), 2);
  EXPECT_EQ(ValueOf(y), 20);
  RestoreToFrameMark();
  EXPECT_EQ(ValueOf(x), 1);
  EXPECT_EQ(Entry(y).variable, nullptr);
}

TEST_F(SaveStackTest, SecondNamesFlagsAreSavedWithTheEntry) {
  int16_t x = Name("x");
  int16_t alias = Name("alias");
  Entry(alias).flags[0] = 0x40;
  PushFrameMark();
  EXPECT_EQ(SaveName(x, alias), 1);
  Entry(alias).flags[0] = 0;
  RestoreToFrameMark();
  EXPECT_EQ(Entry(alias).flags[0], 0x40);
}

TEST_F(SaveStackTest, CommandLevelSavesOnlyWhenAsked) {
  int16_t x = Name("x");
  Public(x, 1);
  mode.flags[0] |= kModeCommandLevel;
  EXPECT_EQ(SaveName(x, -1), 0);
  host.callActive = false;  // no call active either
  mode.flags[0] &= ~kModeCommandLevel;
  EXPECT_EQ(SaveName(x, -1), 0);
  mode.flags[0] |= kModeSaveAtCommandLevel;
  EXPECT_EQ(SaveName(x, -1), 1);
  EXPECT_EQ(SaveStackCount(), 1);
}

// Entries saved with no frame mark below them (declarations at the command
// level that asks for saves): every walk goes down to the first entry and
// stops there, and the stack can be filled again from the bottom.
TEST_F(SaveStackTest, WalksWithoutAFrameMarkEndAtTheBottom) {
  const int16_t names[] = {Name("a"), Name("b"), Name("c")};
  for (int16_t name : names) Public(name, 1);
  mode.flags[0] |= kModeCommandLevel | kModeSaveAtCommandLevel;
  for (int saved : {0, 1, 3}) {
    for (int round = 0; round < 2; ++round) {
      for (int i = 0; i < saved; ++i) EXPECT_EQ(Private(names[i], 10 + i), 1);
      EXPECT_EQ(SaveStackCount(), saved);
      for (int i = 0; i < 3; ++i) EXPECT_EQ(IsSavedInFrame(names[i]), i < saved) << saved << " " << i;
      RestoreToFrameMark();
      EXPECT_EQ(SaveStackCount(), 0) << saved;
      for (int16_t name : names) EXPECT_EQ(ValueOf(name), 1) << saved;
      RestoreToFrameMark();  // an empty stack has nothing to undo
      EXPECT_EQ(SaveStackCount(), 0) << saved;
    }
  }
}

TEST_F(SaveStackTest, DeepNestingGrowsByLinkedBlocksAndShrinksBack) {
  std::vector<int16_t> names;
  for (int i = 0; i < 150; ++i) names.push_back(Name(("v" + std::to_string(i)).c_str()));
  for (int16_t name : names) Public(name, name);
  // 150 frames of one private each: 300 entries, three more blocks, each
  // beginning with a link.
  for (int16_t name : names) {
    PushFrameMark();
    Private(name, -name);
  }
  EXPECT_EQ(SaveStackCapacity(), 400);
  EXPECT_EQ(SaveStackCount(), 303);
  for (int16_t name : names) EXPECT_EQ(ValueOf(name), -name);
  for (size_t i = names.size(); i-- > 0;) {
    RestoreToFrameMark();
    EXPECT_EQ(ValueOf(names[i]), names[i]);
  }
  EXPECT_EQ(SaveStackCount(), 0);
  EXPECT_EQ(SaveStackCapacity(), 100);
}

// A loop of calls whose frames cross a block boundary gives its block up and
// takes it again on every call (the block is kept for that); each crossing
// must see only its own entries, and the kept block goes with the stack (the
// sanitizer build reports a block freed twice, used after its free or lost).
TEST_F(SaveStackTest, AFrameCrossingABlockBoundaryAgainAndAgainSeesOnlyItsOwnEntries) {
  const int16_t below = Name("below"), x = Name("x"), y = Name("y");
  Public(below, 0);
  Public(x, 1);
  Public(y, 2);
  // 49 frames of two entries: 98 of the first block's 100.
  for (int i = 0; i < 49; ++i) {
    PushFrameMark();
    Private(below, i);
  }
  for (int round = 0; round < 3; ++round) {
    PushFrameMark();
    EXPECT_EQ(Private(x, 10 + round), 1);
    EXPECT_EQ(Private(y, 20 + round), 1);  // the first entry of the next block, after its link
    EXPECT_EQ(SaveStackCapacity(), 200);
    EXPECT_FALSE(IsSavedInFrame(below)) << round;
    EXPECT_EQ(FindSavedCell(y)->w0.n, 2) << round;
    EXPECT_EQ(FindSavedCell(x)->w0.n, 1) << round;
    RestoreToFrameMark();
    EXPECT_EQ(SaveStackCapacity(), 100);
    EXPECT_EQ(ValueOf(x), 1);
    EXPECT_EQ(ValueOf(y), 2);
    EXPECT_EQ(ValueOf(below), 48);
  }
  for (int i = 0; i < 49; ++i) RestoreToFrameMark();
  EXPECT_EQ(ValueOf(below), 0);
}

// Undoing a frame tells whether it let a variable go: the dispatch loop
// goes on without its stop test after a return that did not, so a frame
// that freed a cell (whose object's code may run) must never answer true.
TEST_F(SaveStackTest, UndoingAFrameTellsWhetherItLetAVariableGo) {
  const int16_t x = Name("x"), y = Name("y");
  CVar borrowed{};
  // A parameter's binding: the name takes a cell it does not own.
  const auto bindByValue = [&](int16_t name) {
    SaveName(name, -1);
    Entry(name).variable = &borrowed;
    Entry(name).flags[0] = 0;
  };
  struct Case {
    const char *frame;
    bool marked;
    std::function<void()> fill;
    bool keptAll;
  };
  const Case cases[] = {
      {"opened without a mark, holding nothing", false, [] {}, true},
      {"marked, holding nothing", true, [] {}, true},
      {"one name bound to a cell it does not own", false, [&] { bindByValue(x); }, true},
      {"two names so bound", true, [&] {
         bindByValue(x);
         bindByValue(y);
       }, true},
      {"a private", false, [&] { Private(x, 5); }, false},
      {"a bound name under a private", true, [&] {
         Private(x, 5);
         bindByValue(y);
       }, false},
  };
  Public(x, 1);
  for (const Case &c : cases) {
    if (c.marked)
      PushFrameMark();
    else
      OpenFrameWithoutMark();
    c.fill();
    EXPECT_EQ(RestoreToFrameMark(), c.keptAll) << c.frame;
    EXPECT_EQ(ValueOf(x), 1) << c.frame;
    EXPECT_EQ(Entry(y).variable, nullptr) << c.frame;
    EXPECT_EQ(SaveStackCount(), 0) << c.frame;
  }
  // Entries across a block boundary are undone by the general walk, which
  // answers as if it let some go.
  for (int i = 0; i < 99; ++i) {
    PushFrameMark();
    if (i == 98) bindByValue(y);
  }
  bindByValue(x);
  EXPECT_EQ(SaveStackCapacity(), 200);
  EXPECT_FALSE(RestoreToFrameMark());
  EXPECT_EQ(ValueOf(x), 1);
  EXPECT_EQ(Entry(y).variable, nullptr);
  for (int i = 0; i < 98; ++i) EXPECT_TRUE(RestoreToFrameMark());
  EXPECT_EQ(SaveStackCount(), 0);
}

TEST_F(SaveStackTest, PublicDeclarationMakesAPoolCellOnce) {
  int16_t total = Name("total");
  EXPECT_EQ(DeclarePublic(total), 1);
  EXPECT_EQ(Entry(total).flags[0], kNameOwnsCell);
  CVar *cell = Entry(total).variable;
  EXPECT_EQ(DeclarePublic(total), 0);
  EXPECT_EQ(Entry(total).variable, cell);
}

TEST_F(SaveStackTest, PublicOfANameALiveFrameHidesIsError190) {
  int16_t x = Name("x");
  Public(x, 1);
  PushFrameMark();
  Private(x, 2);
  PushFrameMark();
  EXPECT_EQ(SaveStackErrorOf([&] { DeclarePublic(x); }), 190);
  EXPECT_EQ(GetErrorText(), "x");
  EXPECT_EQ(ValueOf(x), 2);
  RestoreToFrameMark();
  RestoreToFrameMark();
  EXPECT_EQ(ValueOf(x), 1);
}

TEST_F(SaveStackTest, PublicOfAHiddenNameWithoutAVariableCancelsTheSavedEntries) {
  int16_t x = Name("x");
  PushFrameMark();
  EXPECT_EQ(SaveName(x, -1), 1);  // hidden before it had a variable
  PushFrameMark();
  EXPECT_EQ(DeclarePublic(x), 1);
  CVar::SetInt(*Entry(x).variable, 9);
  RestoreToFrameMark();
  RestoreToFrameMark();
  ASSERT_NE(Entry(x).variable, nullptr);
  EXPECT_EQ(ValueOf(x), 9);
}

TEST_F(SaveStackTest, HiddenNameThatNowHasAVariableCannotBecomePublic) {
  int16_t x = Name("x");
  PushFrameMark();
  Private(x, 5);  // saved with no variable, then given one
  EXPECT_EQ(SaveStackErrorOf([&] { DeclarePublic(x); }), 190);
  RestoreToFrameMark();
  EXPECT_EQ(Entry(x).variable, nullptr);
}

TEST_F(SaveStackTest, AtCommandLevelPublicDoesNotLookAtFrames) {
  int16_t x = Name("x");
  Public(x, 1);
  PushFrameMark();
  Private(x, 2);
  mode.flags[0] |= kModeCommandLevel;
  EXPECT_EQ(DeclarePublic(x), 0);
  mode.flags[0] &= ~kModeCommandLevel;
  RestoreToFrameMark();
  EXPECT_EQ(ValueOf(x), 1);
}

// A frame's declarations open with a mark entry or without an entry of
// their own; walks, undoing and the public check see the same frames either
// way, nested in any mix.
TEST_F(SaveStackTest, FramesOpenedWithoutAMarkHoldTheirOwnEntriesOnly) {
  const int16_t x = Name("x"), y = Name("y");
  Public(x, 1);
  Public(y, 2);
  auto open = [](bool marked) {
    if (marked)
      PushFrameMark();
    else
      OpenFrameWithoutMark();
  };
  for (int mix = 0; mix < 8; ++mix) {
    const bool marked[3] = {(mix & 1) != 0, (mix & 2) != 0, (mix & 4) != 0};
    const int32_t inUse = VarCellsInUse();
    open(marked[0]);  // saves x
    EXPECT_EQ(Private(x, 10), 1) << mix;
    open(marked[1]);  // saves nothing
    EXPECT_FALSE(IsSavedInFrame(x)) << mix;
    open(marked[2]);  // saves y, then x
    EXPECT_EQ(Private(y, 20), 1) << mix;
    EXPECT_FALSE(IsSavedInFrame(x)) << mix;
    EXPECT_EQ(Private(x, 30), 1) << mix;
    EXPECT_EQ(Private(x, 31), 0) << mix;  // saved once per frame
    EXPECT_EQ(FindSavedCell(x)->w0.n, 10) << mix;
    EXPECT_EQ(FindSavedCell(y)->w0.n, 2) << mix;
    RestoreToFrameMark();
    EXPECT_EQ(ValueOf(x), 10) << mix;
    EXPECT_EQ(ValueOf(y), 2) << mix;
    EXPECT_FALSE(IsSavedInFrame(x)) << mix;
    RestoreToFrameMark();
    EXPECT_EQ(FindSavedCell(x)->w0.n, 1) << mix;
    EXPECT_FALSE(IsSavedInFrame(y)) << mix;
    RestoreToFrameMark();
    EXPECT_EQ(ValueOf(x), 1) << mix;
    EXPECT_EQ(SaveStackCount(), 0) << mix;
    EXPECT_EQ(VarCellsInUse(), inUse) << mix;
    // Nothing is left open: a name saved now stays at the bottom, in no
    // frame's opening.
    mode.flags[0] |= kModeCommandLevel | kModeSaveAtCommandLevel;
    EXPECT_EQ(Private(y, 40), 1) << mix;
    mode.flags[0] &= ~(kModeCommandLevel | kModeSaveAtCommandLevel);
    RestoreToFrameMark();
    EXPECT_EQ(ValueOf(y), 2) << mix;
    EXPECT_EQ(SaveStackCount(), 0) << mix;
  }
}

// Frames without marks crossing a block boundary: each frame's first entry
// may lie right after a link, and the undoing walks across it.
TEST_F(SaveStackTest, FramesOpenedWithoutAMarkAcrossBlocksUndoInOrder) {
  std::vector<int16_t> names;
  for (int i = 0; i < 150; ++i) names.push_back(Name(("w" + std::to_string(i)).c_str()));
  for (int16_t name : names) Public(name, name);
  for (size_t i = 0; i < names.size(); ++i) {
    OpenFrameWithoutMark();
    if (i % 3) OpenFrameWithoutMark();  // an empty frame below every other one
    Private(names[i], -names[i]);
  }
  EXPECT_EQ(SaveStackCount(), 151);  // 150 names and one link
  for (size_t i = names.size(); i-- > 0;) {
    EXPECT_TRUE(IsSavedInFrame(names[i])) << i;
    if (i) EXPECT_FALSE(IsSavedInFrame(names[i - 1])) << i;
    RestoreToFrameMark();
    EXPECT_EQ(ValueOf(names[i]), names[i]) << i;
    if (i % 3) {
      EXPECT_FALSE(IsSavedInFrame(names[i])) << i;  // the empty frame is current
      RestoreToFrameMark();
    }
  }
  EXPECT_EQ(SaveStackCount(), 0);
  EXPECT_EQ(SaveStackCapacity(), 100);
}

// The public check looks at the frames as it does with marks: a name one
// frame without a mark hides is error 190 even when its save is the only
// entry.
TEST_F(SaveStackTest, PublicOfANameAFrameWithoutAMarkHidesIsError190) {
  const int16_t x = Name("x");
  OpenFrameWithoutMark();
  Private(x, 5);  // saved with no variable, then given one
  EXPECT_EQ(SaveStackCount(), 1);
  EXPECT_EQ(SaveStackErrorOf([&] { DeclarePublic(x); }), 190);
  OpenFrameWithoutMark();
  EXPECT_EQ(SaveStackErrorOf([&] { DeclarePublic(x); }), 190);
  RestoreToFrameMark();
  RestoreToFrameMark();
  EXPECT_EQ(Entry(x).variable, nullptr);
}

// A save a frame keeps is met as the stack's entries are: in the current
// frame a private declaration of the name finds it and saves nothing more
// (one that saved again would hide the parameter), below it the current
// frame saves the name for itself; the public walk meets every frame's,
// raises 190 where the name is hidden from a variable, and cancels a save
// of nothing so that the frames' end leaves the public variable in place.
TEST_F(SaveStackTest, SavesKeptInFramesAreMetByTheSearchAndThePublicWalk) {
  struct Case {
    int keptBy;               // 1: the current frame keeps the save, 0: the one below
    bool callerHadVariable;   // what the kept save holds
    bool boundWhileKept;      // the name has a cell of the frame's
    int privateSaves;
    int publicError;          // 0: the public declaration is made
  };
  const Case cases[] = {
      {1, true, true, 0, 190}, {1, false, true, 0, 190}, {0, true, true, 1, 190},
      {0, false, true, 1, 190}, {0, true, false, 1, 190}, {0, false, false, 1, 0},
  };
  const int16_t x = Name("x");
  CVar parameter;
  CVar::SetInt(parameter, 7);
  for (const Case &c : cases) {
    for (const bool declarePublic : {false, true}) {
      const auto where = ::testing::Message() << "kept by " << c.keptBy << ", caller's " << c.callerHadVariable
                                              << ", bound " << c.boundWhileKept << ", public " << declarePublic;
      Entry(x).variable = nullptr;
      Entry(x).flags[0] = 0;
      if (c.callerHadVariable) Public(x, 1);
      CVar *callers = Entry(x).variable;
      const int32_t cells = VarCellsInUse();
      for (SaveEntry &entry : keptFrames) entry = SaveEntry{kSaveCancelled, -1, 0, {nullptr}, 0, 0};
      WriteKeptSave(keptFrames[c.keptBy], x, -1, callers, Entry(x));
      SetFrameKeptSaves(&keptSaves);
      OpenFrameWithoutMark();
      OpenFrameWithoutMark();
      Entry(x).variable = c.boundWhileKept ? &parameter : nullptr;
      Entry(x).flags[0] = 0;  // a parameter's cell is the argument's, not the name's own
      if (declarePublic) {
        EXPECT_EQ(SaveStackErrorOf([&] { DeclarePublic(x); }), c.publicError) << where;
      } else {
        EXPECT_EQ(Private(x, 2), c.privateSaves) << where;
        EXPECT_EQ(IsSavedInFrame(x), true) << where;
        if (c.keptBy == 1) EXPECT_EQ(FindSavedCell(x), callers) << where;
      }
      // The frames end as the run time ends them: the stack's entries, then
      // the kept save.
      for (int frame = 1; frame >= 0; --frame) {
        RestoreToFrameMark();
        if (keptFrames[frame].name >= 0) RestoreSavedName(keptFrames[frame]);
      }
      SetFrameKeptSaves(nullptr);
      EXPECT_EQ(SaveStackCount(), 0) << where;
      if (declarePublic && !c.publicError) {
        ASSERT_NE(Entry(x).variable, nullptr) << where;
        EXPECT_EQ(Entry(x).flags[0], kNameOwnsCell) << where;
      } else {
        EXPECT_EQ(Entry(x).variable, callers) << where;
        EXPECT_EQ(VarCellsInUse(), cells) << where;
      }
      if (Entry(x).variable && (Entry(x).flags[0] & kNameOwnsCell)) FreeVarCell(Entry(x).variable);
    }
  }
  Entry(x).variable = nullptr;
}
