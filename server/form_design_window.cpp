// The form window of the workspace: its construction and end, its parts and
// what they answer without a designer.
#include "server/form_design_window.h"

#include <cstring>
#include <string>

#include "forms/control_font.h"
#include "forms/menu.h"
#include "forms/menu_popup.h"
#include "foundation/dispatch.h"
#include "foundation/file_name.h"
#include "foundation/interface_ids.h"
#include "foundation/notify.h"
#include "foundation/res_string.h"
#include "foundation/scoped_cell.h"
#include "objects/auto_dispatch.h"
#include "objects/child_objects.h"
#include "objects/enum_props.h"
#include "platform/win32/user/mouse_hook.h"
#include "data/access/query_object.h"
#include "platform/mfc/cmd_ui.h"
#include "script/vm/program_files.h"
#include "platform/mfc/doc_template.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/user/paint.h"
#include "platform/win32/user/system_colors.h"
#include "platform/win32/user/window_geometry.h"
#include "server/form_aggregate.h"
#include "server/form_templates.h"

namespace {

// Create gives this size to a new form's font before it calls ApplyFontChange, so the form's cells
// are measured with it.
constexpr long double kDesignFormPointSize = 12;
// The first buffer for a member's name, terminator included. A name of up to 64 characters is
// accepted at once; one of 65 fills the buffer and is read again into 132, then 264, and so on.
constexpr size_t kFinalLineNameStart = 66;
// The texts that begin the two command lines ahead of a form's class.
constexpr UINT kMakeFormLineId = 31734;
constexpr UINT kOpenFormLineId = 31739;
constexpr int kLongestCommandLinePart = 255;

// The constructor sets this and the destructor clears it if it still names the window going. It
// does not fall back to an older window, so it can be null while other form windows are open.
CDefFormWind *currentFormWindow = nullptr;
// A bare pointer without a reference, so the destructor has to clear it. MarkLastActiveFormWindow
// and ActivateDesign set it.
CDefFormWind *lastActiveFormWindow = nullptr;
// The main thread's mouse hook, one for every workspace form window: put in
// by a window made while there is none, taken out by any window that goes.
HHOOK formMouseHook = nullptr;

}  // namespace

LRESULT CALLBACK FormHook(int code, WPARAM wParam, LPARAM lParam) {
  return CallNextHookEx(formMouseHook, code, wParam, lParam);
}

bool CDefFormWind::MouseHookInstalled() { return formMouseHook != nullptr; }

// The close (form_design_saving.cpp), the edit commands
// (form_design_edit_commands.cpp), the design commands and panes
// (form_design_commands.cpp) and the design side's messages
// (form_design_messages.cpp).
IMPLEMENT_DYNAMIC(CDefFormWind, CSystemMDIChildWnd)

