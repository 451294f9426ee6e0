// `CDefFormWind`: the form window of the workspace, which a form is run or
// designed in. Beyond the run-time form window it keeps the form's source
// file name, its modified state and the companion objects the designers
// attach, hosts its controls in a view (`CKoralFormView`) and answers the
// parts through which the designer, the property inspector and the source
// writer reach it. The designer's overlay, undo log and procedure manager
// are not here: a form window is made in run mode and stays in it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "server/form_view.h"
#include "server/form_window.h"

class CNotify;

// The mouse hook of the workspace's form windows: every mouse message
// passes on unchanged to the hook put in before it.
LRESULT CALLBACK FormHook(int code, WPARAM wParam, LPARAM lParam);

// Interface 60.
class IMDIMenu {
 public:
  virtual void ActivateDesign() = 0;
  // Posts WM_COMMAND with the two values to the window; answers 0.
  virtual int32_t PostCommand(WPARAM wParam, LPARAM lParam) = 0;
  // 0 when the form's menu bar took the command, else 1.
  virtual int32_t MenuCommand(uint32_t command) = 0;
  virtual void SetModified() = 0;

 protected:
  ~IMDIMenu() = default;
};

// Interface 65.
class IMDIGroup {
 public:
  virtual int32_t Group() = 0;
  virtual HWND WindowHandle() = 0;

 protected:
  ~IMDIGroup() = default;
};

// Interface 69, answered in design mode only: what the designers ask of
// the surface without its overlay.
class IDesignSurface {
 public:
  virtual ISupports *SurfaceScriptObject() = 0;
  virtual ISupports *SurfaceFormObject() = 0;
  // The file-name part of the form's file name.
  virtual std::string FileTitle() = 0;
  virtual int IsCompanionSlot(int32_t slot) = 0;
  virtual void FieldsChanged() = 0;
  virtual ISupports *Companion(int32_t slot) = 0;
  virtual void SetCompanion(int32_t slot, ISupports *object) = 0;
  // 1: the inspector sorts each level of its object list by name.
  virtual int32_t InspectorOption() = 0;
  // 0: the inspector shows all its tabs.
  virtual int32_t SinglePageInspector() = 0;

 protected:
  ~IDesignSurface() = default;
};

// Interface 89: never handed out.
class IContainer {
 public:
  virtual int32_t Query() = 0;

 protected:
  ~IContainer() = default;
};

// Interface 103: the files the form's source depends on.
class IFileDependency {
 public:
  virtual int32_t DependencyCount() = 0;
  virtual void DependencyItem(int32_t index, std::string &text) = 0;

 protected:
  ~IFileDependency() = default;
};

// Interface 126: the lines the source writer puts at the end of the form.
class IFinalStream {
 public:
  virtual int32_t FinalLineCount() = 0;
  virtual void FinalLine(int32_t index, std::string &text) = 0;

 protected:
  ~IFinalStream() = default;
};

// Interface 71: the command lines the source writer puts ahead of the
// form's class, which make the form from its class and open it.
class IStreamInstance {
 public:
  // The arguments the command lines pass the class; null for none.
  virtual const char *GetCommandArguments() = 0;
  virtual int32_t GetCommandCount() = 0;
  // Line `index` for the class `name`; any other index leaves the text.
  virtual void GetCommandText(std::string &text, int32_t index, const char *name) = 0;

 protected:
  ~IStreamInstance() = default;
};

class CDefFormWind final : public CDefWind,
                           public IMDIMenu,
                           public IMDIGroup,
                           public IDesignSurface,
                           public IContainer,
                           public IFileDependency,
                           public IFinalStream,
                           public IStreamInstance {
 public:
  // A form window of that name id in run mode, its script object made; the
  // script object, with a reference for the caller, holds the window.
  static ISupports *Create(int16_t nameId);
  ~CDefFormWind() override;

  void *GetInterface(int id) override;
  // The form's source file, "" while untitled.
  const char *FormFileName() override { return m_fileName.c_str(); }

  // ---- IMDIMenu ----
  void ActivateDesign() override;
  int32_t PostCommand(WPARAM, LPARAM) override { return 0; }
  int32_t MenuCommand(uint32_t) override { return 1; }
  void SetModified() override { m_modified = true; }

  // ---- IMDIGroup ----
  int32_t Group() override { return 0; }
  HWND WindowHandle() override { return nullptr; }

  // ---- IDesignSurface ----
  ISupports *SurfaceScriptObject() override { return ScriptObject(); }
  ISupports *SurfaceFormObject() override { return ScriptObject(); }
  std::string FileTitle() override;
  int IsCompanionSlot(int32_t slot) override { return slot >= 0 && slot < kCompanionSlots; }
  void FieldsChanged() override { SetModified(); }
  ISupports *Companion(int32_t slot) override;
  void SetCompanion(int32_t slot, ISupports *object) override;
  int32_t InspectorOption() override { return 1; }
  int32_t SinglePageInspector() override { return 0; }

  // ---- IContainer, IFileDependency, IFinalStream ----
  int32_t Query() override { return 0; }
  int32_t DependencyCount() override;
  void DependencyItem(int32_t index, std::string &text) override;
  int32_t FinalLineCount() override;
  // "this.rowset = this.NAME.rowset;" for the member that holds the query
  // whose rowset is the form's.
  void FinalLine(int32_t index, std::string &text) override;

  // ---- IStreamInstance ----
  const char *GetCommandArguments() override { return nullptr; }
  int32_t GetCommandCount() override { return kCommandLineCount; }
  // 0: "f = new NAME();" (with the arguments between the brackets), 1:
  // "f.open();".
  void GetCommandText(std::string &text, int32_t index, const char *name) override;

  const std::string &FileName() const { return m_fileName; }
  void SetFileName(const std::string &name);
  bool IsUntitled() const { return m_untitled; }
  bool IsModified() const { return m_modified; }
  CKoralFormView *FormView() const { return m_view.get(); }

  // The window constructed last, and the one that was active last (null
  // once it went).
  static CDefFormWind *CurrentFormWindow();
  static CDefFormWind *LastActiveFormWindow();
  // Whether the mouse hook of the workspace's form windows is in.
  static bool MouseHookInstalled();

 private:
  static constexpr int32_t kCompanionSlots = 3;
  static constexpr int32_t kCommandLineCount = 2;

  explicit CDefFormWind(int16_t nameId);

  std::string m_fileName;
  bool m_untitled = true;
  bool m_modified = false;
  std::string m_className;
  CNotify *m_notify = nullptr;  // made on the first request for 19
  ISupports *m_companions[kCompanionSlots] = {};
  std::unique_ptr<CKoralFormView> m_view;
};
