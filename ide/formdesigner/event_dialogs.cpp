// The procedure manager's two dialogs and the commands that run them: the
// event dialog (template 1115) picks an object of the tree and one of its
// events, each event marked by the kind of handler it has; the unlink
// dialog (template 1116) picks the links of a method to take away.
#include <algorithm>
#include <string>
#include <vector>

#include "controls/glyph_list_boxes.h"
#include "controls/hint_weave.h"
#include "controls/save_position_dialog.h"
#include "foundation/frame_window_handles.h"
#include "foundation/interface_ids.h"
#include "foundation/res_string.h"
#include "foundation/scoped_cell.h"
#include "foundation/var.h"
#include "ide/formdesigner/event_dialogs.h"
#include "ide/formdesigner/procedure_manager.h"
#include "objects/class_descriptor.h"
#include "objects/dispatch_helpers.h"
#include "objects/enum_props.h"
#include "objects/member_helpers.h"
#include "platform/mfc/dialog.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/user/controls/controls.h"
#include "platform/win32/user/dialog/dialog.h"
#include "platform/win32/user/win_help.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_dc.h"
#include "platform/win32/user/window_family.h"
#include "platform/win32/user/window_geometry.h"
#include "platform/win32/user/window_procedure.h"
#include "platform/win32/user/window_text.h"

namespace {

// Lets the user pick an event to edit or link, or the links to remove, and carries out the choice.
// The manager's commands call the two Run functions, which build a dialog on the stack, run it and
// report success only on IDOK. Both dialogs fill their lists in OnInitDialog and read the
// selection in OnOK, while the list boxes still exist. Positions in the object and link lists
// serve as indexes into the vectors behind them, so the rows must keep the order of those vectors.
constexpr UINT kEventDialogTemplate = 1115, kUnlinkDialogTemplate = 1116;
constexpr int kObjectList = 200, kEventList = 201, kCaptionText = 203, kHelpButton = 9;
constexpr UINT kCaptionedTitleId = 33136;
constexpr DWORD kEventHelp = 1017, kCaptionedEventHelp = 1018, kUnlinkHelp = 1019;
constexpr int kEventItemHeight = 13;
// Room for 32 characters and the terminator. FillEvents adds names from a buffer of this size and
// OnOK reads them back into one as large; LB_GETTEXT takes no length, so the two sizes must change
// together.
constexpr size_t kDialogEventNameSize = 33;

void ShowHelpTopic(DWORD topic) { HintWeave().Help(HELP_CONTEXT, topic); }

// Centred over the main frame, which owns it.
CWnd *MainFrame() { return CWnd::FromHandle(GetFrameWindow()); }

// Half the difference in size goes on each side: a frame from 100 to 900 and a dialog 300 wide
// give a left edge of 100 + (800 - 300) / 2 = 350. Without a frame the dialog stays where it is.
void CentreOverMainFrame(HWND dialog) {
  HWND frame = GetFrameWindow();
  RECT outer{}, own{};
  if (!frame || !::GetWindowRect(frame, &outer) || !::GetWindowRect(dialog, &own)) return;
  const int width = own.right - own.left, height = own.bottom - own.top;
  ::MoveWindow(dialog, outer.left + (outer.right - outer.left - width) / 2,
               outer.top + (outer.bottom - outer.top - height) / 2, width, height, FALSE);
}

// m_paths and m_objects are filled together, path i naming object i. The choice is copied into the
// public members by OnOK, so the caller can read it after the window is gone.
class CEventEditDialog final : public CDialog {
 public:
  CEventEditDialog(ISupports *root, IProcedureManager *manager, const char *caption)
      : CDialog(kEventDialogTemplate, MainFrame()), m_manager(manager), m_caption(caption ? caption : "") {
    CollectObjectPaths(root, m_paths, m_objects);
  }

  // A missing template gives -1, which the caller's test against IDOK treats like a cancel.
  INT_PTR DoModal() override {
    const void *bytes = ResourceDialogTemplate(kEventDialogTemplate);
    if (!bytes) return -1;
    InitModalIndirect(bytes, m_pParentWnd);
    return CDialog::DoModal();
  }

  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    HWND objects = ::GetDlgItem(m_hWnd, kObjectList);
    int widest = 0;
    HDC dc = ::GetDC(objects);
    // The text is measured in the list's own font, since a fresh DC carries the system font. The
    // widest path becomes the scroll extent, as a list box doesn't work that out from its strings.
    HGDIOBJ font = SelectObject(dc, reinterpret_cast<HFONT>(::SendMessageA(objects, WM_GETFONT, 0, 0)));
    for (const std::string &path : m_paths) {
      ::SendMessageA(objects, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(path.c_str()));
      SIZE size{};
      GetTextExtentPoint32(dc, path.c_str(), static_cast<int>(path.size()), &size);
      widest = std::max<int>(widest, size.cx);
    }
    SelectObject(dc, font);
    ::ReleaseDC(objects, dc);
    ::SendMessageA(objects, LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(widest), 0);
    ::SendMessageA(objects, LB_SETCURSEL, 0, 0);
    // The subclassing must come before FillEvents, which sends its messages through m_events.
    m_events.SubclassDlgItem(kEventList, this);
    m_events.SetItemHeight(kEventItemHeight);
    if (!m_caption.empty()) {
      SetWindowText(LoadResString(kCaptionedTitleId));
      ::SetDlgItemTextA(m_hWnd, kCaptionText, m_caption.c_str());
    }
    // LB_SETCURSEL raises no LBN_SELCHANGE, so the events of the first object are filled in by
    // hand.
    FillEvents();
    CentreOverMainFrame(m_hWnd);
    return TRUE;
  }