BEGIN_MESSAGE_MAP(CDefFormWind, CDefWind)
  ON_MESSAGE(WM_CLOSE, OnCloseMessage)
  ON_MESSAGE(WM_ERASEBKGND, OnDesignEraseBackground)
  ON_MESSAGE(WM_KEYDOWN, OnDesignKeyDown)
  ON_MESSAGE(WM_SIZE, OnDesignSize)
  ON_MESSAGE(WM_MOVE, OnDesignMove)
  ON_MESSAGE(WM_MDIACTIVATE, OnDesignMdiActivate)
  ON_MESSAGE(WM_SYSCOMMAND, OnDesignSysCommand)
  ON_MESSAGE(WM_SETFOCUS, OnDesignSetFocus)
  ON_MESSAGE(WM_QUERYENDSESSION, OnDesignQueryEndSession)
  ON_MESSAGE(WM_PALETTECHANGED, OnDesignPaletteChanged)
  ON_MESSAGE(WM_QUERYNEWPALETTE, OnDesignQueryNewPalette)
  ON_COMMAND_RANGE(2018, 2019, OnDesignCommand)
  ON_COMMAND_RANGE(2028, 2028, OnDesignCommand)
  ON_COMMAND_RANGE(2551, 2552, OnDesignCommand)
  ON_COMMAND_RANGE(2555, 2555, OnDesignCommand)
  ON_COMMAND_RANGE(2561, 2565, OnDesignModeCommand)
  ON_COMMAND_RANGE(2568, 2574, OnDesignCommand)
  ON_COMMAND_RANGE(2580, 2588, OnDesignCommand)
  ON_COMMAND_RANGE(2590, 2595, OnDesignCommand)
  ON_COMMAND_RANGE(2600, 2607, OnDesignCommand)
  ON_COMMAND_RANGE(2610, 2614, OnDesignCommand)
  ON_COMMAND_RANGE(2625, 2625, OnDesignCommand)
  ON_COMMAND_RANGE(2301, 2301, OnDesignCommand)
  ON_COMMAND_RANGE(2325, 2326, OnDesignCommand)
  ON_COMMAND_RANGE(2328, 2329, OnDesignCommand)
  ON_COMMAND_RANGE(4898, 4898, OnDesignCommand)
  ON_COMMAND_RANGE(3102, 3103, OnDesignCommand)
  ON_COMMAND_RANGE(2200, 2200, OnDesignToolCommand)
  ON_COMMAND_RANGE(2212, 2212, OnDesignToolCommand)
  ON_COMMAND_RANGE(2260, 2260, OnDesignToolCommand)
  ON_COMMAND_RANGE(2331, 2331, OnDesignToolCommand)
  ON_COMMAND_RANGE(2553, 2553, OnDesignToolCommand)
  ON_COMMAND_RANGE(4350, 4350, OnDesignToolCommand)
  ON_COMMAND_RANGE(4353, 4353, OnDesignToolCommand)
  ON_COMMAND_RANGE(4355, 4355, OnDesignToolCommand)
  ON_UPDATE_COMMAND_UI(4350, OnUpdateProcedureCommand)
  ON_UPDATE_COMMAND_UI(4353, OnUpdateProcedureCommand)
  ON_UPDATE_COMMAND_UI(4355, OnUpdateProcedureCommand)
  ON_UPDATE_COMMAND_UI_RANGE(2555, 2555, OnUpdateDesignCommand)
  ON_UPDATE_COMMAND_UI_RANGE(2561, 2564, OnUpdateDesignCommand)
  ON_UPDATE_COMMAND_UI_RANGE(2571, 2574, OnUpdateDesignCommand)
  ON_UPDATE_COMMAND_UI_RANGE(2580, 2588, OnUpdateDesignCommand)
  ON_UPDATE_COMMAND_UI_RANGE(2590, 2595, OnUpdateDesignCommand)
  ON_UPDATE_COMMAND_UI_RANGE(2600, 2607, OnUpdateDesignCommand)
  ON_UPDATE_COMMAND_UI_RANGE(2610, 2614, OnUpdateDesignCommand)
  ON_UPDATE_COMMAND_UI_RANGE(30001, 30001, OnUpdateDesignPane)
  ON_UPDATE_COMMAND_UI_RANGE(30004, 30004, OnUpdateDesignPane)
  ON_UPDATE_COMMAND_UI_RANGE(30006, 30007, OnUpdateDesignPane)
  ON_COMMAND_RANGE(kFormEditUndoCommand, kFormEditUndoCommand, OnEditCommand)
  ON_COMMAND_RANGE(kFormEditCutCommand, kFormEditCutCommand, OnEditCommand)
  ON_COMMAND_RANGE(kFormEditCopyCommand, kFormEditCopyCommand, OnEditCommand)
  ON_COMMAND_RANGE(kFormEditPasteCommand, kFormEditPasteCommand, OnEditCommand)
  ON_COMMAND_RANGE(kFormEditDeleteCommand, kFormEditDeleteCommand, OnEditCommand)
  ON_COMMAND_RANGE(kFormEditSelectAllCommand, kFormEditSelectAllCommand, OnEditCommand)
  ON_COMMAND_RANGE(kFormEditPasteLinkCommand, kFormEditPasteLinkCommand, OnEditCommand)
  ON_COMMAND_RANGE(kFormEditInsertObjectCommand, kFormEditInsertObjectCommand, OnEditCommand)
  ON_COMMAND_RANGE(kFormEditLinksCommand, kFormEditLinksCommand, OnEditCommand)
  ON_COMMAND_RANGE(kFormEditFirstObjectVerbCommand, kFormEditFirstObjectVerbCommand, OnEditCommand)
  ON_UPDATE_COMMAND_UI(kFormEditUndoCommand, OnUpdateEditCommand)
  ON_UPDATE_COMMAND_UI(kFormEditCutCommand, OnUpdateEditCommand)
  ON_UPDATE_COMMAND_UI(kFormEditCopyCommand, OnUpdateEditCommand)
  ON_UPDATE_COMMAND_UI(kFormEditPasteCommand, OnUpdateEditCommand)
  ON_UPDATE_COMMAND_UI(kFormEditDeleteCommand, OnUpdateEditCommand)
  ON_UPDATE_COMMAND_UI(kFormEditSelectAllCommand, OnUpdateEditCommand)
