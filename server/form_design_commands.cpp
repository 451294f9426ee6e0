// The commands of a designed form: saving and closing, the selection, the
// page shown, the control order, the designer's tools and palettes and the
// commands the overlay carries out on the selection; and the rules that
// enable, check and label them and fill the designer's status panes. A
// running form takes none of them but the palettes' and the mode commands'
// update rules.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "controls/numeric_dialog.h"
#include "forms/panel_aggregate.h"
#include "forms/panel_object.h"
#include "foundation/dispatch.h"
#include "foundation/interface_ids.h"
#include "foundation/number_text.h"
#include "foundation/res_string.h"
#include "foundation/runtime_host.h"
#include "forms/scale_units.h"
#include "platform/mfc/cmd_ui.h"
#include "platform/win32/user/paint.h"
#include "platform/win32/user/window.h"
#include "platform/win32/user/window_geometry.h"
#include "server/form_aggregate.h"
#include "server/form_design_window.h"
#include "server/form_source_writer.h"

namespace {

// Run, Design and the two order mode commands are named here for their update rules. They have no
// case in OnDesignCommand, so a form being designed hands them to the overlay through the default
// branch.
constexpr UINT kDesignSaveCommand = 2018, kDesignSaveAsCommand = 2019, kDesignCloseCommand = 2028,
               kDesignSelectNoneCommand = 2555, kDesignBaseClassCommand = 2552, kDesignCustomClassCommand = 2551, kDesignRunCommand = 2561, kDesignDesignCommand = 2562,
               kDesignLeaveOrderCommand = 2563, kDesignEnterOrderCommand = 2564, kDesignInspectFormCommand = 2568,
               kDesignFormCodeCommand = 2569, kDesignGoToPageCommand = 2570, kDesignPreviousPageCommand = 2571,
               kDesignNextPageCommand = 2572, kDesignControlPaletteCommand = 2573,
               kDesignFieldPaletteCommand = 2574, kDesignToFrontCommand = 2610, kDesignToBackCommand = 2611,
               kDesignEarlierCommand = 2612, kDesignLaterCommand = 2613, kDesignOrderByPlaceCommand = 2614,
               kDesignFormExpertCommand = 2625;
// The pages a form has.
constexpr int32_t kDesignLastPage = 255;
constexpr UINT kGoToPageTitleId = 31238, kGoToPagePromptId = 31239;
constexpr DWORD kGoToPageHelpId = 1476;
constexpr UINT kPlaceFormatId = 30021, kControlNumberFormatId = 30025, kPageFormatId = 30026;
// The length limit passed when a text is loaded, and also the room allowed for each of the four
// numbers in the place pane.
constexpr int kDesignTextLength = 255;
constexpr int kPlaceNumberWidth = 6;
constexpr UINT kDesignControlNamePane = 30004, kDesignControlNumberPane = 30006, kDesignPagePane = 30007,
               kDesignPlacePane = 30001;

// The designer's aligning, sizing and spacing commands: they change the
// form.
bool IsDesignLayoutCommand(UINT id) {
  // The ranges leave 2589 and 2596 to 2599 out, so those ids neither mark the form modified nor
  // get an update rule here.
  return (id >= 2580 && id <= 2588) || (id >= 2590 && id <= 2595) || (id >= 2600 && id <= 2607);
}

// Of those, the ones that act on a single control too.
bool DesignLayoutNeedsOneControl(UINT id) {
  // Each of these ids also lies in the ranges of IsDesignLayoutCommand. A caller that treats the
  // two groups differently must therefore test this one first.
  static constexpr UINT kOneControlCommands[] = {2584, 2585, 2587, 2594, 2595};
  return std::find(std::begin(kOneControlCommands), std::end(kOneControlCommands), id) !=
         std::end(kOneControlCommands);
}

// The loaded format must take exactly one int. The 32 spare characters cover the longest int32_t,
// 11 characters with its sign, and the terminator. The text is then cut to the length snprintf
// returns: a format such as "Page %d" with 12 gets a buffer of 39 and ends as the 7 characters
// "Page 12".
std::string FormatDesignNumber(UINT formatId, int32_t number) {
  const std::string format = LoadResourceText(formatId, kDesignTextLength);
  std::string text(format.size() + 32, '\0');
  text.resize(static_cast<size_t>(std::snprintf(text.data(), text.size(), format.c_str(), number)));
  return text;
}

// A null control counts as not selected, so callers can pass the result of GetControl without a
// test of their own.
bool IsSelectedOnDesign(const COrvikPanelObject *control) {
  return control && control->HasFlag(kControlSelected);
}

// Controls whose pictures the order change may leave unpainted: images and
// kind 29.
constexpr int32_t kDesignRepaintedKind = 29;

}  // namespace

