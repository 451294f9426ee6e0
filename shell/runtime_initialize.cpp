// The twenty-six steps of the run time's initialisation, the custom classes
// and the final clean-up.
#include "shell/runtime_initialize.h"

#include <cstdio>
#include <string>

#include "controls/recent_directories.h"
#include "controls/run_prompts.h"
#include "data/access/db_exception.h"
#include "data/engine/database_layer.h"
#include "data/engine/work_area_context.h"
#include "foundation/command_settings.h"
#include "foundation/font_settings.h"
#include "foundation/locale_settings.h"
#include "foundation/message_format.h"
#include "foundation/res_string.h"
#include "foundation/settings_store.h"
#include "foundation/window_helpers.h"
#include "foundation/window_lock_manager.h"
#include "foundation/source_string.h"
#include "objects/application_object.h"
#include "objects/object_model.h"
#include "objects/object_services.h"
#include "platform/mfc/supports.h"
#include "platform/mfc/exception.h"
#include "reports/output_device_services.h"
#include "reports/console_page_pause.h"
#include "reports/device_references.h"
#include "foundation/compiler_messages.h"
#include "script/compiler/keyword_table.h"
#include "foundation/name_table.h"
#include "foundation/runtime_error.h"
#include "script/compiler/save_stack.h"
#include "foundation/string_heap.h"
#include "foundation/var.h"
#include "images/image_services.h"
#include "ide/formdesigner/formdesigner_install.h"
#include "images/viewer/viewer_install.h"
#include "script/compiler/variable_area.h"
#include "server/form_window.h"
#include "server/server_install.h"
#include "shell/shell_state.h"
#include "shell/builder_dialogs.h"
#include "reports/engine/report_object.h"
#include "script/vm/command_strings.h"
#include "script/vm/function_keys.h"
#include "foundation/interpreter_exceptions.h"
#include "script/vm/interpreter_startup.h"
#include "script/compiler/loaded_code_table.h"
#include "shell/custom_colors.h"
#include "shell/editor_commands.h"
#include "shell/file_dialog.h"
#include "shell/file_dialog_look_in_combo.h"
#include "shell/window_printing_services.h"

namespace {

// Resource format of a custom class's command; "cc0" to "cc98".
constexpr UINT kRuntimeInitializeLoadClassesFormat = 35155;
constexpr int kCustomClassKeys = 99;

// The application object's face becomes what `_sys` holds.
void BindApplicationObject() {
  ISupports *face = GetApplicationObject();
  if (!face) return;  // no application object: `_sys` stays empty
  CVar *sys = NameVariable(LookupName("_sys"));
  CVar::SetObject(*sys, face);
  face->Release();
}

// The console's page pause shows the dialog layer's "more" prompt.
class CShellMorePrompt final : public IMorePrompt {
 public:
  void ShowMorePrompt() override { RunMorePrompt(); }
};

// The floors below ask the floors above through interfaces of their own;
// each floor above installs its answers before anything asks.
void InstallUpperFloorServices() {
  static CShellMorePrompt morePrompt;
  SetMorePrompt(&morePrompt);
  InstallObjectServices();
  InstallDatabaseLayerServices();
  InstallDatabaseAccessServices();
  InstallOutputDeviceServices();
  InstallRecentDirectoryList();
  InstallFileNameDialogs();
  InstallFileDialogLookIn();
  InstallEditorCommands();
  InstallWindowPrinting();
  InstallWindowLockManager();
  InstallModalDialogRefusal();
  InstallFormServices();
  SetAfterFormRunHandler([](bool reshow) { ShellState().UpdateAfterRun(reshow); });
  InstallBuilderDialogs();
  InstallImageServices();
  if (!InstallReportClasses()) std::fputs("The Report class could not be registered.\n", stderr);
  InstallImageViewer();
  InstallFormDesigner();
}

}  // namespace