END_MESSAGE_MAP()

CDefFormWind *CDefFormWind::CurrentFormWindow() { return currentFormWindow; }

CDefFormWind *CDefFormWind::LastActiveFormWindow() { return lastActiveFormWindow; }

void CDefFormWind::MarkLastActiveFormWindow() { lastActiveFormWindow = this; }

CDefFormWind::CDefFormWind(int16_t nameId) : CDefWind(nameId) {
  // A form made by a running program takes that program's file; one made
  // at the prompt is untitled.
  SetFileName(CurrentProgramName(false));
  // The window counts as current from here, before Create has given it a script object or a view,
  // so users of CurrentFormWindow must expect both to be absent.
  currentFormWindow = this;
  if (!formMouseHook) formMouseHook = SetWindowsHookExA(WH_MOUSE, FormHook, nullptr, 0);
}

// Builds the window in a fixed order: window, script object, view, font. The reference that
// construction gave is dropped once the script object holds the window, and the caller receives
// the script object rather than the window.
ISupports *CDefFormWind::Create(int16_t nameId) {
  auto *form = new CDefFormWind(nameId);
  ISupports *face = form->NewScriptFace();
  // Kept without AddRef. The script object already holds the window, so a counted reference back
  // would keep both alive for good.
  form->m_scriptIdentity = face;
  // The script object's reference keeps the window from here on.
  form->Release();
  // Until this line GetInterface answers null for the control container, as the view is what plays
  // that part.
  form->m_view = std::make_unique<CKoralFormView>(*form);
  if (auto *font = static_cast<IFontProps *>(form->GetInterface(IID_IFontProps)))
    font->FontPointSize(kDesignFormPointSize, 1);
  // The new cell holds from here on: the form keeps its 60 by 20 cells.
  form->ApplyFontChange();
  return face;
}