// The list follows the control order, not the order in which the user picked the controls.
// ChangeDesignOrder relies on this to keep the selected controls in sequence among themselves.
std::vector<COrvikPanelObject *> CDefFormWind::SelectedDesignControls() {
  std::vector<COrvikPanelObject *> selected;
  for (int32_t index = 0; index < GetControlCount(); ++index)
    if (IsSelectedOnDesign(GetControl(index))) selected.push_back(GetControl(index));
  return selected;
}

// Null stands for both an empty and a multiple selection; callers that must tell the two apart
// have to count SelectedDesignControls themselves.
COrvikPanelObject *CDefFormWind::SingleSelectedControl() {
  const std::vector<COrvikPanelObject *> selected = SelectedDesignControls();
  return selected.size() == 1 ? selected.front() : nullptr;
}

// Handles are moved only for the sole selected control. A call for a control that is unselected,
// or is one of several selected, is ignored.
void CDefFormWind::ShowDesignHandles(COrvikPanelObject &control, const RECT *handles) {
  if (IsRunning() || !m_overlay || SingleSelectedControl() != &control) return;
  m_overlay->PositionHandles(handles);
}

// Marks the form modified without comparing the pages, so callers check that the page really
// changes. The second argument 1 makes PageNo set the page; the calls with 0, 0 elsewhere only
// read it.
void CDefFormWind::SetDesignPage(int32_t page) {
  m_modified = true;
  Aggregate().PageNo(page, 1);
  if (auto *bag = GetInterfaceAs<IBDispatch>(ScriptObject(), IID_IBDispatch)) bag->NotifyChanged();
  // The order numbers shown are those of the new page's controls.
  if (m_overlay && m_overlay->ControlOrderMode()) m_overlay->SetControlOrderMode(true);
}

