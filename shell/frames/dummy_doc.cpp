// The empty document.
#include "shell/frames/dummy_doc.h"

IMPLEMENT_DYNCREATE(CDummyDoc, CDocument)
