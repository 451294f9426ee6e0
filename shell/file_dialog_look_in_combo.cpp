// The file dialog's look-in list: the look-in controls take the dialog's
// combo over; a cancelled dialog puts back the database that was current
// when it opened.
#include "shell/file_dialog_look_in_combo.h"

#include <strings.h>

#include <string>

#include "controls/look_in_controls.h"
#include "data/access/database_object.h"
#include "data/access/object_array.h"
#include "foundation/interface_ids.h"
#include "objects/application_object.h"
#include "platform/mfc/dialog.h"
#include "platform/mfc/supports.h"
#include "platform/win32/user/messages.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_family.h"
#include "platform/win32/user/window_procedure.h"

namespace {

ISupports *LookInComboDatabaseList() {
  IApplicationDatabases *databases = ApplicationDatabases();
  return databases ? databases->DatabaseList(nullptr, 0) : nullptr;
}

class FileDialogLookInCombo : public IFileDialogLookIn {
 public:
  FileDialogLookInCombo() { controls_.showDirectories = false; }
  ~FileDialogLookInCombo() override {
    controls_.UnsubclassControls();
    if (startDatabase_) startDatabase_->Release();
  }

  void Attach(HWND combo) override {
    auto *dialog = dynamic_cast<CDialog *>(CWnd::FromHandlePermanent(::GetParent(combo)));
    if (!dialog) return;
    // Held, so that Cancel can make it current again even when the entry it
    // was shown as (the file system) names no alias.
    if (auto *list = GetInterfaceAs<IObjectArray>(LookInComboDatabaseList(), IID_IObjectArray)) {
      startDatabase_ = list->CurrentDatabase(nullptr, 0);
      if (startDatabase_) startDatabase_->AddRef();
    }
    controls_.SubclassControls(*dialog);
  }

  void ApplySelection() override {
    if (!controls_.lookIn.m_hWnd || controls_.ApplySelection()) return;
    // An alias that does not open puts the list back on the entry applied
    // last; when that is the file system (no text), the controls keep the
    // refused alias shown, which the dialog would take for the place.
    if (controls_.lastEntry.empty() && !controls_.GetSelectedEntry().empty()) {
      ::SendMessageA(controls_.lookIn.m_hWnd, CB_SETCURSEL, 0, 0);
      controls_.ApplyEntry("", false);
    }
  }

  // The selected alias's database once applied: applying makes it the
  // session's current one.
  ISupports *SelectedDatabase() override {
    if (!controls_.lookIn.m_hWnd || !controls_.IsSelectedDatabase()) return nullptr;
    const std::string name = controls_.GetSelectedEntry();
    auto *list = GetInterfaceAs<IObjectArray>(LookInComboDatabaseList(), IID_IObjectArray);
    ISupports *current = list ? list->CurrentDatabase(nullptr, 0) : nullptr;
    auto *props = current ? GetInterfaceAs<IDatabaseProps>(current, IID_IDatabaseProps) : nullptr;
    const char *currentName = props ? props->DatabaseName(nullptr, 0) : nullptr;
    return !name.empty() && currentName && strcasecmp(currentName, name.c_str()) == 0 ? current : nullptr;
  }

  std::string SelectedText() override { return controls_.lookIn.m_hWnd ? controls_.GetSelectedEntry() : ""; }

  void RememberSelection() override {
    if (!controls_.lookIn.m_hWnd) return;
    controls_.lastEntry = controls_.GetSelectedEntry();
    controls_.lastIsDatabase = controls_.IsSelectedDatabase();
  }

  void RestoreOnCancel() override {
    controls_.RestoreOriginalLocation();
    if (!controls_.originalEntry.empty()) return;
    // The dialog opened on the file system: the database current then is
    // current again (none held: the session's standard one).
    auto *list = GetInterfaceAs<IObjectArray>(LookInComboDatabaseList(), IID_IObjectArray);
    if (startDatabase_ && list)
      list->CurrentDatabase(startDatabase_, 1);
    else
      controls_.ApplyEntry("", false);
  }

 private:
  CDirectoryAndDatabaseControls controls_;
  ISupports *startDatabase_ = nullptr;
};

}  // namespace

std::unique_ptr<IFileDialogLookIn> MakeFileDialogLookInCombo() { return std::make_unique<FileDialogLookInCombo>(); }

void InstallFileDialogLookIn() { SetFileDialogLookInMaker(MakeFileDialogLookInCombo); }