void CDefFormWind::OnDesignCommand(UINT id) {
  // Close is the close request in either mode, as the frame's Close item
  // and its window key ask it of the active window.
  if (id == kDesignCloseCommand) {
    // This must come before the running test below, or a running form could not be closed by this
    // command.
    OnCloseMessage(0, 0);
    return;
  }
  if (IsRunning()) {
    // Of these only the palettes answer a running form.
    if (id == kDesignControlPaletteCommand) FormDesignerServices().TogglePalette(FormDesignPalette::Controls);
    if (id == kDesignFieldPaletteCommand) FormDesignerServices().TogglePalette(FormDesignPalette::Fields);
    return;
  }
  // Read once, before any case runs, so the page cases all compare with the page shown when the
  // command arrived.
  const int32_t page = Aggregate().PageNo(0, 0);
  switch (id) {
    case kDesignSaveCommand: FormDesignerServices().Save(*this); break;
    case kDesignSaveAsCommand:
      // Nothing is written unless the prompt reports success, so a cancelled dialog leaves the
      // files alone.
      if (SaveAsPrompt(true)) FormSourceWriter().WriteFormSource(*this, RuntimeHost().IsAtCommandLevel());
      break;
    case kDesignSelectNoneCommand: SelectNoControl(); break;
    case kDesignBaseClassCommand: OnSetBaseFormClass(); break;
    case kDesignCustomClassCommand: OnSaveAsCustomClass(); break;
    case kDesignInspectFormCommand:
      FormDesignerServices().ShowFormInTool(FormDesignTool::Inspector, ScriptObject());
      break;
    case kDesignFormCodeCommand:
      FormDesignerServices().ShowFormInTool(FormDesignTool::CodeEditor, ScriptObject());
      break;
    case kDesignGoToPageCommand: {
      CNumericDialog dialog(LoadResourceText(kGoToPageTitleId, kDesignTextLength).c_str(),
                            LoadResourceText(kGoToPagePromptId, kDesignTextLength).c_str(), 0, kDesignLastPage, page,
                            kGoToPageHelpId);
      // Choosing the page already shown counts as no change; otherwise confirming the dialog
      // untouched would mark the form modified.
      if (dialog.DoModal() == IDOK && dialog.value != page) SetDesignPage(dialog.value);
      break;
    }
    case kDesignPreviousPageCommand:
      // The limits are tested here as well as in the update rule, so a command that arrives while
      // its item is disabled cannot leave the range 0 to 255.
      if (page > 0) SetDesignPage(page - 1);
      break;
    case kDesignNextPageCommand:
      if (page < kDesignLastPage) SetDesignPage(page + 1);
      break;
    case kDesignControlPaletteCommand: FormDesignerServices().TogglePalette(FormDesignPalette::Controls); break;
    case kDesignFieldPaletteCommand: FormDesignerServices().TogglePalette(FormDesignPalette::Fields); break;
    case kDesignToFrontCommand:
    case kDesignToBackCommand:
    case kDesignEarlierCommand:
    case kDesignLaterCommand:
    case kDesignOrderByPlaceCommand: ChangeDesignOrder(id); break;
    case kDesignFormExpertCommand: FormDesignerServices().RunFormExpert(*this); break;
    default:
      // The designer's own commands on the selection.
      if (!m_overlay) break;
      m_overlay->RunCommand(id);
      // Set after the overlay has run the command, whether or not any control ended up somewhere
      // else.
      if (IsDesignLayoutCommand(id)) m_modified = true;
      break;
  }
}

void CDefFormWind::SelectNoControl() {
  if (!m_overlay) return;
  // The loop walks a list gathered beforehand, so clearing the flags does not disturb it. Flags
  // and overlay are cleared together, because the rules here count the flags while the overlay
  // keeps its own selection.
  for (COrvikPanelObject *control : SelectedDesignControls()) control->SetFlag(kControlSelected, false);
  m_overlay->ClearSelection();
  EnsureDesigner();
  RefreshInspector();
}