  void OnOK() override {
    const LRESULT object = ::SendDlgItemMessageA(m_hWnd, kObjectList, LB_GETCURSEL, 0, 0);
    const LRESULT event = m_events.SendMessage(LB_GETCURSEL);
    // LB_GETCURSEL gives -1 when nothing is selected; returning without the base call then keeps
    // the dialog open.
    if (object < 0 || event < 0 || static_cast<size_t>(object) >= m_objects.size()) return;
    chosenObject = m_objects[static_cast<size_t>(object)];
    char name[kDialogEventNameSize] = {};
    m_events.SendMessage(LB_GETTEXT, static_cast<WPARAM>(event), reinterpret_cast<LPARAM>(name));
    chosenEvent = name;
    CDialog::OnOK();
  }

  DWORD GetHelpId() override { return m_caption.empty() ? kEventHelp : kCaptionedEventHelp; }

  ISupports *chosenObject = nullptr;
  std::string chosenEvent;

 protected:
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
    if (LOWORD(wParam) == kObjectList && HIWORD(wParam) == LBN_SELCHANGE) {
      FillEvents();
      return TRUE;
    }
    if (LOWORD(wParam) == kEventList && HIWORD(wParam) == LBN_DBLCLK) {
      OnOK();
      return TRUE;
    }
    if (LOWORD(wParam) == kHelpButton) {
      ShowHelpTopic(GetHelpId());
      return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
  }

 private:
  // The events of the object chosen now, each with the glyph of its
  // handler's kind.
  void FillEvents() {
    // Emptying comes first, so an object without a dispatch interface shows no events rather than
    // those of the object chosen before.
    m_events.SendMessage(LB_RESETCONTENT);
    const LRESULT selected = ::SendDlgItemMessageA(m_hWnd, kObjectList, LB_GETCURSEL, 0, 0);
    if (selected < 0 || static_cast<size_t>(selected) >= m_objects.size()) return;
    ISupports *object = m_objects[static_cast<size_t>(selected)];
    IBDispatch *dispatch = GetIBDispatch(object);
    if (!dispatch) return;
    ISupports *face = dispatch->NewEnumerator();
    auto *members = GetInterfaceAs<IEnumProps>(face, IID_IEnumProps);
    ScopedCell value;
    for (members->GoFirst(); !members->AtEnd(); members->Skip(1)) {
      if (members->GetType() != kPropTypeEvent) continue;
      char name[kDialogEventNameSize];
      members->GetName(name, sizeof name);
      members->GetValue(*value);
      const LRESULT item = m_events.SendMessage(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
      // The glyph goes to the index LB_ADDSTRING returned, which stays right even if the list
      // sorts its rows.
      m_events.SendMessage(LB_SETITEMDATA, static_cast<WPARAM>(item), EventGlyph(*value));
    }
    face->Release();
    m_events.SendMessage(LB_SETCURSEL, 0);
  }

  // A handler that is neither a code block nor a function gets 0. A function counts as the form's
  // own only if the manager finds its symbol; with no manager it is marked as another function.
  LPARAM EventGlyph(const CVar &handler) {
    if (handler.tag == TAG_CODEBLOCK) return kGlyphCodeBlock;
    if (handler.tag != TAG_FUNCTION) return 0;
    return m_manager && m_manager->FindProcedureBySymbol(CVar::GetFunctionIndex(handler)) ? kGlyphOwnMethod
                                                                                           : kGlyphOtherFunction;
  }

  IProcedureManager *m_manager;
  std::string m_caption;
  std::vector<std::string> m_paths;
  std::vector<ISupports *> m_objects;
  CGlyphListBox m_events;
};

// Holds references to the caller's paths and flags, so both must outlive the dialog. The flags are
// written only in OnOK; a cancel leaves them as they were.
class CEventUnlinkDialog final : public CDialog {
 public:
  CEventUnlinkDialog(const std::vector<std::string> &paths, std::vector<int> &flags, const char *caption)
      : CDialog(kUnlinkDialogTemplate, MainFrame()), m_paths(paths), m_flags(flags), m_caption(caption ? caption : "") {}

