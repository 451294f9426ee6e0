// The edit commands of a workspace form. A running form hands each to the
// window of its current control as the same command, so that undo, cut,
// copy, paste, delete and select all act on the control being edited;
// select all and paste also repaint that window. Without a current control
// nothing happens. A designed form has the designer act on its selection
// and pastes controls from the designer's own copies: only a clipboard that
// carries the designer's mark beside its text is run as source for the
// form, so that no other program's text runs as code here.
#include <string>
#include <vector>

#include "data/engine/clipboard_formats.h"
#include "forms/control_clip_edit.h"
#include "forms/control_container.h"
#include "forms/panel_aggregate.h"
#include "forms/panel_object.h"
#include "foundation/dispatch.h"
#include "foundation/interface_ids.h"
#include "platform/mfc/cmd_ui.h"
#include "platform/win32/user/clipboard.h"
#include "platform/win32/user/paint.h"
#include "platform/win32/user/window_procedure.h"
#include "server/form_aggregate.h"
#include "server/form_design_window.h"

namespace {

// How far a pasted control moves off one standing exactly where it landed.
constexpr LONG kPastedControlOffset = 10;

IControlClipEdit *FocusedClipEdit(COrvikPanelObject *control) {
  return control ? GetInterfaceAs<IControlClipEdit>(control, IID_IControlClipEdit) : nullptr;
}

// Whether the clipboard holds the designer's copy of controls: its mark
// beside the text.
bool ClipboardHoldsFormsObject() {
  const UINT format = ClipboardFormats().GetAt(CClipboard::kFormsObject);
  return format != 0 && ::IsClipboardFormatAvailable(format);
}

}  // namespace

void CDefFormWind::OnEditCommand(UINT id) {
  if (IsRunning()) {
    COrvikPanelObject *control = CurrentControl();
    HWND window = control ? control->Window() : nullptr;
    if (!window) return;
    ::SendMessageA(window, WM_COMMAND, id, 0);
    if (id == kFormEditSelectAllCommand || id == kFormEditPasteCommand) ::InvalidateRect(window, nullptr, TRUE);
    return;
  }
  if (!m_overlay) return;
  const RECT before = m_overlay->SelectionRectangle();
  switch (id) {
    case kFormEditUndoCommand:
      m_overlay->Undo();
      RepaintDesignRect(before, m_overlay->SelectionRectangle(), false);
      break;
    case kFormEditCutCommand:
      m_overlay->CutSelection();
      EnsureDesigner();
      RefreshInspector();
      FieldsChanged();
      break;
    case kFormEditCopyCommand:
      m_overlay->CopySelection();
      RefreshInspector();
      break;
    case kFormEditDeleteCommand:
      m_overlay->DeleteSelection();
      RepaintDesignRect(before, m_overlay->SelectionRectangle(), false);
      RefreshInspector();
      UpdateScrollBars();
      FieldsChanged();
      break;
    case kFormEditSelectAllCommand:
      m_overlay->SelectAll();
      RepaintDesignRect(before, m_overlay->SelectionRectangle(), false);
      RefreshInspector();
      break;
    case kFormEditPasteCommand: PasteControls(); break;
    default: break;  // the others are the running form's
  }
}

void CDefFormWind::PasteControls() {
  if (!ClipboardHoldsFormsObject()) return;
  const int32_t before = GetControlCount();
  // The text in the locale's own format (OEM text for an OEM locale).
  std::string source;
  if (char *text = GetClipboardText(0, true)) {
    source = text;
    FreeClipboardTextCopy(text);
  }
  if (source.empty()) return;
  if (FormDesignerServices().RunClipSource(*this, source) && m_overlay) m_overlay->SelectLastCreated();
  if (GetControlCount() <= before || !m_overlay) return;
  m_overlay->ClearSelection();
  for (COrvikPanelObject *control : SelectedDesignControls()) control->SetFlag(kControlSelected, false);
  const int32_t page = Aggregate().PageNo(0, 0);
  for (int32_t index = before; index < GetControlCount(); ++index) {
    COrvikPanelObject *control = GetControl(index);
    control->Aggregate().PageNo(page, 1);
    control->SetFlag(kControlSelected, true);
    m_overlay->Select(*control);
    control->RegisterInForm();
    MoveOffOverlappedControl(*control);
    control->PaintDesignFrame();
  }
  if (SelectedDesignControls().size() != 1) m_overlay->HideHandles();
  m_overlay->MarkChildProperties();
  EnsureDesigner();
  RefreshInspector();
  FieldsChanged();
}

void CDefFormWind::MoveOffOverlappedControl(COrvikPanelObject &control) {
  IControlContainer *container = control.Container();
  if (!container) return;
  auto standsOnAnother = [&] {
    RECT own{};
    control.GetWindowRectInForm(own);
    for (int32_t index = 0; index < container->GetControlCount(); ++index) {
      COrvikPanelObject *other = container->GetControl(index);
      if (!other || other == &control) continue;
      RECT place{};
      other->GetWindowRectInForm(place);
      if (place.left == own.left && place.top == own.top) return true;
    }
    return false;
  };
  // Each step lands somewhere new, so the walk ends past the last control.
  for (int32_t steps = 0; steps <= container->GetControlCount() && standsOnAnother(); ++steps) {
    RECT own{};
    control.GetWindowRectInForm(own);
    OffsetRect(&own, kPastedControlOffset, kPastedControlOffset);
    control.MoveToRect(own);
  }
}

void CDefFormWind::OnUpdateEditCommand(CCmdUI *pCmdUI) {
  const UINT id = pCmdUI->m_nID;
  if (IsRunning()) {
    COrvikPanelObject *control = CurrentControl();
    IControlClipEdit *edit = FocusedClipEdit(control);
    if (!edit) {
      // A control that does not say takes the commands in its window as it
      // can, but for undo, which only a control that says may offer;
      // without a window nothing would take them.
      pCmdUI->Enable(control && control->Window() && id != kFormEditUndoCommand);
      return;
    }
    switch (id) {
      case kFormEditUndoCommand: pCmdUI->Enable(edit->CanUndo()); break;
      case kFormEditCutCommand: pCmdUI->Enable(edit->CanCut()); break;
      case kFormEditCopyCommand: pCmdUI->Enable(edit->CanCopy()); break;
      case kFormEditDeleteCommand: pCmdUI->Enable(edit->CanClear()); break;
      case kFormEditPasteCommand: pCmdUI->Enable(edit->CanPaste()); break;
      case kFormEditSelectAllCommand: pCmdUI->Enable(edit->CanSelectAll()); break;
      default: break;
    }
    return;
  }
  const size_t selected = SelectedDesignControls().size();
  switch (id) {
    case kFormEditUndoCommand: {
      std::string description;
      const bool can = m_overlay && m_overlay->CanUndo(description);
      pCmdUI->Enable(can);
      if (can) pCmdUI->SetText(description.c_str());
      break;
    }
    case kFormEditCutCommand:
    case kFormEditCopyCommand:
    case kFormEditDeleteCommand: pCmdUI->Enable(selected > 0); break;
    case kFormEditPasteCommand: pCmdUI->Enable(ClipboardHoldsFormsObject()); break;
    case kFormEditSelectAllCommand: pCmdUI->Enable(selected < static_cast<size_t>(GetControlCount())); break;
    default: break;
  }
}