// Works on control pointers gathered first and looks up each index just before its move, because
// every move shifts the indexes of other controls. Index 0 is the front. With A B C D and B and D
// selected, to front moves B to 0 and D to 1, giving B D A C.
void CDefFormWind::ChangeDesignOrder(UINT id) {
  const std::vector<COrvikPanelObject *> selected = SelectedDesignControls();
  const int32_t count = GetControlCount();
  if (id == kDesignToFrontCommand) {
    // The selected ones in their own order ahead of the others.
    for (size_t place = 0; place < selected.size(); ++place)
      MoveControlOrder(FindControlIndex(selected[place]), static_cast<int32_t>(place));
  } else if (id == kDesignToBackCommand) {
    // Each control goes to the last place in turn, pushing the earlier ones forward, so their
    // sequence holds: A B C D with A and C selected becomes B C D A, then B D A C.
    for (COrvikPanelObject *control : selected) MoveControlOrder(FindControlIndex(control), count - 1);
  } else if (id == kDesignEarlierCommand) {
    // One place each, never past another selected control that cannot move.
    for (int32_t index = 1; index < count; ++index)
      if (IsSelectedOnDesign(GetControl(index)) && !IsSelectedOnDesign(GetControl(index - 1)))
        MoveControlOrder(index, index - 1);
  } else if (id == kDesignLaterCommand) {
    // Runs from the end so that a control moved later is not met again in the same pass. With A B
    // C D and B and C selected, C passes D first, then B passes D, giving A D B C. A forward pass
    // would carry one control all the way to the end.
    for (int32_t index = count - 2; index >= 0; --index)
      if (IsSelectedOnDesign(GetControl(index)) && !IsSelectedOnDesign(GetControl(index + 1)))
        MoveControlOrder(index, index + 1);
  } else {
    // By place: top to bottom, and left to right along a row.
    std::vector<COrvikPanelObject *> ordered;
    for (int32_t index = 0; index < count; ++index) ordered.push_back(GetControl(index));
    // Rows are compared by exact pixel, so tops of 10 and 11 are different rows. Corners given as
    // top, left of (10,50), (10,5) and (0,80) sort to (0,80), (10,5), (10,50). The stable sort
    // keeps controls with the same corner in their present order.
    std::stable_sort(ordered.begin(), ordered.end(), [](COrvikPanelObject *a, COrvikPanelObject *b) {
      const RECT &first = a->PixelRect(), &second = b->PixelRect();
      return first.top != second.top ? first.top < second.top : first.left < second.left;
    });
    // The places before this one are already final, so the control sought is found at this place
    // or later and its move leaves them untouched.
    for (int32_t place = 0; place < count; ++place)
      MoveControlOrder(FindControlIndex(ordered[static_cast<size_t>(place)]), place);
    RestackControlWindows();
  }
  // Searches from the end and stops at the first visible image or kind 29 control, so at most one
  // window is invalidated.
  for (int32_t index = count - 1; index > 0; --index) {
    COrvikPanelObject *control = GetControl(index);
    HWND window = control ? control->Window() : nullptr;
    if (!window || !::IsWindowVisible(window)) continue;
    if (control->Kind() != kControlImage && control->Kind() != kDesignRepaintedKind) continue;
    ::InvalidateRect(window, nullptr, TRUE);
    break;
  }
  RefreshInspector();
  // Set for every order command, even when no control could move.
  m_modified = true;
}

void CDefFormWind::OnUpdateDesignCommand(CCmdUI *pCmdUI) {
  const UINT id = pCmdUI->m_nID;
  const bool running = IsRunning();
  switch (id) {
    case kDesignRunCommand:
      pCmdUI->SetRadio(running);
      if (!running) pCmdUI->Enable(TRUE);
      return;
    case kDesignDesignCommand:
      pCmdUI->SetRadio(!running);
      if (!running) pCmdUI->Enable(FormDesignerServices().AllowModeSwitch());
      return;
    case kDesignControlPaletteCommand:
    case kDesignFieldPaletteCommand:
      pCmdUI->Enable(TRUE);
      pCmdUI->SetCheck(FormDesignerServices().PaletteVisible(id == kDesignControlPaletteCommand
                                                                ? FormDesignPalette::Controls
                                                                : FormDesignPalette::Fields));
      return;
    default: break;
  }
  // For the remaining ids a running form returns without touching the item, so no state is set for
  // them here.
  if (running) return;
  const int32_t selected = static_cast<int32_t>(SelectedDesignControls().size());
  const int32_t controls = GetControlCount();
  const int32_t page = Aggregate().PageNo(0, 0);
  // Without an overlay the form counts as out of order mode, and the leave command carries the
  // radio mark.
  const bool orderMode = m_overlay && m_overlay->ControlOrderMode();
  switch (id) {
    case kDesignLeaveOrderCommand:
      pCmdUI->Enable(TRUE);
      pCmdUI->SetRadio(!orderMode);
      break;
    case kDesignEnterOrderCommand:
      pCmdUI->Enable(controls > 1);
      pCmdUI->SetRadio(orderMode);
      break;
    case kDesignPreviousPageCommand: pCmdUI->Enable(page > 0); break;
    case kDesignNextPageCommand: pCmdUI->Enable(page < kDesignLastPage); break;
    case kDesignToFrontCommand:
    case kDesignToBackCommand:
    case kDesignEarlierCommand:
    case kDesignLaterCommand: pCmdUI->Enable(controls > 1 && selected > 0); break;
    case kDesignOrderByPlaceCommand: pCmdUI->Enable(controls > 1); break;
    // The single control test comes first because its ids are layout commands too: with one
    // control selected 2584 is enabled, while 2580 stays disabled until there are two. Ids in
    // neither group are left as they are.
    default:
      // The designer's selection commands: some act on one control, the
      // others need two to line up.
      if (id == kDesignSelectNoneCommand || DesignLayoutNeedsOneControl(id))
        pCmdUI->Enable(selected > 0);
      else if (IsDesignLayoutCommand(id))
        pCmdUI->Enable(selected > 1);
      break;
  }
}