// Takes the form apart while the view still exists: tools and popups first, then the script
// object's members, the attached objects and the controls. The view goes last because the form's
// popups and menus know it as their owner.
CDefFormWind::~CDefFormWind() {
  if (formMouseHook) UnhookWindowsHookEx(formMouseHook);
  formMouseHook = nullptr;
  // The steps below run code that may take and drop references to this window. The special count
  // keeps such a pair from reaching zero and deleting the window a second time.
  m_refCount = kCountDuringCleanup;
  // The overlay goes before the controls it frames.
  m_overlay.reset();
  // Both marks are cleared only when they name this window, so closing an older form leaves the
  // mark on a newer one alone.
  if (lastActiveFormWindow == this) lastActiveFormWindow = nullptr;
  if (currentFormWindow == this) currentFormWindow = nullptr;
  // The pointer serves here as a name for the tools to match against. The script object may
  // already be gone, so it must not be called through.
  FormDesignerServices().ToolsObjectGone(m_scriptIdentity);
  // The popups made for the form go with the window that designed it;
  // their owner is the view, the container the form's objects see.
  COrvikWinPopup::DestroyFormPopups(m_view.get());
  if (ISupports *face = ScriptObject())
    if (auto *bag = GetInterfaceAs<IBDispatch>(face, IID_IBDispatch)) bag->Close();
  // The loop variable is a reference to the slot itself, so the slot is emptied and a later
  // Companion call finds null instead of a released object.
  for (ISupports *&companion : m_companions) {
    if (companion) companion->Release();
    companion = nullptr;
  }
  AttachProcedureManager(nullptr);
  // Others may still hold the notifier after this reference is dropped, so it is first told that
  // its owner is gone.
  if (m_notify) {
    m_notify->NotifyOwnerGone();
    m_notify->Release();
    m_notify = nullptr;
  }
  // The controls go before the view is told to forget the form, and the view object itself
  // outlives both steps.
  DestroyControls();
  if (m_view) m_view->ForgetForm();
  IFormDesignerServices &designer = FormDesignerServices();
  // Another form may have become the palettes' source since; its place is left alone.
  if (designer.FieldPaletteSource() == static_cast<IDesignSurface *>(this)) designer.SetFieldPaletteSource(nullptr);
  // The menus made on the form have the view as their owner (it is the
  // form's control container): a menu the script still holds must not
  // call it once it is gone.
  if (m_view) COrvikWinMenu::ForgetOwnerEverywhere(m_view.get());
  m_view.reset();
}

// Each interface is a separate base of the window at its own address, so a pointer is cast to the
// exact type before it becomes void. A caller must cast back to that same type. The callers here
// use the answer without releasing it.
void *CDefFormWind::GetInterface(int id) {
  switch (id) {
    case IID_INotify:
      // One notifier serves the window: it is made on the first request and the window's reference
      // to it is kept until the destructor.
      if (!m_notify) m_notify = new CNotify(static_cast<CDefWind *>(this));
      return m_notify->GetInterface(IID_INotify);
    case IID_IMDIMenu: return static_cast<IMDIMenu *>(this);
    case IID_CDefFormWind: return this;
    case IID_IMDIGroup: return static_cast<IMDIGroup *>(this);
    // A running form answers null here outright; the request does not go on to the procedure
    // manager or the base class.
    case IID_IDesignSurface: return IsRunning() ? nullptr : static_cast<IDesignSurface *>(this);
    case IID_IFileDependency: return static_cast<IFileDependency *>(this);
    case IID_IFinalStream: return static_cast<IFinalStream *>(this);
    case IID_IStreamInstance: return static_cast<IStreamInstance *>(this);
    case IID_IControlContainer: return m_view ? static_cast<IControlContainer *>(m_view.get()) : nullptr;
    default:
      // The manager is asked before the base class, so for an id that both know its answer wins.
      if (m_procedureManager)
        if (void *answer = m_procedureManager->GetInterface(id)) return answer;
      return CDefWind::GetInterface(id);
  }
}

// The mode is read at the time of the call, so the answer can change when the form moves between
// design and run mode.
CDocTemplate *CDefFormWind::FormTemplate() {
  if (!IsRunning()) return FormDocumentTemplate(FormTemplateRole::Designer);
  return FormDocumentTemplate(RunTemplateRole(Aggregate().RunTableInfo(nullptr, 0)));
}

// Unlike FormTemplate this does not look at the mode: it gives the designer's template even for a
// running form.
CDocTemplate *CDefFormWind::DocumentTemplate() { return FormDocumentTemplate(FormTemplateRole::Designer); }

