// The window lock manager: the program-wide stack of the windows whose
// messages are being handled. A window with a script object (property bag)
// is locked while it is on the stack, so a script cannot destroy it from one
// of its own handlers; the class manager asks how many entries hold an
// object before it destroys it. The window procedure of every program window
// pushes and pops through the class library's dispatch hooks, which
// InstallWindowLockManager fills.
#pragma once

#include <cstdint>

class CWnd;
class ISupports;

// What a lockable object answers as interface 7: its own lock and unlock,
// used instead of references on the window and its bag.
class ILockObjectOverload {
 public:
  virtual void Lock() = 0;
  virtual void Unlock() = 0;

 protected:
  ~ILockObjectOverload() = default;
};

// Entering: a window with a property bag is locked and pushed; answers
// whether it was pushed. Leaving: when the top entry is the window it is
// popped and unlocked (a destroyed window's entry is null and pops nothing).
bool TrackDispatchingWindow(CWnd *window, bool entering);

// A window of the program that has no class-library object (a form
// control's window): the object behind it, its property bag (its script
// object) and the property bag of the form that owns it. The object, not
// the window handle, names the entry: the window may go while its handler
// runs, the locked object stays.
struct DispatchingObject {
  ISupports *object = nullptr;
  ISupports *bag = nullptr;
  ISupports *ownerBag = nullptr;
};
// The same for such a window: one without a property bag is not pushed.
bool TrackDispatchingWindow(const DispatchingObject &window, bool entering);
// The window is being destroyed: its entries become null and the locks the
// stack held are released.
void ForgetWindow(CWnd *window);
// The entries whose window has this property bag, and those whose window is
// a form control (interface 54, or an object entry) whose owner has it.
int32_t CountDispatchingFor(ISupports *propertyBag);
// How deep the stack is now (the bottom null entry not counted).
int DispatchingDepth();

// Fills the class library's dispatch hooks with the three calls above,
// keeping the other hooks as they are.
void InstallWindowLockManager();
