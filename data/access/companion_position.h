// The companion position that the non-visual data objects (Session,
// Database, Query) share: where the object's icon sits on a form or report
// in the designer (`left`, `top`), the icon's bitmap, and the object's
// member name in its owner, by which it leaves the owner again.
#pragma once

#include <cstdint>

#include "platform/mfc/supports.h"

// The icons' bitmaps in the resource library.
constexpr int32_t kQueryIconBitmap = 1070;
constexpr int32_t kDatabaseIconBitmap = 1071;
constexpr int32_t kSessionIconBitmap = 1072;

// Interface 162, in slot order.
class ICompanionPositionObject {
 public:
  virtual long double Left(long double value, int set) = 0;
  virtual long double Top(long double value, int set) = 0;
  // Places the icon in the owner's control container, once; fails with
  // error 16 while no floor makes companion controls.
  virtual void CreateCompanionIcon(int show, ISupports *owner, ISupports *scriptObject) = 0;
  virtual void SetIconBitmap(int32_t bitmap) = 0;
  virtual int16_t GetMemberId() = 0;
  virtual void SetMemberId(int16_t id) = 0;
  // Deletes the object's member from the owner's bag (when it has a name
  // and the bag is still in use).
  virtual void RemoveFromOwner(ISupports *dataObject, ISupports *ownerBag) = 0;

 protected:
  ~ICompanionPositionObject() = default;
};

class CCompanionPositionObject final : public ICompanionPositionObject {
 public:
  long double Left(long double value, int set) override;
  long double Top(long double value, int set) override;
  void CreateCompanionIcon(int show, ISupports *owner, ISupports *scriptObject) override;
  void SetIconBitmap(int32_t bitmap) override { m_bitmap = bitmap; }
  int16_t GetMemberId() override { return m_memberId; }
  void SetMemberId(int16_t id) override { m_memberId = id; }
  void RemoveFromOwner(ISupports *dataObject, ISupports *ownerBag) override;

  int32_t IconBitmap() const { return m_bitmap; }
  // The member's name in the owner, "" without one.
  const char *MemberName() const;

 private:
  long double m_left = 0;
  long double m_top = 0;
  int32_t m_bitmap = 0;
  int16_t m_memberId = -1;
};

// What makes the companion controls: the form controls' floor installs it.
class ICompanionIconMaker {
 public:
  // Whether the owner's control container already holds the object's icon.
  virtual bool HasCompanionIcon(ISupports *owner, ISupports *object) = 0;
  // Makes the icon control in the owner's control container, bound to the
  // object; an owner without a container gets none.
  virtual void MakeCompanionIcon(ISupports *owner, ISupports *object, int32_t bitmap) = 0;

 protected:
  ~ICompanionIconMaker() = default;
};

// Installs the maker (null: none); returns the one installed before.
ICompanionIconMaker *SetCompanionIconMaker(ICompanionIconMaker *maker);

// The `left` and `top` rows that the Session, Database and Query classes
// list; their objects answer 162 with their companion position.
struct PropertyDescriptor;
extern PropertyDescriptor CompanionLeftRow;
extern PropertyDescriptor CompanionTopRow;
