// The windows bound to a work area (browse and edit windows) as the table
// driver sees them: asked before a command changes the table, so that one
// holding an unsaved edit can refuse, and told when the change is done. The
// window layer installs the answerer at start-up; without one nothing refuses.
#pragma once

#include <cstdint>

// The messages the data commands send to the windows of an area.
constexpr uint32_t kTableWindowsBeforeChange = 3024;  // about to change the table: may refuse
constexpr uint32_t kTableWindowsRecordsRenumbered = 3025;  // PACK or ZAP renumbered the records
constexpr uint32_t kTableWindowsFieldChanged = 3027;  // a BLOB field was filled
constexpr uint32_t kTableWindowsSettingChanged = 3028;  // a setting of the table changed
constexpr uint32_t kTableWindowsBeforeClose = 3030;  // the area's table is about to close
constexpr uint32_t kTableWindowsClosed = 3031;  // the area's table closed
constexpr uint32_t kTableWindowsBulkChangeDone = 3035;  // records were appended or replaced in bulk
constexpr uint32_t kTableWindowsBeforePack = 3047;  // PACK is about to remove records: may refuse

class ITableWindows {
 public:
  // False when a window of the area refuses.
  virtual bool Ask(uint16_t workArea, uint32_t message, uint32_t data) = 0;
  virtual void Notify(uint16_t workArea, uint32_t message, uint32_t data) = 0;

 protected:
  ~ITableWindows() = default;
};

// Installs the answerer (null: none); returns the previous one.
ITableWindows *SetTableWindows(ITableWindows *windows);
// True when no window of the area refuses the message.
bool SendTableWindowsMessage(uint16_t workArea, uint32_t message, uint32_t data);
void NotifyTableWindows(uint16_t workArea, uint32_t message, uint32_t data);

// While one lives, the windows are neither asked nor told anything (asking
// answers true): the changes they would hear of are taken back as a whole
// and told once at the end.
class TableWindowsSilence {
 public:
  TableWindowsSilence();
  ~TableWindowsSilence();
  TableWindowsSilence(const TableWindowsSilence &) = delete;
  TableWindowsSilence &operator=(const TableWindowsSilence &) = delete;
};
