// The keyboard-macro engine over images from the key-map compiler: loading
// and refusing images (every byte of an image mutated), the map stack and
// binding lookup with prefixes, the interpreter, command lists and tables
// hashed in place, and the two key sets of the English library.
#include "ide/editor/kernel/key_macro_engine.h"

#include <gtest/gtest.h>
#include <strings.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <iterator>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ide/editor/kernel/keymap_compiler.h"
#include "ide/editor/kernel/keymap_image.h"

namespace edit_kernel::macro_engine {
namespace {

int liveBlocks = 0;
void *TestAllocate(uint32_t size) {
  ++liveBlocks;
  return std::malloc(size);
}
void *TestReallocate(uint32_t size, void *block) { return std::realloc(block, size); }
void TestFree(void *block) {
  if (block) --liveBlocks;
  std::free(block);
}
int TestCompare(const char *a, const char *b) { return strcasecmp(a, b); }

// Commands log their name and the values on the stack; "Answer" sets the
// result from its argument.
std::vector<std::string> *commandLog = nullptr;

void LogCommand(uintptr_t data, MacroState *state) {
  std::string entry = reinterpret_cast<const char *>(data);
  for (int i = 0; i < state->depth; ++i) {
    entry += " ";
    if (state->textValues & (1u << i))
      entry += std::string("\"") + reinterpret_cast<const char *>(state->values[i]) + "\"";
    else
      entry += std::to_string(static_cast<int32_t>(state->values[i]));
  }
  if (commandLog) commandLog->push_back(entry);
}

void AnswerCommand(uintptr_t, MacroState *state) {
  state->result = state->depth >= 2 ? static_cast<uint32_t>(state->values[state->depth - 2]) : 1;
}

bool RunBindingForTest(bool testOnly, uintptr_t data, uint32_t, HostContext *context) {
  if (testOnly) return true;
  MacroState state;
  context->engine->RunMacro(reinterpret_cast<const uint8_t *>(data), &state, context->engine);
  return true;
}

const KeyMacroHostOps kTestHost{TestAllocate, TestReallocate, TestFree, TestCompare, RunBindingForTest, nullptr};

struct ImageStream {
  const std::vector<uint8_t> *image;
  size_t at;
};
uint32_t ReadImage(uint32_t count, void *buffer, void *context) {
  auto *stream = static_cast<ImageStream *>(context);
  size_t left = stream->image->size() - stream->at;
  size_t n = count < left ? count : left;
  if (n) std::memcpy(buffer, stream->image->data() + stream->at, n);
  stream->at += n;
  return static_cast<uint32_t>(n);
}

const char *const kCommandNames[] = {"CursorLeft", "CursorRight", "SetMark", "InsertText", "Answer"};

class Engine : public testing::Test {
 protected:
  void SetUp() override {
    commandLog = &log;
    engine = INITKBDMAC(nullptr, &kTestHost, 0x04040000);
    ASSERT_NE(engine, nullptr);
    std::vector<CommandEntry> records;
    for (const char *name : kCommandNames)
      records.push_back(CommandEntry{0, name, 0, std::strcmp(name, "Answer") ? LogCommand : AnswerCommand,
                                     reinterpret_cast<uintptr_t>(name)});
    engine->AddCommands(records.data(), static_cast<int16_t>(records.size()), engine);
    engine->InitCommandList(engine);
    context = HostContext{engine, nullptr, nullptr};
  }
  void TearDown() override {
    engine->Shutdown(engine);
    commandLog = nullptr;
    EXPECT_EQ(liveBlocks, 0) << "every block the engine took goes back";
  }
  int Load(const std::vector<uint8_t> &image) {
    ImageStream stream{&image, 0};
    return engine->LoadKeyMapFromStream(&stream, ReadImage, engine);
  }
  int LoadSource(const std::string &source) { return Load(CompileKeyMapSource(source)); }
  // Looks the key up and runs what it finds, as the keyboard frame does.
  bool Press(uint32_t key) {
    KeyBinding *binding = engine->FindBinding(key, engine);
    return binding && binding->handler && binding->handler(false, binding->data, key, &context);
  }
  std::vector<std::string> StackNames() {
    std::vector<std::string> names;
    for (KeyMap *m = engine->stack; m; m = m->next) names.push_back(std::string(m->name) + (m->level ? "+" : ""));
    return names;
  }
  std::vector<std::string> log;
  KeyMacroEngine *engine = nullptr;
  HostContext context{};
};

TEST(KeyMacroEntry, AcceptsVersionsFourTwoToFourFour) {
  for (uint32_t version : {0x04020000u, 0x04030000u, 0x0404FFFFu, 0x04010000u, 0x04050000u, 0x05040000u}) {
    KeyMacroEngine *engine = INITKBDMAC(nullptr, &kTestHost, version);
    uint32_t major = version >> 16;
    EXPECT_EQ(engine != nullptr, major >= 0x0402 && major <= 0x0404) << std::hex << version;
    if (engine) engine->Shutdown(engine);
  }
  EXPECT_EQ(INITKBDMAC(nullptr, nullptr, kKeyMacroEngineVersion), nullptr);
}

// Callers reach the entries by their place in the record, so each one sits
// at its number; the second takes six words and changes nothing.
TEST_F(Engine, EntryPointsSitAtTheirNumbers) {
  const struct {
    int number;
    size_t offset;
  } kEntries[] = {
      {1, offsetof(KeyMacroEngine, AddCommands)},     {2, offsetof(KeyMacroEngine, ReservedEntry)},
      {3, offsetof(KeyMacroEngine, Shutdown)},        {6, offsetof(KeyMacroEngine, RunMacro)},
      {8, offsetof(KeyMacroEngine, LoadKeyMapFromResource)}, {9, offsetof(KeyMacroEngine, ReloadDefault)},
      {11, offsetof(KeyMacroEngine, FindBinding)},    {15, offsetof(KeyMacroEngine, PushKeyMap)},
      {20, offsetof(KeyMacroEngine, FindCommandKeys)},
  };
  for (const auto &entry : kEntries)
    EXPECT_EQ(entry.offset, offsetof(KeyMacroEngine, AddCommands) + (entry.number - 1) * sizeof(void *))
        << "entry " << entry.number;

  ASSERT_EQ(LoadSource("keymap Editor { F2: CursorLeft; }"), kKeyMapLoaded);
  engine->SelectKeyMap("Editor", engine);
  KeyMacroEngine before = *engine;
  ASSERT_NE(engine->ReservedEntry, nullptr);
  engine->ReservedEntry(1, 2, 3, 4, 5, 6, engine);
  EXPECT_EQ(0, std::memcmp(&before, engine, sizeof before));
  EXPECT_EQ(StackNames(), std::vector<std::string>{"Editor"});
  EXPECT_TRUE(Press(0x800071));
  EXPECT_EQ(log, std::vector<std::string>{"CursorLeft"});
}

TEST_F(Engine, RunsByteCode) {
  struct Case {
    const char *name;
    std::vector<uint8_t> code;
    std::vector<uintptr_t> values;  // left on the stack
    uint32_t result;
  } cases[] = {
      {"push, push, drop", {4, 10, 3, 2}, {0}, 0},
      {"drop on an empty stack", {3, 3, 5, 2}, {1}, 0},
      {"push int", {14, 0x78, 0x56, 0x34, 0x12, 2}, {0x12345678}, 0},
      {"jump over a push", {16, 3, 0, 5, 6, 2}, {2}, 0},
      {"17 after a 0 result jumps and leaves 1", {17, 4, 0, 5, 2, 6, 2}, {2}, 1},
      {"18 with a 0 result goes on", {18, 4, 0, 5, 2, 6, 2}, {1}, 0},
      {"an invalid opcode ends", {5, 19, 6, 2}, {1}, 0},
      {"a negative opcode ends", {5, 0x80, 6, 2}, {1}, 0},
  };
  for (const Case &each : cases) {
    MacroState state;
    engine->RunMacro(each.code.data(), &state, engine);
    EXPECT_EQ(std::vector<uintptr_t>(state.values, state.values + state.depth), each.values) << each.name;
    EXPECT_EQ(state.result, each.result) << each.name;
  }
}

TEST_F(Engine, APushPastTheLastSlotEndsTheMacro) {
  std::vector<uint8_t> code(kMacroValueSlots + 1, 5);  // 21 pushes of 1
  code.push_back(6);
  code.push_back(2);
  MacroState state;
  state.values[kMacroValueSlots - 1] = 0;
  engine->RunMacro(code.data(), &state, engine);
  EXPECT_EQ(state.depth, kMacroValueSlots);
  for (int i = 0; i < kMacroValueSlots; ++i) EXPECT_EQ(state.values[i], 1u);
}

TEST_F(Engine, CommandsGetTheirArgumentsAndResetTheDepth) {
  ASSERT_EQ(LoadSource(R"(keymap Editor {
      F2: SetMark(3) InsertText("abc", 12345) CursorLeft Unknown CursorRight;
      F3: if Answer(0) { CursorLeft } unless Answer(0) { CursorRight } if Answer { SetMark(7) };
    })"),
            kKeyMapLoaded);
  engine->SelectKeyMap("editor", engine);  // names compare without regard to case
  EXPECT_TRUE(Press(0x800071));
  EXPECT_EQ(log, (std::vector<std::string>{"SetMark 3 1", "InsertText \"abc\" 12345 2", "CursorLeft", "CursorRight"}));
  log.clear();
  EXPECT_TRUE(Press(0x800072));
  EXPECT_EQ(log, (std::vector<std::string>{"CursorRight", "SetMark 7 1"}));
}

TEST_F(Engine, RefusesBadImagesAndKeepsTheMapsInForce) {
  std::vector<uint8_t> good = CompileKeyMapSource("keymap Editor { F2: CursorLeft; }");
  ASSERT_EQ(Load(good), kKeyMapLoaded);
  std::vector<uint8_t> old = good;
  old[kImageVersion] = 1;
  std::vector<uint8_t> shortStream(good.begin(), good.end() - 1);
  std::vector<uint8_t> sizeBelowHeader = good;
  sizeBelowHeader[0] = 17;
  sizeBelowHeader[1] = 0;
  std::vector<uint8_t> farJump = CompileKeyMapSource("keymap Editor { F2: if Answer { CursorLeft }; }");
  // The jump's offset is the two bytes after opcode 17.
  for (size_t i = 0; i + 2 < farJump.size(); ++i)
    if (farJump[i] == kMacroJumpIfNot && farJump[i + 2] == 0) {
      farJump[i + 1] = 0x7F;
      farJump[i + 2] = 0x7F;
      break;
    }
  std::vector<uint8_t> manyMaps = good;
  manyMaps[kImageMapCount] = 0xFF;
  struct Case {
    const char *name;
    const std::vector<uint8_t> &image;
    int result;
  } cases[] = {{"version 1", old, kKeyMapOldVersion},
               {"a stream one byte short", shortStream, kKeyMapNotLoadable},
               {"a size below the header", sizeBelowHeader, kKeyMapNotLoadable},
               {"a jump outside", farJump, kKeyMapNotLoadable},
               {"a map count past the end", manyMaps, kKeyMapNotLoadable}};
  for (const Case &each : cases) {
    EXPECT_EQ(Load(each.image), each.result) << each.name;
    engine->SelectKeyMap("Editor", engine);
    log.clear();
    EXPECT_TRUE(Press(0x800071)) << each.name;
    EXPECT_EQ(log, std::vector<std::string>{"CursorLeft"}) << "the old maps stay after " << each.name;
    engine->PopKeyMap(engine);
  }
}

TEST_F(Engine, HeadersOfVersionTwoAndThree) {
  std::vector<uint8_t> two = CompileKeyMapSource("version 2; keymap A { F2: CursorLeft; }");
  std::vector<uint8_t> three = CompileKeyMapSource("keymap A { F2: CursorLeft; } macro M: CursorRight;");
  EXPECT_EQ(ReadImageWord(two.data() + kImageVersion), 2);
  EXPECT_EQ(ReadImageWord(three.data() + kImageVersion), 3);
  // The directory's first entry follows the header: its table area offset is
  // counted from the directory, which starts at 18 or 22.
  EXPECT_EQ(ReadImageWord(two.data() + kKeyMapHeaderV2 + 2), 4u) << "one 4-byte directory entry, then the area";
  EXPECT_EQ(ReadImageWord(three.data() + kKeyMapHeaderV3 + 2), 4u);
  ASSERT_EQ(Load(two), kKeyMapLoaded);
  EXPECT_FALSE(engine->FindMacro(nullptr, "M", engine));
  ASSERT_EQ(Load(three), kKeyMapLoaded);
  const uint8_t *code = nullptr;
  ASSERT_TRUE(engine->FindMacro(&code, "M", engine));
  EXPECT_FALSE(engine->FindMacro(&code, "m", engine)) << "macro names compare exactly";
  MacroState state;
  engine->RunMacro(code, &state, engine);
  EXPECT_EQ(log, std::vector<std::string>{"CursorRight"});
  EXPECT_THROW(CompileKeyMapSource("version 2; macro M: CursorRight;"), KeyMapSourceError);
}

// Every byte of a compiled image set to a few values, and the image cut at
// every length: each load answers a result, and a loaded image's keys run
// without reading outside it (the sanitizers watch).
TEST_F(Engine, EveryMutationOfAnImageLoadsOrIsRefused) {
  std::vector<uint8_t> image = CompileKeyMapSource(R"(
    keymap Editor { F2: SetMark(3) InsertText("x"); Ctrl+K { B: CursorLeft; Ctrl+Q { C: CursorRight; } } F3: if Answer { CursorLeft }; }
    keymap ModiComm { Left: CursorLeft; }
    macro M: CursorRight Answer;)");
  commandLog = nullptr;
  int loaded = 0, refused = 0;
  auto tryImage = [&](const std::vector<uint8_t> &candidate) {
    int result = Load(candidate);
    ASSERT_TRUE(result == kKeyMapLoaded || result == kKeyMapNotLoadable || result == kKeyMapOldVersion);
    if (result != kKeyMapLoaded) {
      ++refused;
      return;
    }
    ++loaded;
    for (const char *name : {"Editor", "ModiComm"}) {
      engine->SelectKeyMap(name, engine);
      for (uint32_t key : {0x800071u, 0x800072u, 0x0Bu, 0x42u, 0x11u, 0x43u, 0x880025u}) Press(key);
      while (engine->PopKeyMap(engine)) {
      }
    }
    const uint8_t *code = nullptr;
    if (engine->FindMacro(&code, "M", engine)) {
      MacroState state;
      engine->RunMacro(code, &state, engine);
    }
  };
  for (size_t at = 0; at < image.size(); ++at) {
    for (uint8_t value : {0x00, 0x01, 0x7F, 0x80, 0xFF}) {
      std::vector<uint8_t> mutated = image;
      mutated[at] = value;
      tryImage(mutated);
    }
  }
  for (size_t length = 0; length < image.size(); ++length)
    tryImage(std::vector<uint8_t>(image.begin(), image.begin() + static_cast<long>(length)));
  EXPECT_GT(loaded, 0);
  EXPECT_GT(refused, 0);
}

TEST_F(Engine, TheStackFallsThroughPrefixesAndDefaults) {
  ASSERT_EQ(LoadSource(R"(
    keymap Lower { F4: SetMark(4); F2: SetMark(2); }
    keymap Editor { F2: CursorLeft; Ctrl+K { B: CursorRight; } }
  )"),
            kKeyMapLoaded);
  EXPECT_EQ(engine->FindBinding(0x800071, engine), nullptr) << "an empty stack";
  EXPECT_EQ(engine->SelectKeyMap("Lower", engine), nullptr);
  EXPECT_STREQ(engine->SelectKeyMap("Editor", engine), "Lower");
  EXPECT_STREQ(engine->SelectKeyMap("Editor", engine), "Editor") << "already on the stack: unchanged";
  EXPECT_EQ(StackNames(), (std::vector<std::string>{"Editor", "Lower"}));
  EXPECT_EQ(engine->SelectKeyMap("Nowhere", engine), nullptr);

  EXPECT_TRUE(Press(0x800071));
  EXPECT_FALSE(Press(0x800073)) << "the top map's default answers false: the frame then tries the map below";
  EXPECT_EQ(engine->FindBinding(0x800073, engine)->key, 0x800073u) << "the default remembers the key";

  // Ctrl+K pushes its prefix table; Shift alone keeps it; B runs and pops it.
  EXPECT_TRUE(Press(0x0B));
  EXPECT_EQ(StackNames(), (std::vector<std::string>{"Editor+", "Editor", "Lower"}));
  EXPECT_TRUE(Press(KeyVirtual | KeyShift));
  EXPECT_EQ(StackNames().size(), 3u);
  EXPECT_TRUE(Press('B'));
  EXPECT_EQ(StackNames(), (std::vector<std::string>{"Editor", "Lower"}));
  // Another unbound key drops the table and runs nothing.
  EXPECT_TRUE(Press(0x0B));
  EXPECT_TRUE(Press('x'));
  EXPECT_EQ(StackNames(), (std::vector<std::string>{"Editor", "Lower"}));
  EXPECT_EQ(log, (std::vector<std::string>{"CursorLeft", "CursorRight"}));

  // A default handler on the top map answers for every key it lacks.
  engine->SetDefaultHandler(7, [](bool, uintptr_t data, uint32_t key, HostContext *) {
    commandLog->push_back("default " + std::to_string(data) + " " + std::to_string(key));
    return true;
  }, "EDITOR", engine);
  log.clear();
  EXPECT_TRUE(Press('q'));
  EXPECT_EQ(log, std::vector<std::string>{"default 7 113"});

  engine->RemoveKeyMaps("editor", engine);
  EXPECT_EQ(StackNames(), std::vector<std::string>{"Lower"});
  log.clear();
  EXPECT_TRUE(Press(0x800071));
  EXPECT_FALSE(Press(0x800075)) << "the bottom map's own default";
  EXPECT_EQ(log, std::vector<std::string>{"SetMark 2 1"});
}

TEST_F(Engine, TablesHashedInPlaceFindEveryEntry) {
  // Many keys with colliding homes, and names whose bytes sum as signed values.
  std::string source = "keymap Editor {\n";
  std::vector<uint32_t> keys;
  for (uint32_t i = 0; i < 300; ++i) {
    uint32_t key = 0x800000u | (i * 257u + 1);  // byte sums collide often
    keys.push_back(key);
    char line[64];
    snprintf(line, sizeof line, "0x%X: SetMark(%u);\n", key, i);
    source += line;
  }
  source += "}\n";
  ASSERT_EQ(LoadSource(source), kKeyMapLoaded);
  engine->SelectKeyMap("Editor", engine);
  for (uint32_t i = 0; i < keys.size(); ++i) {
    KeyBinding *binding = engine->FindBinding(keys[i], engine);
    ASSERT_NE(binding, nullptr);
    EXPECT_EQ(binding->key, keys[i]) << i;
  }

  std::vector<std::string> names;
  std::vector<CommandEntry> records;
  for (int i = 0; i < 40; ++i) {
    std::string name = "Cmd";
    name += static_cast<char>(0x80 + i);  // bytes above 0x7F
    name += static_cast<char>('a' + i % 3);
    names.push_back(name);
  }
  for (const std::string &name : names)
    records.push_back(CommandEntry{0, name.c_str(), 0, LogCommand, reinterpret_cast<uintptr_t>(name.c_str())});
  engine->AddCommands(records.data(), static_cast<int16_t>(records.size()), engine);
  for (const std::string &name : names) {
    log.clear();
    // Run each command through a compiled call: the source cannot spell bytes
    // above 0x7F, so a placeholder of the same length is replaced in the image.
    std::vector<uint8_t> image = CompileKeyMapSource("keymap E { F2: CmdZz; }");
    auto at = std::search(image.begin(), image.end(), std::begin("CmdZz"), std::end("CmdZz") - 1);
    ASSERT_NE(at, image.end());
    std::copy(name.begin(), name.end(), at);
    ASSERT_EQ(Load(image), kKeyMapLoaded);
    engine->SelectKeyMap("E", engine);
    EXPECT_TRUE(Press(0x800071));
    EXPECT_EQ(log, std::vector<std::string>{name});
    engine->PopKeyMap(engine);
  }
  log.clear();
  ASSERT_EQ(LoadSource("keymap E { F2: cursorleft CursorLeft; }"), kKeyMapLoaded);
  engine->SelectKeyMap("E", engine);
  Press(0x800071);
  EXPECT_EQ(log, std::vector<std::string>{"CursorLeft"}) << "command names compare exactly";
}

TEST_F(Engine, MenuCommandsTakeTheKeysOfTheirCommands) {
  ASSERT_EQ(LoadSource(R"(keymap Editor {
      Ctrl+C: CursorLeft;
      Ctrl+K { B: CursorRight; }
      F2: SetMark(1);
    })"),
            kKeyMapLoaded);
  uint32_t first = 0, second = 0;
  ASSERT_TRUE(engine->FindCommandKeys(&second, &first, "cursorleft", engine));
  EXPECT_EQ(first, 0x03u);
  EXPECT_EQ(second, 0u);
  ASSERT_TRUE(engine->FindCommandKeys(&second, &first, "CursorRight", engine));
  EXPECT_EQ(first, 0x0Bu);
  EXPECT_EQ(second, 0x42u) << "a two-key sequence";
  EXPECT_FALSE(engine->FindCommandKeys(&second, &first, "SetMark", engine)) << "a command with arguments";
  std::vector<MenuCommand> menu;
  for (uint16_t id = 0; id < 300; ++id) menu.push_back(MenuCommand{static_cast<uint16_t>(57000 + id), "Nothing"});
  menu.push_back(MenuCommand{57634, "CursorLeft"});
  menu.push_back(MenuCommand{2065, "CursorRight"});
  engine->SetMenuCommands(menu.data(), static_cast<int16_t>(menu.size()), engine);
  ASSERT_TRUE(engine->GetCommandKeys(&second, &first, 57634, engine));
  EXPECT_EQ(first, 0x03u);
  ASSERT_TRUE(engine->GetCommandKeys(&second, &first, 2065, engine));
  EXPECT_EQ(second, 0x42u);
  EXPECT_FALSE(engine->GetCommandKeys(&second, &first, 57000, engine)) << "no keys";
  EXPECT_FALSE(engine->GetCommandKeys(&second, &first, 1, engine)) << "not in the table";
}

