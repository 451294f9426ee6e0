// The list of stand-in kinds deleted at idle time.
#include "platform/mfc/temporary_objects.h"

namespace {

std::vector<void (*)()> &Kinds() {
  static std::vector<void (*)()> kinds;
  return kinds;
}

}  // namespace

void AfxRegisterTemporaryKind(void (*deleteAll)()) { Kinds().push_back(deleteAll); }

void AfxDeleteTemporaryObjects() {
  for (auto deleteAll : Kinds()) deleteAll();
}
