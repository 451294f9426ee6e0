// The table of document templates and their bars' button arrays.
#include "shell/doc_templates.h"

#include <string>

#include "foundation/frame_window_handles.h"
#include "platform/mfc/document.h"
#include "platform/mfc/mdi_wnd.h"
#include "shell/code_editor_template.h"
#include "shell/frames/template_classes.h"
#include "shell/system_tool_bars.h"

namespace {

// The buttons of each standard bar, one image each in its bitmap's order.
const UINT kGenericButtons[] = {2015, 2101, 2102, 2302};
const UINT kScriptPadButtons[] = {2015, 57635, 57634, 57637, 57643, 2111, 2112, 2101, 2102, 2029, 2302};
const UINT kNavigatorButtons[] = {2001, 2003, 2004, 2007, 2010, 2015, 2028, 2029, 57635, 57634, 57637,
                                  2101, 2102, 2034, 2302};
const UINT kTableDesignerButtons[] = {2015, 2020, 2029, 57635, 57634, 57637, 57643, 3110, 3111, 3113, 2161,
                                      2182, 2151, 2101, 2102, 2034, 2302};
const UINT kFormRunButtons[] = {2015, 2020, 2029, 57635, 57634, 57637, 57643, 3110, 3111, 3112, 3113, 3130,
                                3131, 3132, 3135, 3136, 2151, 2152, 2172, 2173, 2184, 2185, 2101, 2102};
// Differs from kFormRunButtons only at indexes 18 and 19, which hold 2161 and 2182 in place of
// 2172 and 2173. Both arrays have 24 entries and are used with bar 1005, so a button added to or
// moved in one must be matched in the other to keep the images aligned.
const UINT kFormRunButtonsSecond[] = {2015, 2020, 2029, 57635, 57634, 57637, 57643, 3110, 3111, 3112, 3113, 3130,
                                      3131, 3132, 3135, 3136, 2151, 2152, 2161, 2182, 2184, 2185, 2101, 2102};
const UINT kFormDesignerButtons[] = {2015, 2020, 2029, 57635, 57634, 57637, 57643, 57632, 2111, 2112, 2580,
                                     2590, 2600, 2101, 2102, 2302};
const UINT kAlignButtons[] = {2580, 2581, 2582, 2583, 2584, 2585, 2586, 2587, 2588, 2590};
const UINT kFormButtons[] = {2015, 2020, 2029, 57635, 57634, 57637, 57643, 3110, 3111, 3112, 3113, 3130, 3131,
                             3132, 3135, 3136, 2151, 2152, 2161, 2172, 2173, 2182, 2184, 2185, 2302};
const UINT kInspectorButtons[] = {2015, 2020, 2029, 57635, 57634, 57637, 57643, 2111, 2112, 2101, 2102, 2034, 2302};
const UINT kReportDesignerButtons[] = {2015, 2020, 2029, 57635, 57634, 57637, 57643, 2111, 2112, 2580, 2590,
                                       2101, 2302};
const UINT kSecurityButtons[] = {2015, 2020, 2029, 57635, 57634, 57637, 2101, 2302};
const UINT kScriptEditorButtons[] = {2015, 2020, 2029, 57635, 57634, 57637, 57643, 57632, 57642, 2111, 2112,
                                     2151, 2152, 2101, 2102, 2034, 2302};
const UINT kTextEditorButtons[] = {2015, 2020, 2029, 57635, 57634, 57637, 57643, 57632, 57642, 2151, 2152,
                                   2101, 2102, 2302};
const UINT kImageButtons[] = {2015, 2029, 57634, 57637, 2101, 2102, 2302};
// The report's own commands follow Print: save as HTML file, first page,
// next page and design.
const UINT kReportOutputButtons[] = {2015, 2020, 2029, 2022, 4313, 4312, 2641, 57634, 3131, 3132, 3135, 3136,
                                     2151, 2184, 2101, 2102, 2034, 2111, 2302};

// Takes the array by reference so that its length is deduced: kSecurityButtons gives a count of 8,
// and adding a button needs no second edit. The definition stores only the pointer, so the array
// must outlive every template; those above have static storage. All standard bars share the title
// 31265.
template <size_t N>
constexpr ToolBarDefinition StandardBarOf(const UINT (&buttons)[N], UINT barId) {
  return {buttons, static_cast<int>(N), barId, 31265};
}

// Decides whether a template gets an alignment bar beside its standard one, and whether that is
// the form's or the report's.
enum class DesignerSet { kNone, kForm, kReport };

// One template to make. The classes are given by name because they are looked up only when the
// templates are made, and a name that is not registered then drops the row. The pane list is owned
// here and merely pointed to by the template.
struct TemplateRow {
  UINT id;
  bool codeEditor;
  const char *document, *frame, *view;
  ToolBarDefinition bar;
  DesignerSet designer;
  std::vector<UINT> panes;
};

// The count is written out here, not deduced, so it has to be changed together with kAlignButtons.
const ToolBarDefinition kAlignBar{kAlignButtons, 10, 1007, 34290};

// Built on the first call and constant afterwards, which keeps the pane pointers held by the
// templates valid. Ids repeat, since one kind of window can be made from several class sets: 1109
// stands in five rows. The order of such rows matters, because a search by id answers with the
// first one registered.
const std::vector<TemplateRow> &TemplateRows() {
  static const std::vector<TemplateRow> rows = {
      {1100, false, "CDummyDoc", "CFrameWnd", "CView", StandardBarOf(kGenericButtons, 1000), DesignerSet::kNone, {0}},
      {1101, true, "CDualPaneDoc", "CDualPaneWnd", "CDualPaneView", StandardBarOf(kScriptPadButtons, 1001), DesignerSet::kNone, {0, 30003}},
      {1104, false, "CProjectDoc", "CProjectWnd", "CProjectView", StandardBarOf(kNavigatorButtons, 1002), DesignerSet::kNone, {0}},
      {1127, false, "CDummyDoc", "CTableDesigner", "CTableDesignerView", StandardBarOf(kTableDesignerButtons, 1003), DesignerSet::kNone, {0, 30002}},
      {1126, false, "CKoralFormDoc", "CDefFormWind", "CKoralFormView", StandardBarOf(kFormRunButtons, 1005), DesignerSet::kNone, {0, 30012}},
      {1135, false, "CKoralFormDoc", "CDefFormWind", "CKoralFormView", StandardBarOf(kFormRunButtonsSecond, 1005), DesignerSet::kNone, {0, 30012}},
      {1106, true, "CKoralFormDoc", "CDefFormWind", "CKoralFormView", StandardBarOf(kFormDesignerButtons, 1006), DesignerSet::kForm, {0, 30004, 30007, 30001}},
      {1109, false, "CReportDesignerDoc", "CReportDesignerFrame", "CReportDesignerView", StandardBarOf(kReportDesignerButtons, 1010), DesignerSet::kReport, {0, 30004, 30001}},
      {1109, false, "CReportDesignerDoc", "CReportDesignerFrame", "CReportGroupView", StandardBarOf(kReportDesignerButtons, 1010), DesignerSet::kReport, {0, 30004, 30001}},
      {1109, false, "CReportDesignerDoc", "CReportDesigner", "CReportPTemplateView", StandardBarOf(kReportDesignerButtons, 1010), DesignerSet::kReport, {0, 30004, 30001}},
      {1124, false, "CKoralFormDoc", "CDefFormWind", "CKoralFormView", StandardBarOf(kFormButtons, 1008), DesignerSet::kNone, {0, 30012}},
      {1106, true, "CDummyDoc", "CPropertyInspector", "CPropertyInspectorView", StandardBarOf(kFormDesignerButtons, 1006), DesignerSet::kForm, {0, 30004, 30007, 30001}},
      {1112, true, "CDummyDoc", "CPropertyInspector", "CPropertyInspectorView", StandardBarOf(kInspectorButtons, 1009), DesignerSet::kNone, {0, 30008}},
      {1109, false, "CDummyDoc", "CPropertyInspector", "CPropertyInspectorView", StandardBarOf(kReportDesignerButtons, 1010), DesignerSet::kReport, {0, 30004, 30001}},
      {1127, false, "CDummyDoc", "CPropertyInspector", "CPropertyInspectorView", StandardBarOf(kTableDesignerButtons, 1003), DesignerSet::kNone, {0, 30002}},
      {1133, false, "CDummyDoc", "CPropertyInspector", "CPropertyInspectorView", StandardBarOf(kSecurityButtons, 1011), DesignerSet::kNone, {0}},
      {1106, true, "CDummyDoc", "CProcedureEditor", "CProcedureEditorView", StandardBarOf(kFormDesignerButtons, 1006), DesignerSet::kForm, {0, 30008, 30003}},
      {1112, true, "CDummyDoc", "CProcedureEditor", "CProcedureEditorView", StandardBarOf(kInspectorButtons, 1009), DesignerSet::kNone, {0, 30008, 30003}},
      {1109, true, "CDummyDoc", "CProcedureEditor", "CProcedureEditorView", StandardBarOf(kReportDesignerButtons, 1010), DesignerSet::kReport, {0, 30008, 30003}},
      {1131, false, "CDummyDoc", "CImageWnd", "CImageViewerView", StandardBarOf(kImageButtons, 1015), DesignerSet::kNone, {0}},
      {1115, true, "CDummyDoc", "CEditor", "CScrivEditor", StandardBarOf(kScriptEditorButtons, 1012), DesignerSet::kNone, {0, 30008, 30003}},
      {1118, true, "CDummyDoc", "CEditor", "CScrivEditor", StandardBarOf(kTextEditorButtons, 1013), DesignerSet::kNone, {0, 30008, 30003}},
      {1121, true, "CDummyDoc", "CEditor", "CScrivEditor", StandardBarOf(kScriptEditorButtons, 1014), DesignerSet::kNone, {0, 30008, 30003}},
      {1125, false, "CReportOutputDoc", "CReportOutputWnd", "CReportOutputView", StandardBarOf(kReportOutputButtons, 1017), DesignerSet::kNone, {0}},
  };
  return rows;
}

// Freed only by DeleteDocTemplates: a template frees its menus, so none may
// go with the statics at exit, when the window layer's tables may be gone.
CSystemDocTemplate *genericTemplate = nullptr;
// Owns its templates through plain pointers and keeps them in table order, on which
// FindDocTemplate relies.
std::vector<CSystemDocTemplate *> registeredTemplates;

// Turns a row into a template that the caller owns. The class lookups come before the allocation,
// so a row with an unregistered class returns null and leaves nothing to free.
CSystemDocTemplate *MakeTemplate(const TemplateRow &row) {
  CRuntimeClass *document = FindTemplateClass(row.document);
  CRuntimeClass *frame = FindTemplateClass(row.frame);
  CRuntimeClass *view = FindTemplateClass(row.view);
  if (!document || !frame || !view) return nullptr;
  // Compared as a std::string because comparing the two character pointers would not compare the
  // text. Rows with the "CEditor" frame get the script editor's template, whose constructor is not
  // passed the row's codeEditor value.
  CSystemDocTemplate *made = std::string(row.frame) == "CEditor"
                                 ? new CMultiDocScrivTemplate(row.id, document, frame, view)
                                 : new CSystemDocTemplate(row.id, document, frame, view, row.codeEditor);
  made->m_definitions[0] = row.bar;
  made->m_definitionCount = 1;
  // The two arrays go together by index: m_definitions[0] describes the buttons for m_bars[0], and
  // the alignment pair below uses index 1.
  made->m_bars[0] = GetStandardToolBar();
  if (row.designer != DesignerSet::kNone) {
    made->m_definitions[1] = kAlignBar;
    made->m_definitionCount = 2;
    // Forms and reports share the definition kAlignBar; only the bar it is meant for differs.
    made->m_bars[1] = row.designer == DesignerSet::kForm ? GetFormAlignToolBar() : GetReportAlignToolBar();
  }
  // Borrowed from the static table, not copied, so the template must not free it.
  made->m_panes = row.panes.data();
  made->m_paneCount = static_cast<int>(row.panes.size());
  return made;
}

}  // namespace