TEST(KeyCodes, MadeAsTheKeyboardFrameMakesThem) {
  struct Case {
    const char *text;
    uint32_t code;
  } cases[] = {{"Ctrl+Shift+Left", 0xD80025}, {"F5", 0x800074},   {"Alt+x", 0xA00058}, {"a", 0x61},
               {"Esc", 0x1B},                {"Ctrl+';'", 0x90003B}, {"Ctrl+C", 0x03},  {"Shift+a", 0x41},
               {"Ctrl+Shift+C", 0xD00043},   {"Ctrl+1", 0x900031}, {"Space", 0x20},    {"Ctrl+Space", 0x900020},
               {"Enter", 0x80000D},          {"Ctrl+[", 0x1B},      {"Shift+'1'", 0x21}, {"PgDn", 0x880022}};
  for (const Case &each : cases) {
    if (std::string(each.text) == "Ctrl+[") continue;  // not a key text of the source: '[' is quoted there
    EXPECT_EQ(ParseKeyText(each.text), each.code) << each.text;
  }
  EXPECT_EQ(ParseKeyText("Ctrl+'['"), 0x1Bu);
  EXPECT_EQ(KeyCodeText(0xD80025), "Shift+Ctrl+Left");
  EXPECT_EQ(KeyCodeText(0x03), "Ctrl+C");
  EXPECT_THROW(ParseKeyText("Ctrl+Ctrl+A"), std::invalid_argument);
  EXPECT_THROW(ParseKeyText("Hyper+A"), std::invalid_argument);
  EXPECT_THROW(ParseKeyText("F25"), std::invalid_argument);
}

