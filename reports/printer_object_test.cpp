// The printer object over a profile whose "devices" section installs the
// printers: its properties and their checks through the script class and the
// native interface, its announcements, the setup blocks of a named printer,
// the print and print-setup dialogs (a double of the program's, answered
// through the window layer's modal drivers), the DEVNAMES layout and the
// paper table.
#include "reports/printer_object.h"

#include <gtest/gtest.h>

#include "tests/support/objects/absent_application.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "foundation/interface_ids.h"
#include "foundation/name_table.h"
#include "foundation/notify.h"
#include "objects/application_object.h"
#include "objects/property_ids.h"
#include "objects/wrapper_parts.h"
#include "platform/win32/kernel/global_memory.h"
#include "platform/win32/kernel/kernel_test_support.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/winspool/printers.h"
#include "reports/device_references.h"
#include "reports/print_driver.h"
#include "reports/print_state.h"
#include "platform/win32/user/modal_state.h"
#include "platform/win32/user/testing/window_test_session.h"
#include "platform/win32/user/virtual_keys.h"
#include "tests/support/reports/print_dialog_double.h"
#include "tests/support/reports/script_runtime.h"

namespace {

// Two printers are installed and the first is also the default. The second has two ports, so that
// a test can tell which one is taken, and any name outside this section counts as not installed.
constexpr const char *kProfile =
    "[windows]\ndevice=Laser,winspool,Ne00:\n"
    "[devices]\nLaser=winspool,Ne00:\nOffice Jet=jetdrv,LPT2,LPT3:\n";

// The application object as `_sys`, answering only its printer.
class PrinterApplication : public AbsentApplication {
 public:
  // Hands out the pointer without adding a reference; the fixture's face holds the one that keeps
  // the printer alive.
  ISupports *GetPrinter() override { return printer; }
  ISupports *printer = nullptr;
};

// The target is the address of the counter given to Advise. The sender and the number are ignored,
// so announcements are counted whatever property they concern.
void CountChange(void *target, ISupports *, int) { ++*static_cast<int *>(target); }

// Makes the application's printer over a temporary profile and reaches it two ways: scripts go
// through `_sys.printer`, while native calls use the printer pointer. Both act on one object,
// whose announcements are counted in changes.
class PrinterObjectTest : public PrintDriverRuntimeTest {
 protected:
  void SetUp() override {
    PrintDriverRuntimeTest::SetUp();
    // The profile has to be written before the printer is made, because the constructor reads the
    // default printer's setup from it.
    tmp.write("win.ini", kProfile);
    face = CreatePrinterObject(true);
    // GetInterface answers a void pointer to the IOrvikPrinter part, which is not the first base.
    // The inner cast names that part, so the outer one can adjust the address to the whole object;
    // a single cast from void would give a wrong address. The pointer carries no reference of its
    // own and is good while face is held.
    printer = static_cast<COrvikPrinter *>(static_cast<IOrvikPrinter *>(face->GetInterface(IID_IOrvikPrinter)));
    application.printer = face;
    SetApplicationObject(&application);
    ISupports *app = GetApplicationObject();
    CVar::SetObject(*GetNameEntry(LookupName("_sys")).variable, app);
    app->Release();
    auto *notify = static_cast<INotify *>(face->GetInterface(IID_INotify));
    // Subscribing comes after the printer is made, so nothing announced while it loads its first
    // setup is counted and changes starts at 0.
    notify->Advise(kNotifyChanges, &CountChange, &changes);
  }
  // The variable and the application object let go of the printer before face is released, since
  // application.printer is an uncounted pointer. The default printer name, orientation text and
  // page length live outside the fixture and would carry over into the next test, so they are put
  // back to their starting values.
  void TearDown() override {
    DeletePrintDriver(DeviceReference(kPrinterDevice));
    CVar::Clear(*GetNameEntry(LookupName("_sys")).variable);
    SetApplicationObject(nullptr);
    face->Release();
    SetDefaultPrinterName("");
    SetPrintOrientationText(PrintState{}.orientationText);
    SetPrintPageLength(66);
    PrintDriverRuntimeTest::TearDown();
  }
  // The DEVNAMES block's text at the offset.
  std::string DevNamesText(size_t offset) {
    // The block must be loaded, and the offset counts bytes from its start. The text up to the NUL
    // is copied into the string before the unlock, so the result doesn't depend on the lock.
    auto *bytes = static_cast<const char *>(GlobalLock(printer->DevNames()));
    std::string text = bytes + offset;
    GlobalUnlock(printer->DevNames());
    return text;
  }

