// The VBX wrapper driven from script over the test control library: a test
// double stands in for the form's VBX control (its IVBControl operations,
// its host class value and its form), and a test window for the form window
// that the host reports events to. Members published from the model,
// properties of each type with their conversions, array properties, event
// handlers run through the task queue, the member listing, and the wrapper
// once closed.
#include "objects/vb_dispatch.h"

#include "foundation/interface_ids.h"
#include "foundation/locale.h"
#include "foundation/name_table.h"
#include "objects/builtin_registry.h"
#include "objects/dispatch_helpers.h"
#include "objects/enum_props.h"
#include "objects/extern_function.h"
#include "objects/vbx_support.h"
#include "foundation/language_library.h"
#include "platform/win32/kernel/kernel_test_support.h"
#include "platform/win32/user/testing/test_window_class.h"
#include "platform/win32/user/testing/window_test_session.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_procedure.h"
#include "tests/support/platform/temp_dir.h"
#include "foundation/compiler_messages.h"
#include "foundation/error_presenter.h"
#include "foundation/interpreter_exceptions.h"
#include "foundation/res_string.h"
#include "foundation/resource_library.h"
#include "foundation/runtime_error.h"
#include "platform/win32/kernel/module.h"
#include "script/compiler/loaded_code_table.h"
#include "script/vm/command_strings.h"
#include "script/vm/interpreter_host.h"
#include "script/vm/interpreter_startup.h"
#include "script/vm/schedule_koral.h"
#include "tests/support/foundation/runtime_error_capture.h"
#include "tests/support/objects/value_runtime.h"
#include "tests/support/script/vm/console_devices.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

// Drives a wrapper by script commands and checks the outcome on both sides: script values through
// `Value`, the host's raw values through `Raw`. `SetUp` loads the control library, found beside
// the test program, makes the form window and runs "g = NewGauge()", which leaves the new control
// in `lastControl` for the fixture. An event travels from the host to `FormWindow`, then to
// `FireVBXEvent` and the task queue; once `RunQueuedTasks` runs it, the handler's `VbxNote` call
// adds to `vbDispatchNotes`. The notes, `formWindow` and `lastControl` are globals, because
// builtins called from script cannot reach the fixture.
std::string TestLibrary() {
  char self[4096];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  std::string path(self, n > 0 ? static_cast<size_t>(n) : 0);
  return WindowsName(path.substr(0, path.find_last_of('/') + 1) + "vbxtestctl.so");
}

// The form around the control: its script object answers 10 with the form
// window's state.
class TestForm : public CSupports, public IFormWindowState {
 public:
  // The cast to the interface matters: the pointer travels as `void *`, and the interface part
  // need not lie at the start of the object.
  void *GetInterface(int id) override { return id == IID_CDefWind ? static_cast<IFormWindowState *>(this) : nullptr; }
  uint8_t FormStateByte() override { return state; }
  uint8_t state = 0;
};

// Stands in for the form's VBX control: twips are 120 to a character's
// width and 240 to its height; Style lists its values; Caption has an
// editor.
class TestVBControl : public CSupports, public IVBControl, public IGetFormObj {
 public:
  // The entry number is taken first, since the host control is created with it and the wrapper is
  // registered under it later.
  explicit TestVBControl(HWND form) : number(AddVbxControlEntry()) {
    control = VBXCreate(form, number, 0, "Gauge", 0, 0, 0, 0, 1200, 480, nullptr);
    // Ends on the last class in the host's list, so "Gauge" has to be that one for the model to
    // fit the control.
    for (HVBXCLASS c = VBXGetFirstClass(); c; c = VBXGetNextClass(c)) cls = c;
  }
  // Runs when the wrapper lets go of its reference, so the host control ends together with the
  // double.
  ~TestVBControl() override { VBXDestroyControl(control); }

  void *GetInterface(int id) override {
    switch (id) {
      case IID_IVBControl: return static_cast<IVBControl *>(this);
      // This answer is the class value itself, not an interface pointer; the wrapper's constructor
      // casts it straight to HVBXCLASS.
      case IID_VBControlClassHandle: return cls;
      case IID_IGetFormObj: return static_cast<IGetFormObj *>(this);
      default: return nullptr;
    }
  }