// Does nothing without a window or a view object, or once the view has its window, so a repeated
// call cannot make a second document.
void CDefFormWind::CreateDocumentAndView() {
  if (!m_hWnd || !m_view || m_view->m_hWnd) return;
  CDocTemplate *docTemplate = FormTemplate();
  // Only a multi-document template carries a shared menu and key table; with another kind, or
  // none, the window keeps the handles it had.
  if (auto *multi = dynamic_cast<CMultiDocTemplate *>(docTemplate)) {
    m_hMenuShared = multi->SharedMenu();
    m_hAccelShared = multi->m_hAccelTable;
  }
  // With no template registered for the role a plain form document stands in, so the view still
  // gets a document.
  CDocument *document = docTemplate ? docTemplate->CreateNewDocument() : new CKoralFormDoc;
  if (!document) return;
  document->OnNewDocument();
  if (!m_view->CreateViewWindow(document, *this, GetViewOrigin())) {
    // A document without its view serves nothing.
    delete document;
    return;
  }
  // FALSE makes the view the active one without sending it an activation notice.
  SetActiveView(m_view.get(), FALSE);
  // The window became the active child before it had its template's menu.
  if (CMDIFrameWnd *frame = GetMDIFrame(); frame && m_mdiChild && frame->MDIGetActive() == this)
    OnUpdateFrameMenu(TRUE, this, nullptr);
}

// On activation a designed form hands its session and itself to the field palettes, then takes the
// base class's menu handling. A running form may show the program's application menu instead.
void CDefFormWind::OnUpdateFrameMenu(BOOL bActive, CWnd *pActivateWnd, HMENU hMenuAlt) {
  if (bActive && !IsRunning()) {
    // The field palettes show what the form just activated can link to.
    IFormDesignerServices &designer = FormDesignerServices();
    designer.SetFieldPaletteSession(Session());
    designer.SetFieldPaletteSource(this);
  }
  CMDIFrameWnd *frame = m_mdiChild ? GetMDIFrame() : nullptr;
  // The application menu is shown only if this is an MDI child being activated, the caller passed
  // no other menu, the form has no root menu and the program has built one. Should one of these
  // fail, the base class chooses the menu.
  if (IsRunning() && frame && bActive && !hMenuAlt && !RootMenu() && BuiltApplicationMenu()) {
    ShowMenuOnFrameBar(*frame, BuiltApplicationMenu(), nullptr);
    // Returning here keeps the base class from putting its own choice over the menu just shown.
    return;
  }
  CDefWind::OnUpdateFrameMenu(bActive, pActivateWnd, hMenuAlt);
}

LRESULT CDefFormWind::OnDesignEraseBackground(WPARAM wParam, LPARAM) {
  auto dc = reinterpret_cast<HDC>(wParam);
  RECT region{};
  // With nothing in the clip box to go by, the whole client area is painted.
  if (::GetClipBox(dc, &region) == NULLREGION || ::IsRectEmpty(&region)) ::GetClientRect(m_hWnd, &region);
  ::FillRect(dc, &region, ::GetSysColorBrush(COLOR_BTNFACE));
  // A nonzero answer tells Windows that the background is done and needs no further erasing.
  return 1;
}

// Cuts the name to 259 characters, which leaves room for a terminator in a MAX_PATH buffer. An
// empty name makes the form untitled. The constructor calls this too, so the designer's services
// must be ready before the first window.
void CDefFormWind::SetFileName(const std::string &name) {
  m_fileName = name.substr(0, MAX_PATH - 1);
  m_untitled = m_fileName.empty();
  FormDesignerServices().ShowFileTitleInTools(FileTitle());
}

void CDefFormWind::FieldsChanged() {
  SetModified();
  FormDesignerServices().SetFieldPaletteSource(this);
}

// A running form returns at once and does not become the last active window through this call.
void CDefFormWind::ActivateDesign() {
  if (IsRunning()) return;
  lastActiveFormWindow = this;
  RefreshInspector();
  if (m_overlay) m_overlay->SetArrowCursor();
}

// Splits at the last slash of either kind and keeps the extension: "forms\orders.jfm" gives
// "orders.jfm". A name without a slash comes back whole, and one ending in a slash gives "".
std::string CDefFormWind::FileTitle() {
  const size_t slash = m_fileName.find_last_of("/\\");
  return slash == std::string::npos ? m_fileName : m_fileName.substr(slash + 1);
}

void CDefFormWind::CollectChildObjects(const std::string &className, std::vector<ISupports *> &objects) {
  const std::vector<ISupports *> found = CollectChildObjectsByClass(ScriptObject(), className);
  objects.insert(objects.end(), found.begin(), found.end());
}