  TempDir tmp;
  // Declared after tmp because its initialiser uses the directory's path, and members are
  // initialised in the order of declaration.
  ScopedEnv settings{"VELMORA_SETTINGS_DIR", tmp.path().c_str()};
  PrinterApplication application;
  ISupports *face = nullptr;
  COrvikPrinter *printer = nullptr;
  int changes = 0;
};

TEST_F(PrinterObjectTest, StartsWithTheDefaultPrintersSetupAndPublishesIt) {
  // The default printer shows in HiddenPrinterName, while printerName stays empty until a printer
  // is named explicitly.
  ExpectValues({
      {"_sys.printer.className", "PRINTER"},
      {"_sys.printer.HiddenPrinterName", "Laser"},
      {"_sys.printer.printerName", ""},
      {"_sys.printer.driverName", "winspool"},
      {"_sys.printer.portName", "Ne00:"},
      {"_sys.printer.orientation", "1"},
      {"_sys.printer.paperSize", "1"},
      {"_sys.printer.resolution", "4"},
      {"_sys.printer.copies", "1"},
      {"_sys.printer.pitch", "3"},
      {"_sys.printer.pageLength", "66.00"},
  });
  EXPECT_EQ(DefaultPrinterName(), "winspool,Laser");
  EXPECT_NE(printer->DevMode(), nullptr);
  EXPECT_EQ(DevNamesText(528), "Laser");
}

TEST_F(PrinterObjectTest, ValuesOutOfRangeRaise238AndKeepTheOldValue) {
  // Values just past a limit, with the value that must remain. Copies is tried on both sides, at 0
  // and at 32768, and the kept values are those the printer started with.
  const struct {
    const char *property, *value, *kept;
  } cases[] = {
      {"orientation", "3", "1"},   {"pageLength", "0", "66.00"}, {"pageLength", "40000", "66.00"},
      {"copies", "0", "1"},        {"copies", "32768", "1"},    {"paperSource", "16", "7"},
      {"paperSize", "69", "1"},    {"resolution", "5", "4"},    {"pitch", "-1", "3"},
  };
  for (const auto &c : cases) {
    const std::string member = std::string("_sys.printer.") + c.property;
    EXPECT_EQ(Run(member + " = " + c.value), Error(238)) << member;
    EXPECT_EQ(Value(member), c.kept) << member;
  }
  // A refused value must not reach the subscribers either, so the count is still 0 after the whole
  // table.
  EXPECT_EQ(changes, 0);
}

TEST_F(PrinterObjectTest, TheApplicationsPrinterMirrorsOrientationAndPageLength) {
  // Until a printer sets one, the windows' print command prints upright.
  EXPECT_EQ(PrintState{}.orientationText, "PORTRAIT");
  // The page length goes into the print state as a whole number with the fraction cut off: 50.7
  // gives 50, where rounding would give 51.
  RunCases({{"_sys.printer.orientation = 2", ""}, {"_sys.printer.pageLength = 50.7", ""}});
  EXPECT_EQ(PrintOrientationText(), "LANDSCAPE");
  EXPECT_EQ(PrintPageLength(), 50);
  // A report's printer leaves the print state alone.
  ISupports *other = CreatePrinterObject(false);
  // Were this printer mirrored too, setting orientation 1 would turn the text back to PORTRAIT.
  // The interface pointer is used before the Release that gives up the only reference taken here.
  static_cast<IOrvikPrinter *>(other->GetInterface(IID_IOrvikPrinter))->Orientation(1, 1);
  other->Release();
  EXPECT_EQ(PrintOrientationText(), "LANDSCAPE");
}

// Through the native interface: a script's assignment is also announced by
// the script face itself.
TEST_F(PrinterObjectTest, OnlyTheAskedPropertiesAnnounceAnUnchangedValue) {
  using Property = int32_t (IOrvikPrinter::*)(int32_t, int);
  // The rows share one printer, so their order counts: copies is set to its starting 1 before it
  // is changed to 2. The paperSource, paperSize and duplex rows announce even an equal value,
  // while printerSource goes from 0 to 2 without announcing.
  const struct {
    const char *name;
    Property property;
    int32_t value;
    int announced;
  } cases[] = {
      {"copies unchanged", &IOrvikPrinter::Copies, 1, 0},
      {"copies", &IOrvikPrinter::Copies, 2, 1},
      {"paperSource unchanged", &IOrvikPrinter::PaperSource, 7, 1},
      {"paperSize unchanged", &IOrvikPrinter::PaperSize, 1, 1},
      {"duplex unchanged", &IOrvikPrinter::Duplex, 1, 1},
      {"resolution unchanged", &IOrvikPrinter::Resolution, 4, 0},
      {"pitch unchanged", &IOrvikPrinter::Pitch, 3, 0},
      {"orientation unchanged", &IOrvikPrinter::Orientation, 1, 0},
      {"printerSource", &IOrvikPrinter::PrinterSource, 2, 0},
  };
  IOrvikPrinter *native = printer;
  for (const auto &c : cases) {
    // Cleared for each row, so that a count belongs to one call alone.
    changes = 0;
    (native->*c.property)(c.value, 1);
    EXPECT_EQ(changes, c.announced) << c.name;
  }
}

TEST_F(PrinterObjectTest, ANamedPrinterLoadsItsSetupAndAnEmptyNameClearsIt) {
  // The name is matched without regard to case but kept as typed: "office jet" finds the profile's
  // "Office Jet" and reads back in lower case.
  RunCases({{"_sys.printer.copies = 3; _sys.printer.printerName = \"office jet\"", ""}});
  ExpectValues({
      {"_sys.printer.printerName", "office jet"},
      {"_sys.printer.HiddenPrinterName", "office jet"},
      {"_sys.printer.driverName", "jetdrv"},
      {"_sys.printer.portName", "LPT2:"},  // the first port, completed
      {"_sys.printer.copies", "3"},        // the settings went into the printer's DEVMODE
  });
  EXPECT_EQ(DefaultPrinterName(), "jetdrv,office jet");
  // A name that isn't installed raises the error before anything is replaced, so the previous
  // printer stays selected.
  EXPECT_EQ(Run("_sys.printer.printerName = \"Nowhere\""), Error(266, "Nowhere"));
  EXPECT_EQ(Value("_sys.printer.printerName"), "office jet");
  RunCases({{"_sys.printer.printerName = \"\"", ""}});
  EXPECT_EQ(printer->DevNames(), nullptr);
  EXPECT_EQ(printer->DevMode(), nullptr);
  // Neither a DC nor a DEVMODE is there now, and the call answers 0 instead of failing.
  EXPECT_EQ(printer->ApplyDeviceModeToDC(nullptr, 0xFFFF), 0);
}

TEST_F(PrinterObjectTest, TheHiddenNameIsCheckedAndEmptyTakesTheDefaultPrinter) {
  EXPECT_EQ(Run("_sys.printer.HiddenPrinterName = \"Nowhere\""), Error(266, "Nowhere"));
  RunCases({{"_sys.printer.HiddenPrinterName = \"Office Jet\"", ""}});
  EXPECT_EQ(Value("_sys.printer.HiddenPrinterName"), "Office Jet");
  // Unlike an empty printerName, which drops the setup, an empty hidden name goes back to the
  // profile's default printer.
  RunCases({{"_sys.printer.HiddenPrinterName = \"\"", ""}});
  EXPECT_EQ(Value("_sys.printer.HiddenPrinterName"), "Laser");
}

TEST_F(PrinterObjectTest, ThePrintSetupDialogIsNotAvailableAndNothingChanges) {
  // The type of the title is checked before the dialog is looked for: a number raises 163, while a
  // string or no title gets as far as error 380.
  EXPECT_EQ(Run("_sys.printer.choosePrinter(5)"), Error(163));
  EXPECT_EQ(Run("_sys.printer.choosePrinter(\"Pick\")"), Error(380));
  EXPECT_EQ(Run("_sys.printer.choosePrinter()"), Error(380));
  EXPECT_EQ(Value("_sys.printer.printerSource"), "0");
  EXPECT_EQ(Value("_sys.printer.HiddenPrinterName"), "Laser");
  EXPECT_EQ(changes, 0);
}

// The print-setup dialog, answered by the test as a person would: OK takes
// the printer the dialog shows; the option box chooses between the default
// printer and the printer by its name; one change is announced either way.
TEST_F(PrinterObjectTest, ChoosingAPrinterTakesTheDialogsSetupAndSaysHowItIsNamed) {
  PrintDialogDouble dialogs;
  // The mode outlasts the test, so it is remembered here and put back at the end.
  const bool nonInteractive = IsNonInteractiveMode();
  SetNonInteractiveMode(false);
  WindowTestSession session;
  struct Case {
    bool option;
    BYTE key;
    const char *result, *printerName, *printerSource;
  } cases[] = {
      {true, VK_RETURN, "true", "", "1"},
      {false, VK_RETURN, "true", "Laser", "2"},
      {false, VK_ESCAPE, "false", "Laser", "2"},  // cancelled: as it was
  };
  for (const auto &c : cases) {
    dialogs.option = c.option;
    changes = 0;
    // The answer is arranged before the script runs, because choosePrinter doesn't return until
    // the dialog has been closed.
    session.OnModal([&](HWND) { session.Key(c.key); });
    EXPECT_EQ(Run("ok = _sys.printer.choosePrinter(\"Pick a printer\")"), "") << c.option;
    EXPECT_EQ(Value("ok"), c.result);
    EXPECT_EQ(Value("_sys.printer.printerName"), c.printerName) << c.option;
    EXPECT_EQ(Value("_sys.printer.printerSource"), c.printerSource) << c.option;
    EXPECT_EQ(Value("_sys.printer.HiddenPrinterName"), "Laser");
    // This holds for the cancelled row as well, where the properties keep their values but one
    // change is still counted.
    EXPECT_EQ(changes, 1) << "one announcement for the whole choice";
    EXPECT_TRUE(dialogs.madeSetupOnly);
    EXPECT_EQ(dialogs.madeCaption, "Pick a printer");
    EXPECT_NE(printer->DevMode(), nullptr) << "the setup is still held";
    // The printer device was made on the printer chosen.
    ASSERT_NE(DeviceReference(kPrinterDevice), nullptr) << c.option;
    char device[100] = {};
    DeviceReference(kPrinterDevice)->GetDeviceName(device, sizeof device);
    EXPECT_STREQ(device, "Laser") << c.option;
  }
  session.Pump();
  SetNonInteractiveMode(nonInteractive);
}

// The inspector's view of the printer: the change marks the builder sets.
class MarkedPrinterView final : public CSupports, public IProperties {
 public:
  void *GetInterface(int id) override { return id == IID_IProperties ? static_cast<IProperties *>(this) : nullptr; }
  // Records set flags and ignores cleared ones. Repeats are kept in the list, so marking a
  // property twice would show in its size.
  int SetChanged(uint32_t identifier, int flag) override {
    if (flag) marked.push_back(identifier);
    return 0;
  }
  int IsChanged(uint32_t identifier) override {
    return std::find(marked.begin(), marked.end(), identifier) != marked.end();
  }
  std::vector<uint32_t> marked;
};

// The printer-name builder: the setup dialog without a title; once
// confirmed, every property it may have changed is marked, once.
TEST_F(PrinterObjectTest, ThePrinterNameBuilderMarksEveryPropertyTheSetupTouches) {
  PrintDialogDouble dialogs;
  const bool nonInteractive = IsNonInteractiveMode();
  SetNonInteractiveMode(false);
  WindowTestSession session;
  MarkedPrinterView view;
  // Cancelling comes first, while the list is empty, to show that the builder then answers 0 and
  // marks nothing.
  session.OnModal([&](HWND) { session.Key(VK_ESCAPE); });
  EXPECT_EQ(printer->BuildPrinterName(&view), 0);
  EXPECT_TRUE(view.marked.empty());
  session.OnModal([&](HWND) { session.Key(VK_RETURN); });
  EXPECT_EQ(printer->BuildPrinterName(&view), 1);
  EXPECT_EQ(dialogs.madeCaption, "<none>");
  EXPECT_EQ(view.marked.size(), 14u);
  for (uint32_t identifier : {kPropIdPrinterName, kPropIdPrinterOrientation, kPropIdPrinterPageLength,
                              kPropIdPrinterHiddenName, kPropIdPrinterPortName})
    EXPECT_TRUE(view.IsChanged(identifier)) << identifier;
  EXPECT_FALSE(view.IsChanged(kPropIdPrinterSource)) << "the source is not the view's to show";
  session.Pump();
  SetNonInteractiveMode(nonInteractive);
}

// The dialog's settings become the object's: a landscape setup through the
// print dialog the report's printing runs.
TEST_F(PrinterObjectTest, ThePrintDialogsSettingsBecomeThePrinters) {
  const bool nonInteractive = IsNonInteractiveMode();
  SetNonInteractiveMode(false);
  WindowTestSession session;
  // The dialog is made here and passed in, so this path needs no double of the program's dialogs.
  CPrintDialog dialog(FALSE);
  session.OnModal([&](HWND) { session.Key(VK_RETURN); });
  EXPECT_EQ(printer->RunPrintDialog(&dialog), IDOK);
  EXPECT_EQ(Value("_sys.printer.printerName"), "Laser");
  EXPECT_EQ(Value("_sys.printer.printerSource"), "2");
  // The blocks handed to the dialog were copies: the object's own are new.
  EXPECT_EQ(dialog.m_pd.hDevMode, nullptr);
  auto *dm = static_cast<DEVMODEA *>(GlobalLock(printer->DevMode()));
  ASSERT_NE(dm, nullptr);
  // Written straight into the block, past the Orientation property. The property can therefore
  // only become 2 when the second dialog returns the setup it was given.
  dm->dmOrientation = DMORIENT_LANDSCAPE;
  GlobalUnlock(printer->DevMode());
  CPrintDialog again(FALSE);
  session.OnModal([&](HWND) { session.Key(VK_RETURN); });
  EXPECT_EQ(printer->RunPrintDialog(&again), IDOK);
  EXPECT_EQ(Value("_sys.printer.orientation"), "2") << "the setup handed in came back";
  EXPECT_EQ(PrintOrientationText(), "LANDSCAPE");
  session.Pump();
  SetNonInteractiveMode(nonInteractive);
}

// The masked fields go into the DEVMODE and reset a printer's DC with it:
// landscape turns the sheet; without a DC nothing is reset.
TEST_F(PrinterObjectTest, TheDeviceModeResetsAPrinterDcWithTheMaskedFields) {
  printer->Orientation(2, 1);
  printer->Copies(4, 1);
  HDC ic = CreateIC("WINSPOOL", "Laser", nullptr, nullptr);
  ASSERT_NE(ic, nullptr);
  const int width = GetDeviceCaps(ic, PHYSICALWIDTH), height = GetDeviceCaps(ic, PHYSICALHEIGHT);
  // The sheet must start upright, or the swap of width and height below would prove nothing.
  ASSERT_LT(width, height);
  EXPECT_EQ(printer->ApplyDeviceModeToDC(ic, DM_ORIENTATION), 1);
  EXPECT_EQ(GetDeviceCaps(ic, PHYSICALWIDTH), height);
  EXPECT_EQ(GetDeviceCaps(ic, PHYSICALHEIGHT), width);
  auto *dm = static_cast<DEVMODEA *>(GlobalLock(printer->DevMode()));
  // The field flags are exactly the mask. Copies was set to 4 as a property, yet the block still
  // holds 1, so setting a property alone doesn't write it there.
  EXPECT_EQ(dm->dmFields, DWORD(DM_ORIENTATION));
  EXPECT_EQ(dm->dmOrientation, 2);
  EXPECT_EQ(dm->dmCopies, 1);  // not in the mask
  GlobalUnlock(printer->DevMode());
  EXPECT_EQ(printer->ApplyDeviceModeToDC(nullptr, DM_ORIENTATION), 0);
  EXPECT_EQ(printer->ApplyDeviceModeToDC(ic, 0), 0);  // nothing to apply
  DeleteDC(ic);
}

TEST(PrinterObject, WithoutADefaultPrinterItHasNoSetup) {
  TempDir tmp;
  ScopedEnv settings{"VELMORA_SETTINGS_DIR", tmp.path().c_str()};
  // Laser is installed, but no "windows" section names a default device, so the constructor has
  // nothing to load.
  tmp.write("win.ini", "[devices]\nLaser=winspool,LPT1:\n");
  COrvikPrinter printer(false);
  EXPECT_EQ(printer.DevNames(), nullptr);
  EXPECT_EQ(printer.DevMode(), nullptr);
  EXPECT_STREQ(printer.HiddenPrinterName(nullptr, 0), "");
  int32_t width = 0, height = 0;
  EXPECT_EQ(printer.GetPaperDimensions(width, height), 0);
  // Paper size 0 still yields a sheet: 8.5 by 11 inches at 1440 twips to the inch is 12240 by
  // 15840.
  EXPECT_EQ(width, 12240);
  EXPECT_EQ(height, 15840);
}

TEST(PrinterObject, AnswersThePrinterKeyDesignAndNameInterfaces) {
  TempDir tmp;
  ScopedEnv settings{"VELMORA_SETTINGS_DIR", tmp.path().c_str()};
  COrvikPrinter printer(false);
  EXPECT_EQ(printer.GetInterface(IID_IOrvikPrinter), static_cast<IOrvikPrinter *>(&printer));
  auto *key = static_cast<IKey *>(printer.GetInterface(IID_IKey));
  ASSERT_NE(key, nullptr);
  EXPECT_STREQ(key->GetKeyType(), "FORMOBJECT");
  auto *name = static_cast<IName *>(printer.GetInterface(IID_IName));
  ASSERT_NE(name, nullptr);
  EXPECT_STREQ(name->GetObjectName(), "printer");
  auto *design = static_cast<CDesignObject *>(printer.GetInterface(IID_CDesignObject));
  ASSERT_NE(design, nullptr);
  EXPECT_EQ(design->CanDelete(), 0) << "the designer never deletes a printer";
  // An interface the printer doesn't have is answered with null.
  EXPECT_EQ(printer.GetInterface(IID_IAppProps), nullptr);
}

TEST(PrinterObject, DevNamesIs788BytesWithThePortCompleted) {
  const struct {
    const char *port, *stored;
  } cases[] = {
      {"LPT1", "LPT1:"}, {"LPT1:", "LPT1:"}, {"\\\\srv\\queue", "\\\\srv\\queue"}, {"/tmp/out", "/tmp/out"}, {"", ""},
  };
  for (const auto &c : cases) {
    HGLOBAL block = MakeDevNames("winspool", "Laser", c.port);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(GlobalSize(block), 788u);
    auto *bytes = static_cast<const unsigned char *>(GlobalLock(block));
    const auto *names = reinterpret_cast<const DEVNAMES *>(bytes);
    // Three slots of 260 bytes follow the 8-byte header: the port at 8, the driver at 268 and the
    // device at 528, which ends the block at 788.
    EXPECT_EQ(names->wDriverOffset, 268);
    EXPECT_EQ(names->wDeviceOffset, 528);
    EXPECT_EQ(names->wOutputOffset, 8);
    EXPECT_EQ(names->wDefault, 0);
    EXPECT_STREQ(reinterpret_cast<const char *>(bytes + 8), c.stored) << c.port;
    EXPECT_STREQ(reinterpret_cast<const char *>(bytes + 268), "winspool");
    EXPECT_STREQ(reinterpret_cast<const char *>(bytes + 528), "Laser");
    GlobalUnlock(block);
    GlobalFree(block);
  }
  // A name longer than 259 bytes is cut there, its NUL kept.
  HGLOBAL block = MakeDevNames(std::string(400, 'd'), "Laser", "LPT1");
  auto *bytes = static_cast<const char *>(GlobalLock(block));
  EXPECT_EQ(std::strlen(bytes + 268), 259u);
  EXPECT_STREQ(bytes + 528, "Laser");
  GlobalUnlock(block);
  GlobalFree(block);
}

TEST(PrinterObject, PaperDimensionsInTwips) {
  TempDir tmp;
  ScopedEnv settings{"VELMORA_SETTINGS_DIR", tmp.path().c_str()};
  COrvikPrinter printer(false);
  // Dimensions are in twips with fractions dropped: size 9, 210 by 297 mm, comes to 11905.5 by
  // 16837.8 and is given as 11905 by 16837. Sizes 2, 18, 42 and 68 share the sheet of sizes 0 and
  // 1, and size 35 is wider than it is high.
  const struct {
    int size, width, height;
  } cases[] = {
      {0, 12240, 15840},  {1, 12240, 15840}, {2, 12240, 15840}, {5, 12240, 20160}, {8, 16837, 23811},
      {9, 11905, 16837},  {10, 11905, 16837}, {18, 12240, 15840}, {20, 5940, 13680}, {35, 9977, 7086},
      {41, 12240, 18720}, {42, 12240, 15840}, {68, 12240, 15840},
  };
  for (const auto &c : cases) {
    printer.PaperSize(c.size, 1);
    // Reset for each size, so a call that left them unset couldn't pass on the previous row's
    // numbers.
    int32_t width = 0, height = 0;
    EXPECT_EQ(printer.GetPaperDimensions(width, height), c.size);
    EXPECT_EQ(width, c.width) << c.size;
    EXPECT_EQ(height, c.height) << c.size;
  }
}

}  // namespace