  const char *PropertyEnumList(int property) override {
    // The literal's own closing NUL forms the empty choice that ends the list.
    return property == Index("Style") ? "Low\0Mid\0High\0" : nullptr;
  }
  const char *ClassName() override { return "Gauge"; }
  void ObjectOperation(int code) override { operations.push_back(code); }
  int RunPropertyEditor(int mode, int property) override {
    // Caption answers 1 in each mode, so mode 2 reports a list and the member listing shows type
    // 24 for it instead of 5. The count goes up in mode 1 alone.
    if (property != Index("Caption")) return 0;
    if (mode == 1) ++editorRuns;
    return 1;
  }
  long double TwipsToCharWidth(int32_t twips) override { return twips / 120.0L; }
  long double TwipsToCharHeight(int32_t twips) override { return twips / 240.0L; }
  // The cast cuts any fraction of a twip off: 2.5 characters give exactly 300, 0.33 gives 39.
  int32_t CharWidthToTwips(long double width) override { return static_cast<int32_t>(width * 120); }
  int32_t CharHeightToTwips(long double height) override { return static_cast<int32_t>(height * 240); }
  void EventParameterNames(int event, char *buffer, size_t size) override {
    // Event 1 is the one scripts see as `OnChange`.
    std::snprintf(buffer, size, "%s", event == 1 ? "Value,Total,Half,Quarter,Note" : "");
  }
  HCTL HostControl() override { return control; }
  const char *VBStream(const char *, int) override { return ""; }
  int32_t AddItem(const CVar *, int32_t) override { return -1; }
  int32_t Refresh() override { return -1; }
  int32_t RemoveItem(int32_t) override { return -1; }
  int32_t FormGetsKeys(int32_t, int) override { return 1; }
  const char *LibraryFileName() override { return ""; }

  // The form is a member of the double, so the pointer is good as long as the control lives.
  ISupports *GetFormObject() override { return &form; }
  // `EventsEnabled` reads this through `IGetFormObj`; a test sets `formRunning` to 0 to hold
  // events back.
  int GetFormState() override { return formRunning; }

  // Compares the model's spelling exactly, upper and lower case included, and gives -1 for an
  // unknown name.
  int Index(const char *name) {
    for (int i = 0; i < VBXGetClassNumProps(cls); ++i) {
      char text[64];
      if (VBXGetPropNameBuf(control, i, text, sizeof text) && std::strcmp(text, name) == 0) return i;
    }
    return -1;
  }

  int32_t number;
  HCTL control = nullptr;
  HVBXCLASS cls = nullptr;
  TestForm form;
  int formRunning = 1;
  std::vector<int> operations;
  int editorRuns = 0;
};

HWND formWindow = nullptr;
TestVBControl *lastControl = nullptr;

// "NewGauge()": a Gauge on the test form, as its script object.
ISupports *NewGauge() {
  auto *control = new TestVBControl(formWindow);
  auto *wrapper = new CVBDispatch(control);
  // From here `GetVbxWrapper` finds the wrapper by the control's number, until the wrapper's
  // destructor forgets it.
  SetVbxWrapper(control->number, wrapper);
  control->Release();  // the wrapper holds the control
  // Borrowed: the pointer is good until the wrapper closes.
  lastControl = control;
  return wrapper;
}

// What handlers noted: "this" first, then one entry per argument.
std::vector<std::string> vbDispatchNotes;
// `extra` is the number of arguments the script passed, each arriving as a pointer to a cell. A
// value that is no integer, number or text is noted by its tag, which is how an empty argument
// shows up.
void VbxNote(int32_t extra, ...) {
  va_list cells;
  va_start(cells, extra);
  for (int i = 0; i < extra; ++i) {
    const CVar &cell = *va_arg(cells, CVar *);
    char text[64];
    if (cell.tag == TAG_INT)
      std::snprintf(text, sizeof text, "int %d", cell.w0.n);
    else if (cell.tag == TAG_FLOAT)
      std::snprintf(text, sizeof text, "number %.2Lf", CVar::GetFloat(cell));
    else if (CVar::IsStringTag(cell.tag))
      std::snprintf(text, sizeof text, "text %s", CVar::GetText(cell));
    else
      std::snprintf(text, sizeof text, "tag %d", cell.tag);
    vbDispatchNotes.push_back(text);
  }
  va_end(cells);
}

