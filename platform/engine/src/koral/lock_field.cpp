// Lock-field bytes: the holder stamp written when a lock is taken and the
// change counter carried into every record write.
#include "platform/engine/src/koral/lock_field.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "platform/engine/src/engine_state.h"

int LockFieldOf(const DbfHeader &header) {
  for (size_t i = 0; i < header.fields.size(); ++i)
    if (header.fields[i].PhysicalType() == kKoralLockInfo) return int(i);
  return -1;
}

void StampLockHolder(const DbfField &field, uint8_t *record, const std::string &user, std::time_t when) {
  uint8_t *p = record + field.offset;
  std::tm local{};
  localtime_r(&when, &local);
  p[2] = uint8_t(local.tm_hour);
  p[3] = uint8_t(local.tm_min);
  p[4] = uint8_t(local.tm_sec);
  p[5] = uint8_t(local.tm_year);
  p[6] = uint8_t(local.tm_mon + 1);
  p[7] = uint8_t(local.tm_mday);
  size_t room = field.length > 8 ? field.length - 8u : 0;
  std::memset(p + 8, 0, room);
  if (room) std::memcpy(p + 8, user.data(), std::min(user.size(), room - 1));
}

void CarryLockField(const DbfField &field, const uint8_t *stored, uint8_t *record) {
  std::memcpy(record + field.offset, stored + field.offset, field.length);
  uint16_t counter = uint16_t(stored[field.offset] | stored[field.offset + 1] << 8);
  ++counter;
  record[field.offset] = uint8_t(counter);
  record[field.offset + 1] = uint8_t(counter >> 8);
}

std::string LockHolderName() {
  const std::string &logon = CurrentSession().logonUser;
  if (!logon.empty()) return logon;
  struct passwd entry {}, *found = nullptr;
  char buffer[1024];
  if (getpwuid_r(getuid(), &entry, buffer, sizeof buffer, &found) == 0 && found) return found->pw_name;
  return "";
}
