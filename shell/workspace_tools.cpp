// The workspace's tools, none available until the designer installs them.
#include "shell/workspace_tools.h"

namespace {

AbsentWorkspaceTools absent;
IWorkspaceTools *installed = nullptr;

}  // namespace

IWorkspaceTools &WorkspaceTools() { return installed ? *installed : absent; }

void SetWorkspaceTools(IWorkspaceTools *tools) { installed = tools; }