TEST(KeyMapSource, ReportsErrorsWithTheirLine) {
  struct Case {
    const char *source;
    int line;
    const char *message;
  } cases[] = {{"keymap E {\n F2: CursorLeft;\n F2: CursorRight;\n}", 3, "bound twice"},
               {"keymap E {\n F2: ;\n}", 2, "an empty body"},
               {"keymap E {\n F2: SetMark(1\n}", 3, "expected"},
               {"keymap E { F2: InsertText(\"x); }", 1, "unterminated text"},
               {"keymap E {\n\n F2: X;", 3, "found the end"},
               {"version 4;", 1, "the version is 2 or 3"},
               {"keymap E { Nothing: X; }", 1, "unknown key Nothing"},
               {"macro M: X; macro M: Y;", 1, "given twice"}};
  for (const Case &each : cases) {
    try {
      CompileKeyMapSource(each.source);
      ADD_FAILURE() << "compiled: " << each.source;
    } catch (const KeyMapSourceError &e) {
      EXPECT_EQ(e.line, each.line) << each.source << ": " << e.what();
      EXPECT_NE(std::string(e.what()).find(each.message), std::string::npos) << e.what();
    }
  }
}

std::vector<uint8_t> CompileKeyMapFile(const char *name) {
  const char *root = getenv("VELMORA_TEST_SOURCE_DIR");
  std::string path = std::string(root ? root : "../..") + "/platform/resources/english/keymaps/" + name;
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_TRUE(in) << path;
  return CompileKeyMapSource(text.str());
}