std::optional<StartupText> RuntimeInitialize(const char *argument, IRuntimeHost *host) {
  InstallUpperFloorServices();
  // 1. The program-file loader keeps no start directory of its own: the
  //    switches' parse made the start volume the run time's default volume.
  BuildReservedWordHash();                  // 2.
  InitInterpreter(host);                    // 3. the value stack, with the host
  // 4. and 5.: the command buffer is the compiler's start-up buffer, made by
  //    each in-memory compile; the 1400-byte work block has no user here.
  InitStringHeaps();                        // 6.
  InitNameTable();                          // 7. (and 12.: nothing is interned in between)
  LoadDefaultFunctionKeys();                // 8.
  InitVariableArea();                       // 9.
  InitSaveStack();
  CreateConsolePrintDriver(DeviceReference(kConsoleDevice));  // 10.
  CreateNullPrintDriver(DeviceReference(kDiscardDevice));
  InitLoadedCodeTable(0);                   // 11.
  InitBuiltinVariables();                   // 12.
  InitDatabaseLayer();                      // 13.
  LoadCompilerMessages([](int id) { return std::string(LoadResString(static_cast<UINT>(id))); });  // 14.
  ReadLocaleSettings();                     // 15.
  LoadErrorDecoration();                    // 16.
  // 17. and 26.: the event names, the registered built-in classes and
  //     "Object".
  InitObjectModel();
  BindApplicationObject();                  // 18.
  LoadFontSettings();                       // 19.
  SetRuntimeReady(true);                    // 20.
  // 21. A file or program named on the command line is the person's, named
  //     from the folder they started the program in: that folder stays.
  LoadCommandSettings(argument && *argument);
  KeepNewContextDefaults();                 // 22.
  // 23. The compiler's name-length limit is fixed.
  ReadCustomColors();                       // 24.
  return DecideStartupArgument(argument);   // 25.
}

int LoadCustomClassSettings() {
  // Most settings name no class file: one look at the section's keys (a null
  // key lists them) spares reading each of the numbered keys.
  char anyKey[2];
  if (GetProfileText("CustomClasses", nullptr, "", anyKey, sizeof anyKey) == 0) return 0;
  int failed = 0;
  for (int n = 0; n < kCustomClassKeys; ++n) {
    char file[MAX_PATH];
    const std::string key = "cc" + std::to_string(n);
    if (GetProfileText("CustomClasses", key.c_str(), "", file, sizeof file) == 0) continue;
    const std::string command = FormatResourceText(kRuntimeInitializeLoadClassesFormat, EscapeSourceString(file).c_str());
    try {
      if (!RunCommandString(command.c_str())) ++failed;
    } catch (const CEndApplicationException &) {
      throw;  // the file ended the application
    } catch (const CException &failure) {
      ReportUnhandledException(failure);
      ++failed;
    }
  }
  return failed;
}

void FreeRuntimeBlocks() {
  // Every device goes, the log and listing files completed; a file that
  // fails to close is named on standard error (nothing else is left to show
  // it) and the next one follows.
  // The printer goes without its end mark: an unused print-to-file printer
  // makes no empty job at exit.
  for (int slot = 0; slot < kDeviceReferenceCount; ++slot) {
    try {
      IPrintDriver *&device = DeviceReference(static_cast<DeviceReferenceSlot>(slot));
      if (slot == kPrinterDevice) {
        DeletePrintDriverNoEofMark(device);
      } else {
        DeletePrintDriver(device);
      }
    } catch (const CException &) {
      std::fprintf(stderr, "%s\n", FormatErrorText(GetErrorWord(), GetErrorText().c_str()).c_str());
    }
  }
  SetRuntimeReady(false);
  FreeDatabaseLayer();
  FreeInterpreter();
  ReleaseVariableObjects();
  FreeObjectModel();
  FreeLoadedCodeTable();
  FreeSaveStack();
  FreeVariableArea();
  FreeNameTable();
  FreeStringHeaps();
  GetFontMap().clear();
}
