// The workspace's one set of designer services, composed of what each floor
// above the object model carries: the database dialogs' table security
// today; the parts no floor carries yet answer as a program without a
// designer does (run-time error 197).
#pragma once

// Installs the set at start-up; it stays installed until the program ends.
void InstallWorkspaceDesignerServices();