// The answer carries no new reference; a caller that keeps the object must add its own. A slot
// outside 0 to 2 gives null.
ISupports *CDefFormWind::Companion(int32_t slot) { return IsCompanionSlot(slot) ? m_companions[slot] : nullptr; }

void CDefFormWind::SetCompanion(int32_t slot, ISupports *object) {
  if (!IsCompanionSlot(slot)) return;
  // The new reference is taken before the old one is dropped, so setting the object a slot already
  // holds cannot destroy it. Null empties the slot.
  if (object) object->AddRef();
  ISupports *old = m_companions[slot];
  m_companions[slot] = object;
  if (old) old->Release();
}

// The form's view property is its one possible dependency: a null value counts 0, anything else 1.
int32_t CDefFormWind::DependencyCount() {
  ScopedCell view;
  View(*view, 0);
  return view->tag == TAG_NULL ? 0 : 1;
}

// The index is ignored, as there is at most one item. With a null view the text stays as the
// caller passed it.
void CDefFormWind::DependencyItem(int32_t, std::string &text) {
  ScopedCell view;
  View(*view, 0);
  if (view->tag != TAG_NULL) text = CVar::GetText(*view);
}

// The name of the form's member holding the query whose rowset is the
// form's, read whole (a cut name would write source naming another
// member); "" when no member holds it.
std::string CDefFormWind::RowsetQueryMemberName() {
  // The rowset is compared by identity with that of each query among the members; the first match
  // in the enumerator's order gives the name.
  ISupports *rowset = Aggregate().Rowset(nullptr, 0);
  auto *bag = GetInterfaceAs<IBDispatch>(ScriptObject(), IID_IBDispatch);
  if (!rowset || !bag) return "";
  std::string found;
  ISupports *enumerator = bag->NewEnumerator();
  auto *members = GetInterfaceAs<IEnumProps>(enumerator, IID_IEnumProps);
  // Skip stands in the loop header so that a continue still moves on to the next member.
  for (int more = members ? members->GoFirst() : 0; more && !members->AtEnd(); members->Skip(1)) {
    ScopedCell value;
    members->GetValue(*value);
    if (value->tag != TAG_OBJECT) continue;
    auto *query = GetInterfaceAs<IQueryProps>(CVar::GetObject(*value), IID_IQueryProps);
    if (!query || query->Rowset() != rowset) continue;
    // A name that fills the buffer may go on: read it again in a larger one.
    std::string name(kFinalLineNameStart, '\0');
    for (;;) {
      members->GetName(name.data(), name.size());
      const size_t length = std::strlen(name.c_str());
      if (length + 1 < name.size()) {
        name.resize(length);
        break;
      }
      // Filling the larger buffer with zeros discards the cut name before the next read.
      name.assign(name.size() * 2, '\0');
    }
    found = name;
    // Leaves by break rather than return, so that the enumerator is released below.
    break;
  }
  if (enumerator) enumerator->Release();
  return found;
}

int32_t CDefFormWind::FinalLineCount() { return RowsetQueryMemberName().empty() ? 0 : 1; }

void CDefFormWind::FinalLine(int32_t index, std::string &text) {
  if (index != 0) return;
  // The member is searched for again instead of being remembered from FinalLineCount, so the line
  // names the member found at this moment.
  const std::string name = RowsetQueryMemberName();
  if (!name.empty()) text = "this.rowset = this." + name + ".rowset;";
}

// For index 0 and the name "Orders" the result is the resource text, a space and "Orders();". A
// null name or null arguments are replaced by "", since a null pointer may not be appended to a
// string. An index other than 0 or 1 leaves the text.
void CDefFormWind::GetCommandText(std::string &text, int32_t index, const char *name) {
  if (index == 0) {
    const char *arguments = GetCommandArguments();
    text = LoadResourceText(kMakeFormLineId, kLongestCommandLinePart) + " " + (name ? name : "") + "(" +
           (arguments ? arguments : "") + ");";
  } else if (index == 1) {
    text = LoadResourceText(kOpenFormLineId, kLongestCommandLinePart);
  }
}