constexpr int32_t gaugeTypes[] = {kTypeObject};
constexpr int32_t vbDispatchNoteTypes[] = {kTypeVoid};
const BuiltinDescriptor gaugeRecord = {"NewGauge", NativeEntryOf(&NewGauge), 1, gaugeTypes};
// The flag joined to the count of types lets the script pass as many arguments as it likes.
const BuiltinDescriptor vbDispatchNoteRecord = {"VbxNote", NativeEntryOf(&VbxNote), 1 | kBuiltinVarArgs, vbDispatchNoteTypes};
// Registration happens while the program's statics are initialized, before a test runs; the
// variable exists just to make that call.
[[maybe_unused]] const bool gaugeRegistered = RegisterBuiltinDescriptor(gaugeRecord);
[[maybe_unused]] const bool vbDispatchNoteRegistered = RegisterBuiltinDescriptor(vbDispatchNoteRecord);

// The form window: the host's event reports go to FireVBXEvent.
LRESULT CALLBACK FormWindow(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == VBX_EVENT_MESSAGE) {
    // The report is handled inside the host's message, often while a script is still running, so
    // the handler is queued here and not run.
    FireVBXEvent(*reinterpret_cast<const VBXEVENTREPORT *>(lParam));
    return 0;
  }
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

// The run time as the interpreter needs it (values, loaded code, the
// resource texts, the console as the output device, error reports
// collected); scripts run as command strings, and values are read back from
// a variable.
class VBDispatch : public ValueRuntimeTest {
 protected:
  void SetUp() override {
    ValueRuntimeTest::SetUp();
    InitLoadedCodeTable(0);
    library = LoadLibraryA("VELM0009.DLL");
    ASSERT_NE(library, nullptr);
    // The resource module has to be set before the compiler messages are loaded, since the loader
    // below reads them with `LoadResString`.
    SetResourceModule(library);
    LoadCompilerMessages([](int id) { return std::string(LoadResString(static_cast<UINT>(id))); });
    LoadErrorDecoration();
    // The ready flag and the presenter are kept so that `TearDown` can put back what was there
    // before.
    wasReady = IsRuntimeReady();
    SetRuntimeReady(true);
    previousPresenter = SetErrorPresenter(&presenter);
    InitInterpreter(&host);
    SetErrorWord(0);
    vbDispatchNotes.clear();
    // The library has to be loaded and the window made before the "NewGauge()" command, which
    // creates a control of that library on that window.
    ASSERT_NE(VBXLoadVBX(TestLibrary().c_str()), nullptr);
    formWindow = CreateWindowExA(0, formClass.name(), "", 0, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
    ASSERT_EQ(Run("g = NewGauge()"), "");
    control = lastControl;
    // The script variable `g` owns the wrapper; the fixture's pointer is borrowed and goes stale
    // when `g` drops the last reference.
    wrapper = static_cast<CVBDispatch *>(GetNameEntry(LookupName("g")).variable->w0.object);
  }
  void TearDown() override {
    // Queued handlers refer to script code, so they are dropped before the interpreter is freed.
    GetTaskQueue()->Clear();
    FreeInterpreter();
    SetErrorPresenter(previousPresenter);
    SetRuntimeReady(wasReady);
    LoadCompilerMessages([](int) { return std::string(); });
    // Detached before the library is freed, so that a later text lookup does not reach into an
    // unloaded module.
    SetResourceModule(nullptr);
    FreeLibrary(library);
    FreeLoadedCodeTable();
    ValueRuntimeTest::TearDown();
    VBXTermHost32();
    DestroyWindow(formWindow);
  }

  // "" when the command ran, else "! " and the message of its error.
  std::string Run(const std::string &command) {
    // Both records are emptied first, or the error of an earlier command could be reported for
    // this one.
    presenter.boxText.clear();
    presenter.dialogMessage.clear();
    try {
      if (!RunCommandString(command.c_str()))
        return "! " + (presenter.boxText.empty() ? presenter.dialogMessage : presenter.boxText);
    } catch (const CUnCaughtException &e) {
      return "! uncaught " + std::string(static_cast<const char *>(e.m_strMessage));
    }
    return "";
  }
  // Builds the same form `Run` returns, so the two can be compared directly.
  static std::string Error(int number) { return "! " + FormatErrorText(number, nullptr); }
  void RunCases(const std::vector<std::pair<std::string, std::string>> &cases) {
    for (const auto &[script, shown] : cases) EXPECT_EQ(Run(script), shown) << script;
  }
  // An expression's value as text (numbers with two decimals).
  std::string Value(const std::string &expression) {
    // Uses the script variable `r`, whose old value is lost. If the command fails, its error text
    // is returned as the value and shows up in the failed comparison.
    const std::string ran = Run("r = " + expression);
    if (!ran.empty()) return ran;
    const CVar &cell = *GetNameEntry(LookupName("r")).variable;
    // Leaves room for the longest text a property gives, 256 bytes and NUL.
    char text[300];
    if (cell.tag == TAG_INT)
      std::snprintf(text, sizeof text, "%d", cell.w0.n);
    else if (cell.tag == TAG_FLOAT)
      std::snprintf(text, sizeof text, "%.2Lf", CVar::GetFloat(cell));
    else if (cell.tag == TAG_LOGICAL)
      std::snprintf(text, sizeof text, "%s", cell.w0.n ? "true" : "false");
    else if (CVar::IsStringTag(cell.tag))
      std::snprintf(text, sizeof text, "%s", CVar::GetText(cell));
    else
      std::snprintf(text, sizeof text, "tag %d", cell.tag);
    return text;
  }
  void ExpectValues(const std::vector<std::pair<std::string, std::string>> &cases) {
    for (const auto &[expression, shown] : cases) EXPECT_EQ(Value(expression), shown) << expression;
  }
  // Runs the queued script tasks, as the main loop would.
  void RunQueuedTasks() { GetTaskQueue()->RunAll(); }

  // Reads from the host without the wrapper, so a test can tell a wrong conversion on the way in
  // from one on the way out. A result of 0 from the host means success.
  VBXVALUE Raw(const char *property) {
    VBXVALUE raw = 0;
    EXPECT_EQ(VBXGetProp(control->control, control->Index(property), &raw), 0) << property;
    return raw;
  }

  CInterpreterHost host;
  RecordingPresenter presenter;
  ConsolePrintDevices printDevices;
  HMODULE library = nullptr;
  bool wasReady = false;
  IErrorPresenter *previousPresenter = nullptr;
  // Members are destroyed in reverse order, so the window class goes before the session it was
  // registered in.
  WindowTestSession session;
  TestWindowClass formClass{"VbxForm", FormWindow};
  TestVBControl *control = nullptr;
  CVBDispatch *wrapper = nullptr;
  TempDir dir;
};

TEST_F(VBDispatch, PropertiesOfEachTypeConvertBothWays) {
  struct Case {
    const char *assignment;
    const char *expression;
    const char *shown;
  } cases[] = {
      {"g.Caption = \"Level\"", "g.Caption", "Level"},
      {"g.Count = 70000", "g.Count", "4464"},  // a short takes 16 bits
      {"g.Total = 100000", "g.Total", "100000"},
      {"g.Checked = true", "g.Checked", "true"},
      {"g.BackColor = \"RED\"", "g.BackColor", "red"},
      {"g.BackColor = \"#00FF00\"", "g.BackColor", "lime"},
      {"g.Ratio = 2.5", "g.Ratio", "2.50"},
      {"g.MarkX = 3", "g.MarkX", "3.00"},
      {"g.MarkY = 2", "g.MarkY", "2.00"},
      {"g.Odd = 5", "g.Odd", "VBX property type 13 is not supported"},
      {"g.Nothing = 5", "g.Nothing", "false"},
      {"g.Style = 2", "g.Style", "2"},
  };
  // For `Odd` and `Nothing` the assignment must run without an error and still change nothing, as
  // `ValueToRaw` turns writing off for those types.
  for (const Case &c : cases) {
    EXPECT_EQ(Run(c.assignment), "") << c.assignment;
    EXPECT_EQ(Value(c.expression), c.shown) << c.assignment;
  }
  // The greatest value is 2, so 4 is the first the wrapper refuses itself; -1 fails the lower
  // limit.
  RunCases({{"g.Style = 4", Error(192)}, {"g.Style = -1", Error(192)}});
  // 3 characters at 120 twips each make 360, and 2 lines at 240 make 480.
  EXPECT_EQ(Raw("MarkX"), 360) << "form units become twips through the control";
  EXPECT_EQ(Raw("MarkY"), 480);
  EXPECT_EQ(Raw("BackColor"), 0x00FF00);
  EXPECT_EQ(Raw("Style"), 2);
  // One above the maximum passes the wrapper's test; the host refuses it.
  EXPECT_EQ(Run("g.Style = 3"), "");
  // The host kept the old value, and its refusal raised no script error.
  EXPECT_EQ(Raw("Style"), 2);
}

TEST_F(VBDispatch, PicturePropertiesReadAsTheirKind) {
  std::string bitmap(70, '\0');
  const unsigned char header[] = {'B', 'M', 70, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 2, 0, 0, 0,
                                  2, 0, 0, 0, 1, 0, 24, 0};
  // Replaces as many bytes as it puts in, so the text stays 70 bytes long and the rest stays zero.
  bitmap.replace(0, sizeof header, reinterpret_cast<const char *>(header), sizeof header);
  // Script text: the backslashes of the names doubled.
  auto quoted = [](std::string name) {
    // The search goes on at `at + 2`, past the inserted backslash and the one already there; from
    // `at + 1` it would find the same one again and never end.
    for (size_t at = name.find('\\'); at != std::string::npos; at = name.find('\\', at + 2)) name.insert(at, "\\");
    return "\"" + name + "\"";
  };
  const std::string file = WindowsName(dir.write("dot.bmp", bitmap));
  EXPECT_EQ(Value("g.Picture"), "(None)");
  const std::string references[][2] = {
      {"\"FILE  \" + " + quoted(file), "(Bitmap)"},
      {quoted(file), "(None)"},  // not a reference
      {"\"FILE \" + " + quoted(WindowsName(dir / "none.bmp")), "(None)"},
  };
  // The order counts: the first case loads a bitmap, so the "(None)" after the second shows that a
  // text which is no reference clears the picture rather than leaving it.
  for (const auto &[text, shown] : references) {
    EXPECT_EQ(Run("g.Picture = " + text), "") << text;
    EXPECT_EQ(Value("g.Picture"), shown) << text;
  }
}

TEST_F(VBDispatch, TextsCrossBetweenTheTableAndAnsiCharacterSets) {
  // The language library is started before a locale is made from it, and the plain locale is put
  // back before `ZL_Exit`.
  ASSERT_EQ(ZL_InitClient(1, 1, 1), 0);
  std::unique_ptr<CLocale> locale;
  ASSERT_EQ(CLocale::NewLocale(locale, "KR437US"), 0);
  SetCurrentLocale(std::move(locale));
  ASSERT_EQ(Run("g.Caption = \"Caf\x82\""), "");
  char held[16];
  VBXGetCStringBuf(reinterpret_cast<HSZ>(Raw("Caption")), held, sizeof held);
  // The same letter is 0x82 in the script's code page 437 and 0xE9 in ANSI, so the two bytes tell
  // which side a text is on.
  EXPECT_STREQ(held, "Caf\xE9") << "the host gets ANSI";
  // The comparison is made inside the script, so what comes back is a plain true and no text has
  // to be printed.
  EXPECT_EQ(Value("g.Caption == \"Caf\x82\""), "true");
  EXPECT_EQ(Value("g.Translate"), "true");
  ASSERT_EQ(Run("g.Translate = false"), "");
  // The host's text has not changed; with the flag off the read passes its ANSI byte through as it
  // is.
  EXPECT_EQ(Value("g.Caption == \"Caf\xE9\""), "true") << "unconverted";
  SetCurrentLocale(std::make_unique<CLocale>());
  ZL_Exit();
}

TEST_F(VBDispatch, ArrayPropertiesAreIndexedBags) {
  // `a` keeps the bag itself, not a copy of the elements, and is read again below. Replacing the
  // whole list raises 282, and two indexes raise 193.
  RunCases({
      {"g.List[3] = \"third\"; g.Values[3] = 7; a = g.List", ""},
      {"g.List = 5", Error(282)},
      {"r = g.List[1, 2]", Error(193)},
  });
  ExpectValues({{"a[3]", "third"}, {"g.Values[3]", "7"}, {"g.Values[2]", "0"}, {"g.List[2]", ""}});
  VBXVALUE raw = 0;
  // Read straight from the host, to show that the element was stored there and not just in the
  // bag.
  ASSERT_EQ(VBXGetArrayProp(control->control, control->Index("Values"), 3, 1, &raw), 0);
  EXPECT_EQ(raw, 7);
}

TEST_F(VBDispatch, AReportedEventRunsItsHandlerWithTheControlAsThis) {
  ASSERT_EQ(Run("g.Caption = \"Tank\"; g.OnChange = {|v, t, h, q, n| VbxNote(this.Caption, v, t, h, q, n)}"), "");
  ASSERT_EQ(Run("g.Pulse = 4"), "");  // the library fires Change while the script runs
  // The report came while the assignment to `Pulse` was still running, so a note at this point
  // would mean the handler ran inside another script.
  EXPECT_TRUE(vbDispatchNotes.empty()) << "queued, not run at once";
  RunQueuedTasks();
  // Six notes: the caption read through `this`, then the five event arguments. The last argument
  // was left empty and arrives as a logical cell, hence the tag.
  EXPECT_EQ(vbDispatchNotes, (std::vector<std::string>{"text Tank", "int 4", "int 40", "number 2.00", "number 1.00",
                                             "tag " + std::to_string(TAG_LOGICAL)}));  // the text stays empty

  vbDispatchNotes.clear();
  // `EventsEnabled` now answers 0, so the report queues nothing; the flag is set back below for
  // the parts that need events again.
  control->formRunning = 0;  // the form does not take events now
  Run("g.Pulse = 1");
  RunQueuedTasks();
  EXPECT_TRUE(vbDispatchNotes.empty());
  control->formRunning = 1;

  EXPECT_EQ(Run("g.OnChange = true"), Error(192));
  // 5 is refused before the stored handler is touched, which the six notes below confirm.
  EXPECT_NE(Run("g.OnChange = 5"), "") << "no code";
  Run("g.Pulse = 2");
  RunQueuedTasks();
  EXPECT_EQ(vbDispatchNotes.size(), 6u) << "the handler stayed";
  vbDispatchNotes.clear();
  // False removes the handler, so the same command's change of `Pulse` has nothing to queue.
  ASSERT_EQ(Run("g.OnChange = false; g.Pulse = 3"), "");
  RunQueuedTasks();
  EXPECT_TRUE(vbDispatchNotes.empty());
}

TEST_F(VBDispatch, TheMemberListingDescribesVbxMembers) {
  // Gives `OnChange` a handler, so that its `MustStream` answer in the listing is 1.
  Run("g.OnChange = {|| VbxNote(1)}");
  std::map<std::string, std::string> listed;
  ISupports *face = wrapper->NewEnumerator();
  auto *cursor = GetInterfaceAs<IEnumProps>(face, IID_IEnumProps);
  ASSERT_NE(cursor, nullptr);
  for (cursor->GoFirst(); !cursor->AtEnd(); cursor->Skip(1)) {
    char name[64];
    cursor->GetName(name, sizeof name);
    char parameters[64];
    cursor->GetParameterText(parameters, sizeof parameters);
    const char *choices = cursor->GetEnumList();
    // An entry reads type/flags/stream, then the choices and the parameter names where there are
    // some. The choices stop at their first NUL, so Style shows just "Low".
    listed[name] = std::to_string(cursor->GetType()) + "/" + std::to_string(cursor->GetFlags()) + "/" +
                   std::to_string(cursor->MustStream()) + (choices ? "/" + std::string(choices) : "") +
                   (*parameters ? "/" + std::string(parameters) : "");
    if (std::string(name) == "Caption") {
      // Mode 1 really runs the editor, which `editorRuns` confirms after the walk.
      EXPECT_EQ(cursor->RunBuilder(1), 1);
      EXPECT_EQ(cursor->ShowHelp(), 1);
    }
  }
  face->Release();
  EXPECT_EQ(control->editorRuns, 1);
  // The flags are decimal here: 8194 for Locked is 0x2002, read-only and hidden, with the form not
  // yet locking design properties.
  const std::map<std::string, std::string> expected = {
      {"BackColor", "7/0/0"}, {"Caption", "24/0/0"}, {"Checked", "2/0/0"}, {"Count", "1/0/0"},
      {"List", "4/3/0"},      {"Locked", "1/8194/0"}, {"MarkX", "3/0/0"}, {"MarkY", "3/0/0"},
      {"Nothing", "5/0/0"},   {"OnChange", "13/0/1/Value,Total,Half,Quarter,Note"},
      {"Odd", "5/0/0"},       {"Picture", "5/0/0"},   {"Pulse", "1/0/0"}, {"Ratio", "3/0/0"},
      {"Style", "8/0/0/Low"}, {"Total", "1/0/0"},     {"Values", "4/3/0"}};
  // A member missing from the listing gives an empty description, so it fails here by name.
  for (const auto &[name, description] : expected) EXPECT_EQ(listed[name], description) << name;
  // Standard members are left to the class and the control.
  for (const char *standard : {"CtlName", "Index", "Left", "Top", "Width", "Height", "OnClick"})
    EXPECT_EQ(listed.count(standard), 0u) << standard;

  control->form.state = kFormStateDesignLocked;
  face = wrapper->NewEnumerator();
  cursor = GetInterfaceAs<IEnumProps>(face, IID_IEnumProps);
  for (cursor->GoFirst(); !cursor->AtEnd(); cursor->Skip(1)) {
    char name[64];
    cursor->GetName(name, sizeof name);
    if (std::string(name) == "Locked") {
      // 0x2003 is the earlier 0x2002 with the design lock's 0x1 added.
      EXPECT_EQ(cursor->GetFlags(), 0x2003u);
    }
  }
  face->Release();
}

TEST_F(VBDispatch, TheControlsOwnOperations) {
  auto *face = GetInterfaceAs<IVBDispatch>(wrapper, IID_IVBDispatch);
  ASSERT_NE(face, nullptr);
  ScopedCell name;
  CVar::SetCString(*name, "gauge1");
  // Reaches CtlName although the wrapper does not publish it as a VBX member, because this call
  // finds it by standard number.
  face->SetDefaultValue(*name);
  char held[16];
  VBXGetCStringBuf(reinterpret_cast<HSZ>(Raw("CtlName")), held, sizeof held);
  EXPECT_STREQ(held, "gauge1") << "the property of standard index 0";
  EXPECT_EQ(face->TextConversion(0, 1), 0);
  // With `set` zero the first argument is ignored, so the flag is still 0 and not 1.
  EXPECT_EQ(face->TextConversion(1, 0), 0) << "asked without setting";
  wrapper->ObjectOperation(2);
  // The list holds just this one notice, so making the wrapper through the builtin sent none.
  EXPECT_EQ(control->operations, std::vector<int>{2});
  EXPECT_EQ(Value("g.className"), "Gauge");
  EXPECT_EQ(face->EventsEnabled(), 1);
}

TEST_F(VBDispatch, AClosedWrapperRefusesItsVbxMembers) {
  // `a` keeps an array bag beyond the wrapper's closing, to show that the bag refuses its use as
  // well.
  Run("a = g.List; g.OnChange = {|| VbxNote(1)}");
  // Copied now, because the control is gone after `Close` and its fields can no longer be read.
  const int32_t number = control->number;
  wrapper->Close();  // the control is gone with it
  EXPECT_EQ(GetVbxWrapper(number), wrapper) << "the entry lasts as long as the wrapper";
  // Three ways in are tried: reading a property, reading an element through the kept bag, and
  // setting a handler, which would touch no host value.
  RunCases({{"r = g.Caption", Error(281)}, {"r = a[1]", Error(281)}, {"g.OnChange = false", Error(281)}});
  // This one answers 0 instead of raising, so that an event reported late is simply dropped.
  EXPECT_EQ(GetInterfaceAs<IVBDispatch>(wrapper, IID_IVBDispatch)->EventsEnabled(), 0);
  // Drops the last reference, so the destructor runs and takes the wrapper out of the control
  // table.
  Run("g = null");
  EXPECT_EQ(GetVbxWrapper(number), nullptr) << "the wrapper went";
  // The closed bag outlived its wrapper; letting go of it now must not touch the wrapper that is
  // gone.
  Run("a = null");
}

}  // namespace
