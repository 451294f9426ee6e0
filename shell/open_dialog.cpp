// Open: where the dialog starts, the program's own dialog, and the open.
#include "shell/open_dialog.h"

#include "foundation/database_layer_services.h"
#include "foundation/file_name.h"
#include "foundation/file_types.h"
#include "objects/designer_services.h"
#include "shell/file_action.h"
#include "shell/file_dialog.h"
#include "shell/workspace_tools.h"

namespace {

// Builds a starting request from the window's template and, for the navigator, its selection,
// passes it to the current dialog, and opens what comes back. RunOpenCommand drives these steps
// and reads the design state once, so the request and the final mode agree. The one shared state
// is the installed dialog pointer, which is looked up anew on each command.
constexpr unsigned kOpenNavigatorTemplate = 1104;
constexpr int kOpenParadoxTableDefault = 2;

// The program's file dialog: a file only, and no run choice of its own, so
// a file opens for design while design is on.
class ProgramOpenFileDialog : public IOpenFileDialog {
 public:
  // Uses just the request's type and name. A cancelled dialog returns the default answer, and run
  // stays false in either case, so RunOpenCommand decides the mode from the design state.
  OpenFileAnswer Ask(HWND, const OpenFileRequest &request) override {
    OpenFileAnswer answer;
    int types[3];
    const int count = GetFileTypeFilterList(request.type, types);
    CFileName chosen;
    if (!ShowFileDialog(chosen, request.name.c_str(), nullptr, GetFileTypeExtension(request.type), kFileDialogOpen,
                        types, count))
      return answer;
    answer.chosen = true;
    answer.name = chosen.Text();
    return answer;
  }
};

ProgramOpenFileDialog programOpenFileDialog;
IOpenFileDialog *installedOpenFileDialog = nullptr;

// ":alias:table" split into its two names.
bool SplitOpenTableReference(const std::string &text, std::string &alias, std::string &table) {
  // Both names must be non-empty: "::t" fails at second == 1 and ":a:" has nothing after its
  // second colon. For ":sales:orders" second is 6, giving "sales" and "orders". Later colons stay
  // in the table name, and the outputs are untouched on failure.
  if (text.size() < 3 || text[0] != ':') return false;
  const size_t second = text.find(':', 1);
  if (second == std::string::npos || second == 1 || second + 1 >= text.size()) return false;
  alias = text.substr(1, second - 1);
  table = text.substr(second + 1);
  return true;
}

int OpenTypeByTemplate(unsigned templateId, int defaultTableType) {
  switch (templateId) {
    case 1106: return 4;
    case 1115: case 1118: return 12;
    case 1125: return 10;
    case 1126: case 1127: return defaultTableType == kOpenParadoxTableDefault ? 1 : 0;
    case 1131: return 21;
    default: return 4;
  }
}

}  // namespace

IOpenFileDialog &OpenFileDialog() { return installedOpenFileDialog ? *installedOpenFileDialog : programOpenFileDialog; }

void SetOpenFileDialog(IOpenFileDialog *dialog) { installedOpenFileDialog = dialog; }

OpenFileRequest OpenRequestForTemplate(unsigned templateId, const std::string &navigatorSelection,
                                       int defaultTableType, bool design) {
  OpenFileRequest request;
  request.offerRunChoice = design;
  request.type = OpenTypeByTemplate(templateId, defaultTableType);
  // Under any other template the selection is ignored and the template's type stands.
  if (templateId == kOpenNavigatorTemplate && !navigatorSelection.empty()) {
    std::string alias, table;
    if (SplitOpenTableReference(navigatorSelection, alias, table)) {
      request.database = true;
      request.alias = alias;
      request.name = table;
      request.type = 0;
      return request;
    }
    // The selection's extension replaces the template's type. A selection of ".js" sets the type
    // but leaves the name empty, so the wildcard below is built from that type.
    request.type = GetFileTypeFromExtension(FindFileExtensionOrNull(navigatorSelection.c_str()));
    if (navigatorSelection[0] != '.') request.name = navigatorSelection;  // "." names an untitled file
  }
  if (request.name.empty()) request.name = std::string("*") + GetFileTypeExtension(request.type);
  return request;
}

bool RunOpenCommand(HWND owner, unsigned templateId) {
  const bool design = DesignerServices().DesignModeAvailable();
  const OpenFileRequest request = OpenRequestForTemplate(templateId, WorkspaceTools().NavigatorSelection(),
                                                         DatabaseLayerServices().DefaultTableType(), design);
  const OpenFileAnswer answer = OpenFileDialog().Ask(owner, request);
  if (!answer.chosen) return false;
  // With design off the file runs whatever the dialog answered.
  const bool run = answer.run || !design;
  if (answer.database) {
    const std::string reference = ":" + answer.alias + ":" + answer.name;
    return OpenFileByType(owner, 0, run ? kRunFileMode : kDesignFileMode, reference.c_str());
  }
  // The type comes from the chosen name, not the request, since the user may pick a file of
  // another type.
  const int type = GetFileTypeFromExtension(FindFileExtensionOrNull(answer.name.c_str()));
  return OpenFileByType(owner, type, run ? kRunFileMode : kDesignFileMode, answer.name.c_str());
}
