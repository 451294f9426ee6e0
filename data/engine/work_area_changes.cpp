// The work-area operations that change a table as a whole or its order:
// the windows of the area are asked first, and a refusal (a window holding
// an edit it cannot give up) leaves the table as it was; afterwards they
// are told to show the table again, also when the change failed part way.
#include <string>
#include <utility>
#include <vector>

#include "data/engine/relation_layer.h"
#include "data/engine/table_driver.h"
#include "data/engine/table_windows.h"
#include "data/engine/work_areas.h"

namespace {

// False when a window of the area refused the change.
template <typename Change>
bool ChangeAreaTable(uint16_t area, Change change) {
  CMerlaDriver &driver = GetAreaTableDriver(area);
  if (!SendTableWindowsMessage(area, kTableWindowsBeforeChange, area)) return false;
  // Not from a destructor: a window's answer may itself raise, which must
  // not meet the change's own error mid-unwind.
  try {
    change(driver);
  } catch (...) {
    NotifyTableWindows(area, kTableWindowsBulkChangeDone, area);
    throw;
  }
  NotifyTableWindows(area, kTableWindowsBulkChangeDone, area);
  return true;
}

}  // namespace

bool ZapCurrent() {
  return ChangeAreaTable(CurrentWorkArea(), [](CMerlaDriver &driver) { driver.ZapTable(); });
}

bool PackCurrent() {
  return ChangeAreaTable(CurrentWorkArea(), [](CMerlaDriver &driver) { driver.PackTable(); });
}

uint16_t ReindexCurrent() {
  uint16_t result = 0;
  ChangeAreaTable(CurrentWorkArea(), [&](CMerlaDriver &driver) { result = driver.ReindexTable(); });
  return result;
}

bool CreateIndexOnCurrent(const std::string &expression, uint16_t flags, const std::string &condition,
                          const std::string &singleFile, const std::string &multipleFile, const std::string &tag,
                          bool makeCurrent) {
  return ChangeAreaTable(CurrentWorkArea(), [&](CMerlaDriver &driver) {
    driver.CreateIndex(expression, flags, condition, singleFile, multipleFile, tag, makeCurrent);
  });
}

bool SetFilterOfCurrent(const CVar &condition) {
  return ChangeAreaTable(CurrentWorkArea(), [&](CMerlaDriver &driver) { driver.SetFilter(condition); });
}

bool SetOrderOfArea(uint16_t area, const std::string &file, const std::string &tag, uint16_t number, bool talk) {
  return ChangeAreaTable(area, [&](CMerlaDriver &driver) { driver.SetOrder(file, tag, number, talk, false); });
}

bool DeleteTagsOfArea(uint16_t area, const std::vector<std::pair<std::string, std::string>> &pairs) {
  bool deleted = false;
  ChangeAreaTable(area, [&](CMerlaDriver &driver) { deleted = driver.DeleteTags(pairs); });
  return deleted;
}

void ClearRelations(uint16_t area) {
  CMerlaDriver &driver = GetAreaTableDriver(area);
  std::vector<uint16_t> children;
  for (int n = 0; n < GetChildCount(driver); ++n)
    if (const CMerlaDriver *child = GetChildDriver(driver, n)) children.push_back(child->GetWorkArea());
  UnlinkDriver(driver, false);
  for (uint16_t child : children) NotifyTableWindows(child, kTableWindowsBulkChangeDone, child);
  NotifyTableWindows(area, kTableWindowsBulkChangeDone, area);
}
