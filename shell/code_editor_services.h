// What the shell gives the code editor at start-up: its window classes
// registered for the document templates, the link through which scripts
// open editor windows, and the workspace services the editor's windows ask
// for (the templates' menus and accelerators, opening a file by its type).
#pragma once

// Before the document templates are made.
void InstallCodeEditorServices();
// At shutdown, before the editor host goes.
void UninstallCodeEditorServices();