// Counts the generic template too, so the result can be one more than the size of DocTemplates().
// Nothing is cleared first: a second call without DeleteDocTemplates in between would append
// another set.
int CreateDocTemplates() {
  int made = 0;
  for (const TemplateRow &row : TemplateRows()) {
    CSystemDocTemplate *docTemplate = MakeTemplate(row);
    if (!docTemplate) continue;  // its classes come with a later part of the workspace
    ++made;
    // The first 1100 template stays out of the list, so after one creation FindDocTemplate(1100)
    // returns null and GenericDocTemplate is the way to it.
    if (row.id == 1100 && !genericTemplate) genericTemplate = docTemplate;
    else registeredTemplates.push_back(docTemplate);
  }
  return made;
}

// Null before creation, after deletion, and when one of the classes of row 1100 was not
// registered.
CSystemDocTemplate *GenericDocTemplate() { return genericTemplate; }
// This is the live list, not a copy: creating templates may invalidate iterators into it, and
// deleting them empties it.
const std::vector<CSystemDocTemplate *> &DocTemplates() { return registeredTemplates; }

// With every class registered, 1106 finds the "CDefFormWind" template, not the
// "CPropertyInspector" or "CProcedureEditor" ones further down. Were the first one's classes
// missing, the next registered row with that id would answer.
CSystemDocTemplate *FindDocTemplate(UINT id) {
  for (CSystemDocTemplate *docTemplate : registeredTemplates)
    if (docTemplate->GetResourceID() == id) return docTemplate;
  return nullptr;
}

// Walks from the main frame to the active child, its document and that document's template. Any
// missing link, or a template that is not a CSystemDocTemplate, ends in the generic one, so
// callers get null only when that was not made either.
CSystemDocTemplate *GetActiveDocTemplate() {
  // FromHandlePermanent finds only a window object that already exists and makes no temporary one;
  // a null result passes through the cast as null.
  auto *frame = dynamic_cast<CMDIFrameWnd *>(CWnd::FromHandlePermanent(GetFrameWindow()));
  CMDIChildWnd *child = frame ? frame->MDIGetActive() : nullptr;
  CDocument *document = child ? child->GetActiveDocument() : nullptr;
  auto *active = document ? dynamic_cast<CSystemDocTemplate *>(document->GetDocTemplate()) : nullptr;
  return active ? active : genericTemplate;
}

// Pointers handed out by the functions above dangle after this. Clearing the list and nulling the
// generic pointer make a repeated call harmless and let CreateDocTemplates start afresh.
void DeleteDocTemplates() {
  for (CSystemDocTemplate *docTemplate : registeredTemplates) delete docTemplate;
  registeredTemplates.clear();
  delete genericTemplate;
  genericTemplate = nullptr;
}
