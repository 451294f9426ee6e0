// Saving a designed form as a custom class: the whole form as a custom form
// class that later forms derive from, or its selected controls as a custom
// component, registered on the palettes when asked. The procedure being
// edited is written back into the form first; when that fails nothing is
// asked.
#include <string>

#include "data/engine/catalog.h"
#include "foundation/current_directory.h"
#include "foundation/dispatch.h"
#include "foundation/file_name.h"
#include "foundation/file_name_resolution.h"
#include "foundation/form_binary_output_stream.h"
#include "foundation/interface_ids.h"
#include "foundation/name_table.h"
#include "foundation/setting_keys.h"
#include "objects/class_manager.h"
#include "objects/procedure_service.h"
#include "server/form_design_window.h"
#include "server/form_source_writer.h"

namespace {

// The file types of custom form classes and custom components, and the
// normalisation their names go through: quiet failures keep the name.
constexpr int kCustomFormClassType = 6, kCustomComponentType = 8;
constexpr DWORD kCustomClassNameFlags = 0x180;

}  // namespace

void CDefFormWind::OnSaveAsCustomClass() {
  if (IsRunning()) return;
  if (!FormDesignerServices().FlushProcedureEditor(*this)) return;
  CCustomClassChoice choice;
  choice.componentFile = static_cast<const char *>(GetFormDesignerLastCC());
  choice.formClassFile = static_cast<const char *>(GetFormDesignerLastCustomForm());
  if (!FormDesignerServices().ChooseCustomClass(*this, choice)) return;
  if (choice.asFormClass) {
    CFileName file;
    NormalizeFileName(file, kCustomFormClassType, choice.formClassFile.c_str(), kCustomClassNameFlags);
    SetFormDesignerLastCustomForm(file.Text());
    WriteCustomFormClass(file.Text(), choice.className);
    return;
  }
  CFileName file;
  NormalizeFileName(file, kCustomComponentType, choice.componentFile.c_str(), kCustomClassNameFlags);
  SetFormDesignerLastCC(file.Text());
  FormDesignerServices().WriteSelectionAsComponent(*this, file.Text(), choice.className);
  if (!choice.registerComponent) return;
  // The new class is loaded afresh, so the palettes offer it as written.
  GetProcedureService().CloseProcedureFile(file.Text());
  GetProcedureService().OpenProcedureFile(file.Text());
  FormDesignerServices().RefreshControlPalettes();
  FormDesignerServices().AddCustomClassFile(file.Text());
}

void CDefFormWind::WriteCustomFormClass(const std::string &fileName, const std::string &className) {
  const bool existed = FileExists(fileName.c_str());
  if (auto *bag = GetInterfaceAs<IBDispatch>(ScriptObject(), IID_IBDispatch)) {
    const int16_t base = GetClassBase(bag->GetClassId());
    if (base != -1) {
      const int16_t classId = InternNameCopy(className.c_str());
      bag->SetClassId(classId);
      RegisterClassBase(classId, base);
    }
  }
  // The binary twin: the extension's first letter made 'B'.
  std::string twin = fileName;
  const size_t dot = twin.find_last_of('.');
  const size_t slash = twin.find_last_of("/\\");
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash) && dot + 1 < twin.size())
    twin[dot + 1] = 'B';
  IFormBinaryOutputStream &binary = GetFormBinaryOutputStream();
  binary.SetFileName(twin.substr(slash == std::string::npos ? 0 : slash + 1).c_str());
  struct BinaryClosed {
    IFormBinaryOutputStream &stream;
    ~BinaryClosed() { stream.Close(); }
  } closed{binary};
  if (!FormSourceWriter().WriteFormClass(*this, fileName, className)) return;
  NotifyFileSaved(fileName, !existed, true);
}
