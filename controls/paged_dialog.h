// One modal dialog made of several dialog templates of the resource
// library: a template per page and optionally one of controls common to all
// pages. The templates are merged in memory into one, so every page's
// controls exist at once; switching pages shows one page's controls and
// hides the others, turning the "&" of hidden captions into "|" so that
// their mnemonics sleep.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/mfc/dialog.h"

class CPagedDialog : public CDialog {
 public:
  // Pages plus the common template.
  static constexpr int kMaxTemplates = 32;

  // The pages are the consecutive template ids from first to last;
  // `commonTemplateId` -1 for none.
  CPagedDialog(UINT firstTemplateId, UINT lastTemplateId, int commonTemplateId, CWnd *parent);

  // -1 when there is no merged template (a template list too long).
  INT_PTR DoModal() override;

  // The template's bytes appended in merge order; null (a template that is
  // missing or unreadable) counts as a page without controls.
  virtual void AddTemplateData(const uint8_t *templateData, size_t size);
  // Finds and loads the template of the resource library; false when it is
  // missing or its bytes do not hold a whole template.
  virtual bool AddTemplate(UINT templateId);
  // Builds the merged template; false (and none) with more than 32
  // templates.
  virtual bool MergeTemplates();
  virtual bool ShowPage(int page);
  // A derived dialog refuses a switch by answering false.
  virtual bool CanShowPage(int /*page*/) { return true; }

  UINT firstTemplateId, lastTemplateId;
  int currentPage = 0;
  bool hasCommon = false;
  std::vector<int> pageControlCounts;
  std::vector<uint8_t> merged;
  bool focusFirst = true;

 protected:
  struct TemplateBytes {
    const uint8_t *data;
    size_t size;
  };
  std::vector<TemplateBytes> templates;
};

// Where a dialog template's items start and end (each from the template's
// start): false when the bytes end before the template does.
struct DialogTemplateExtent {
  size_t itemsStart = 0;
  size_t itemsEnd = 0;  // the 4-byte boundary after the last item
  int itemCount = 0;
};
bool MeasureDialogTemplate(const uint8_t *data, size_t size, DialogTemplateExtent *extent);
