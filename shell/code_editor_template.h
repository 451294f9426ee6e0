// The document template of the code-editor windows: its menus show the keys
// of its accelerator table beside their items, and the text editor's
// template offers ".txt" as its file filter.
#pragma once

#include <vector>

#include "platform/win32/user/accelerator.h"
#include "shell/doc_templates.h"

class CMultiDocScrivTemplate : public CSystemDocTemplate {
 public:
  // Loads the id's string and accelerators.
  CMultiDocScrivTemplate(UINT id, CRuntimeClass *document, CRuntimeClass *frame, CRuntimeClass *view);

  // A menu about to show (the shared one after a start-up change of the
  // key maps, or a context menu) gets the keys written in.
  void AdjustMenu(HMENU menu) override;
  BOOL GetDocString(CString &text, enum DocStringIndex index) const override;

 protected:
  // The shared menu, when first loaded, gets the keys written in.
  void SharedMenuLoaded(HMENU menu) override;

 private:
  // The entries of the key table the menus show (at most 64).
  std::vector<ACCEL> accelerators_;
};
