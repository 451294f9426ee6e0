// What a rowset tells the objects bound to it (controls, forms, report
// sources, queries following a master): each registers through interface
// 156 (a field object answers it with its rowset's) and answers every
// notice in its one operation. Codes 0 to 9 ask before an operation (a false
// answer refuses it), 12 to 21 tell after one, 23 asks for a refresh, 24
// says the rowset's field objects are gone and 25 that the rowset itself goes.
#pragma once

#include <cstdint>

// Codes up to this one ask before an operation; those after tell.
constexpr int32_t kRowsetNoticeLastQuestion = 10;
constexpr int32_t kRowsetNoticeClosed = 13;
constexpr int32_t kRowsetNoticeLocateBegan = 20;
constexpr int32_t kRowsetNoticeFilterBegan = 21;
constexpr int32_t kRowsetNoticeRefresh = 23;
constexpr int32_t kRowsetNoticeFieldsGone = 24;
constexpr int32_t kRowsetNoticeDestroyed = 25;

class IRowSetNotifiee {
 public:
  virtual int32_t Notify(int32_t code) = 0;

 protected:
  ~IRowSetNotifiee() = default;
};

// Interface 156.
class IRowSetNotify {
 public:
  // The change list hears every notice; the close list only that the
  // rowset goes (25). A notifiee is listed once.
  virtual void AddNotifiee(IRowSetNotifiee *notifiee, bool closeList) = 0;
  // Takes the notifiee out of both lists (nothing while a list is dropped).
  virtual void RemoveNotifiee(IRowSetNotifiee *notifiee) = 0;

 protected:
  ~IRowSetNotify() = default;
};