void CDefFormWind::OnUpdateDesignPane(CCmdUI *pCmdUI) {
  if (IsRunning()) return;
  // Without a parent window the form's own name, page and place are not shown: the name is empty
  // and the numbers are 0.
  const bool hasParent = m_hWnd && ::GetParent(m_hWnd);
  COrvikPanelObject *single = SingleSelectedControl();
  switch (pCmdUI->m_nID) {
    case kDesignControlNamePane: {
      std::string name;
      if (single)
        name = single->Aggregate().Name(nullptr, 0);
      else if (hasParent)
        name = "form";
      pCmdUI->SetText(name.c_str());
      pCmdUI->Enable(TRUE);
      break;
    }
    case kDesignControlNumberPane:
      // Controls are numbered from 1 here, so the control at index 0 shows as 1, and 0 means that
      // no single control is selected.
      pCmdUI->SetText(FormatDesignNumber(kControlNumberFormatId, single ? FindControlIndex(single) + 1 : 0).c_str());
      break;
    case kDesignPagePane: {
      // A single selected control shows its own page, which can differ from the page the form is
      // showing.
      const int32_t page = single ? single->PageNo() : (hasParent ? Aggregate().PageNo(0, 0) : 0);
      pCmdUI->SetText(FormatDesignNumber(kPageFormatId, page).c_str());
      break;
    }
    case kDesignPlacePane: {
      long double top = 0, left = 0, height = 0, width = 0;
      if (single) {
        // The rectangle holds edges in pixels, so height and width are taken as differences before
        // they are converted to the form's units.
        const RECT &place = single->PixelRect();
        top = PixelsToUnitsY(place.top);
        left = PixelsToUnitsX(place.left);
        height = PixelsToUnitsY(place.bottom - place.top);
        width = PixelsToUnitsX(place.right - place.left);
      } else if (hasParent) {
        top = Top(0, 0);
        left = Left(0, 0);
        height = Height(0, 0);
        width = Width(0, 0);
      }
      const int32_t metric = GetMetric();
      // Twips, points and pixels are shown as whole numbers, the other units with two decimals.
      const int decimals = metric == kScaleTwips || metric == kScalePoints || metric == kScalePixels ? 0 : 2;
      auto number = [decimals](long double value) {
        std::string text = FormatNumber(value, kPlaceNumberWidth, decimals);
        // Removes the blanks that pad the number to its width of 6, so the spacing in the pane
        // comes from the format alone. If the text were all blanks, the search would give npos and
        // the whole text would be erased.
        text.erase(0, text.find_first_not_of(' '));
        return text;
      };
      const std::string format = LoadResourceText(kPlaceFormatId, kDesignTextLength);
      const std::string numbers[] = {number(top), number(left), number(height), number(width)};
      // The format must take four strings, in the order top, left, height, width. The buffer
      // allows 255 characters for each, 1020 beyond the format itself, and is then cut to the
      // length written.
      std::string text(format.size() + 4 * kDesignTextLength, '\0');
      text.resize(static_cast<size_t>(std::snprintf(text.data(), text.size(), format.c_str(), numbers[0].c_str(),
                                                    numbers[1].c_str(), numbers[2].c_str(), numbers[3].c_str())));
      pCmdUI->SetText(text.c_str());
      break;
    }
    default: break;
  }
}
