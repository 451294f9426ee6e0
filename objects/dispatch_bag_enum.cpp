// The member cursor of property bags. Its position is an entry of the bag's
// member map; members added while the walk goes on never move the entries,
// and deleted members are stepped over.
#include "objects/auto_dispatch.h"
#include "objects/dispatch_bag.h"
#include "objects/enum_props.h"
#include "objects/interface_ids.h"
#include "script/compiler/name_table.h"

#include <cstdio>
#include <map>

namespace {

class CBDispatchBagEnum : public CSupports, public IEnumProps {
 public:
  explicit CBDispatchBagEnum(CBDispatchBag *bag) : m_bag(bag) {
    m_bag->AddRef();
    GoFirst();
  }
  ~CBDispatchBagEnum() override { m_bag->Release(); }

  void *GetInterface(int id) override {
    if (id == IID_Self) return this;
    if (id == IID_IEnumProps) return static_cast<IEnumProps *>(this);
    return nullptr;
  }

  int GoFirst() override {
    m_at = m_bag->Members().begin();
    SkipDeleted();
    return !AtEnd();
  }
  int Skip(int n) override {
    while (n-- > 0 && !AtEnd()) {
      ++m_at;
      SkipDeleted();
    }
    return !AtEnd();
  }
  int AtEnd() override { return m_at == m_bag->Members().end(); }
  void GetValue(CVar &cell) override {
    if (!AtEnd()) m_bag->GetValue(m_at->second, cell);
  }
  void GetName(char *buffer, size_t size) override {
    if (!size) return;
    buffer[0] = 0;
    if (AtEnd()) return;
    const int32_t key = m_at->first;
    if (key >= kElementKey)
      std::snprintf(buffer, size, "%d", static_cast<int16_t>(key & 0xFFFF));
    else
      std::snprintf(buffer, size, "%s", NameText(static_cast<int16_t>(key)));
  }

  CAutoDispatch *m_wrapper = nullptr;  // not counted: the wrapper holds this object

 private:
  void SkipDeleted() {
    while (!AtEnd() && m_bag->IsDeleted(m_at->second)) ++m_at;
  }

  CBDispatchBag *m_bag;
  std::map<int32_t, uint32_t>::const_iterator m_at;
};

}  // namespace

ISupports *NewBagEnumerator(CBDispatchBag *bag) {
  auto *cursor = new CBDispatchBagEnum(bag);
  ISupports *wrapper = WrapperOf(cursor, cursor->m_wrapper);
  cursor->Release();  // the wrapper holds it now
  return wrapper;
}
