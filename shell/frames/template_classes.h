// The classes the document templates make their windows of, by name: each
// floor registers its documents, frames and views at start-up, and a
// template whose classes are not all registered yet opens nothing.
#pragma once

#include <string>

struct CRuntimeClass;

void RegisterTemplateClass(const std::string &name, CRuntimeClass *runtimeClass);
// Null when the class is not registered.
CRuntimeClass *FindTemplateClass(const std::string &name);
// This floor's and the class library's: the empty document, the document
// window base, and the plain frame and view.
void RegisterFrameTemplateClasses();
