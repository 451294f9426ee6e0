// The slot of the recent-directory list and the failure without one.
#include "foundation/recent_directory_list.h"

#include <utility>

#include "foundation/missing_service.h"

namespace {

// Load has no return statement after the call, so the class relies on FailMissingService not
// returning.
class CMissingRecentDirectoryList : public IRecentDirectoryList {
 public:
  const char *Load() override { FailMissingService(kErrorServiceMissing); }
  void Add(const char *) override { FailMissingService(kErrorServiceMissing); }
  void Save() override { FailMissingService(kErrorServiceMissing); }
};

CMissingRecentDirectoryList recentDirectoryListMissing;
IRecentDirectoryList *recentDirectoryListInstalled = nullptr;

}  // namespace

// The choice is made at each call, so a reference kept from before an installation goes on naming
// the failing list.
IRecentDirectoryList &RecentDirectoryList() { return recentDirectoryListInstalled ? *recentDirectoryListInstalled : recentDirectoryListMissing; }

IRecentDirectoryList *SetRecentDirectoryList(IRecentDirectoryList *list) { return std::exchange(recentDirectoryListInstalled, list); }