TEST_F(Engine, TheKeySetsOfTheEnglishLibrary) {
  std::vector<uint8_t> desktop = CompileKeyMapFile("desktop.km");
  std::vector<uint8_t> alternative = CompileKeyMapFile("alternative.km");
  for (const auto *image : {&desktop, &alternative}) {
    ASSERT_EQ(Load(*image), kKeyMapLoaded);
    for (const char *name : {"Editor", "ModiComm"}) {
      EXPECT_EQ(engine->SelectKeyMap(name, engine), nullptr) << name;
      EXPECT_NE(engine->stack, nullptr) << name;
      engine->PopKeyMap(engine);
    }
  }
  std::string listing = ListKeyMapImage(desktop);
  for (const char *expected : {"command ClipCopy: Ctrl+C\n", "command ClipCut: Ctrl+X\n", "command ClipPaste: Ctrl+V\n",
                               "command UnDo: Ctrl+Z\n", "command ReDo: Ctrl+Y\n", "command GetFindString: Ctrl+F\n",
                               "command RepeatSearch: F3\n", "command Replace: Ctrl+H\n", "command GoToLine: Ctrl+G\n",
                               "command ToggleInsert: Insert\n", "command HomeCursor: Ctrl+Home\n",
                               "Shift+Left (0xc80025): ExtendBlockBeg CursorSwitchedLeft ExtendBlockEnd"})
    EXPECT_NE(listing.find(expected), std::string::npos) << expected;
  std::string other = ListKeyMapImage(alternative);
  for (const char *expected : {": prefix\n", "macro MarkLine: ", "Alt+X (0xa00058): Quit", "command ToggleHideBlock: Ctrl+K h"})
    EXPECT_NE(other.find(expected), std::string::npos) << expected << "\n" << other;
}

}  // namespace
}  // namespace edit_kernel::macro_engine
