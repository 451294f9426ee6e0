// `CVBDispatchEnum`: the member enumerator of a VBX wrapper. It walks the
// wrapper's class members and the script's members as any wrapper's
// enumerator does, then the VBX members, which it describes from the host
// and the control: names, inspector types, flags, value lists, editors,
// help and event parameters.
#pragma once

#include "objects/dispatch_bag_enum.h"
#include "objects/table_cursors.h"

#include <cstddef>
#include <cstdint>

class CVBDispatch;

class CVBDispatchEnum : public CAutoDispatchEnum {
 public:
  // Stands on the first member.
  explicit CVBDispatchEnum(CVBDispatch *wrapper);

  void GetName(char *buffer, size_t size) override;
  int32_t GetType() override;
  const char *GetEnumList() override;
  int32_t GetGroup() override;
  uint32_t GetFlags() override;
  uint32_t GetFlags2() override;
  int MustStream() override;
  int IsInlineChild() override;
  int ShowHelp() override;
  int RunBuilder(int mode) override;
  int RunAction() override;
  void GetParameterText(char *buffer, size_t size) override;

 private:
  // The current member's VBX handle; false for any other member.
  bool VbxHandle(uint32_t *handle);
  // Whether the form around the control has design-only properties locked.
  bool FormLocksDesignProperties();

  CVBDispatch *m_wrapper;  // the bag part's reference keeps it
  TableFromMap m_vbxTable;
  TableFrom2Tables m_all;
};