  INT_PTR DoModal() override {
    const void *bytes = ResourceDialogTemplate(kUnlinkDialogTemplate);
    if (!bytes) return -1;
    InitModalIndirect(bytes, m_pParentWnd);
    return CDialog::DoModal();
  }

  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    for (const std::string &path : m_paths)
      ::SendDlgItemMessageA(m_hWnd, kEventList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(path.c_str()));
    if (!m_caption.empty()) ::SetDlgItemTextA(m_hWnd, kCaptionText, m_caption.c_str());
    CentreOverMainFrame(m_hWnd);
    return TRUE;
  }

  void OnOK() override {
    // One flag for each path, in the same order: with the second of three rows selected the result
    // is 0, 1, 0. An LB_ERR of -1 also counts as not selected.
    m_flags.assign(m_paths.size(), 0);
    for (size_t i = 0; i < m_paths.size(); ++i)
      m_flags[i] = ::SendDlgItemMessageA(m_hWnd, kEventList, LB_GETSEL, i, 0) > 0 ? 1 : 0;
    CDialog::OnOK();
  }

  DWORD GetHelpId() override { return kUnlinkHelp; }

 protected:
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
    if (LOWORD(wParam) == kEventList && HIWORD(wParam) == LBN_DBLCLK) {
      OnOK();
      return TRUE;
    }
    if (LOWORD(wParam) == kHelpButton) {
      ShowHelpTopic(kUnlinkHelp);
      return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
  }

 private:
  const std::vector<std::string> &m_paths;
  std::vector<int> &m_flags;
  std::string m_caption;
};

}  // namespace

// The two output arguments change only when the result is true. A non-empty caption also switches
// the dialog's title and help topic.
bool RunEventEditDialog(ISupports *root, IProcedureManager *manager, ISupports *&object, std::string &event,
                        const char *caption) {
  CEventEditDialog dialog(root, manager, caption);
  if (dialog.DoModal() != IDOK || !dialog.chosenObject) return false;
  object = dialog.chosenObject;
  event = dialog.chosenEvent;
  return true;
}

bool RunEventUnlinkDialog(const std::vector<std::string> &paths, std::vector<int> &flags, const char *caption) {
  CEventUnlinkDialog dialog(paths, flags, caption);
  return dialog.DoModal() == IDOK;
}

// ---- The manager's commands over the dialogs ----

namespace {
constexpr UINT kLinkCaptionId = 33133;
}  // namespace

void CProcedureManager::ChooseEventToEdit(int32_t) {
  ISupports *object = nullptr;
  std::string event;
  if (RunEventEditDialog(m_owner, this, object, event, nullptr)) EditEventHandler(object, event.c_str());
}

// IsMethod has to pass before the index is cast to size_t and used. The new handler is a reference
// to the method's symbol, and it replaces whatever value the chosen event held.
void CProcedureManager::LinkProcedureToEvent(int32_t index) {
  if (!IsMethod(index)) return;
  const CProcedure &procedure = Procedures()[static_cast<size_t>(index)];
  const std::string caption = LoadResourceText(kLinkCaptionId, 255) + procedure.name;
  ISupports *object = nullptr;
  std::string event;
  if (!RunEventEditDialog(m_owner, this, object, event, caption.c_str())) return;
  ScopedCell handler;
  CVar::SetFunctionRef(*handler, procedure.symbol, nullptr);
  SetEvent(object, event, *handler);
}

// The links are collected once, before the dialog, and links, paths and flags share their indexes:
// flag 2 decides on links[2]. Working from this local list keeps the indexes steady while SetEvent
// changes the events.
void CProcedureManager::UnlinkProcedure(int32_t index) {
  if (!IsMethod(index)) return;
  const CProcedure &procedure = Procedures()[static_cast<size_t>(index)];
  const std::vector<EventLink> links = CollectEventLinks(procedure.symbol);
  std::vector<std::string> paths;
  for (const EventLink &link : links) paths.push_back(link.path);
  std::vector<int> flags;
  const std::string caption = LoadResourceText(kLinkCaptionId, 255) + procedure.name;
  if (!RunEventUnlinkDialog(paths, flags, caption.c_str())) return;
  for (size_t i = 0; i < links.size() && i < flags.size(); ++i) {
    if (!flags[i]) continue;
    ScopedCell unlinked;
    // Unlinking stores a logical false in the event rather than removing the member, so the event
    // dialog still lists it, with glyph value 0.
    CVar::SetLogical(*unlinked, 0);
    SetEvent(links[i].object, links[i].member, *unlinked);
  }
}
