// The empty document of the document windows that have no document of
// their own (the inspector, the code editor's windows, the table designer).
#pragma once

#include "platform/mfc/document.h"

class CDummyDoc : public CDocument {
  DECLARE_DYNCREATE(CDummyDoc)
};
