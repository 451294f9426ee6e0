// The one-number prompt: a caption, a label and a validated spin edit with
// OK and Cancel. It lays itself out from the label's width and the digits
// its range needs, and a number outside the range cannot be confirmed.
#pragma once

#include <cstdint>
#include <string>

#include "controls/dialog_bases.h"
#include "controls/valid_spin.h"

class CNumericDialog : public CDialog {
 public:
  static constexpr UINT kTemplate = 1028;
  static constexpr UINT kLabel = 10;
  static constexpr UINT kEdit = 12;

  CNumericDialog(const char *caption, const char *label, int32_t minimum, int32_t maximum, int32_t initial,
                 DWORD helpId, CWnd *parent = nullptr);

  // -1 when the resource library has no template.
  INT_PTR DoModal() override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  DWORD GetHelpId() override { return helpId; }
  // The number in the edit against the range, reported when asked.
  bool CheckValue(bool report);

  std::string caption;
  std::string label;
  int32_t minimum, maximum;
  int32_t initial;
  int32_t value = 0;
  DWORD helpId;
  MDbRangeDialog2 range{this};
  CValidSpin edit;
  CMsgValidGButton ok, cancel;

 protected:
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void LayOut();
};

// The number a numeric prompt's text reads as: leading blanks skipped,
// reading stopping at the first other character.
int32_t NumericPromptValue(const char *text);
