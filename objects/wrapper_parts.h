// The interfaces through which the native-object wrapper reaches into its
// native object besides the class's own: element access (`IIndex`), the
// context a class's code runs in (`IContext`), the owning form
// (`IGetFormObj`), the notice that an event handler came or went
// (`INotifyEventChanged`), and the change marks that native code sets on the
// wrapper by property identifier (`IProperties`).
#pragma once

#include "foundation/dispatch.h"

#include <cstdint>

class ISupports;
struct CVar;

// Interface 57: numbered elements served by the native object.
class IIndex {
 public:
  // The position of the element that `count` subscripts address (innermost
  // first); 0 when there is none. `flags` has 8 when the access creates it.
  virtual int LinearIndex(int count, const CVar *subscripts, uint32_t *position, uint32_t flags) = 0;
  virtual void PutElement(uint32_t position, const CVar &value) = 0;
  virtual void GetElement(uint32_t position, CVar &out) = 0;
  // The elements as one run when one subscript i addresses position i, for
  // the wrapper to show (see IBDispatch::Elements); null when they are not.
  virtual const ElementRun *Elements() { return nullptr; }

 protected:
  ~IIndex() = default;
};

// Interface 34.
class IContext {
 public:
  virtual int ActivateContext() = 0;

 protected:
  ~IContext() = default;
};

// Interface 59.
class IGetFormObj {
 public:
  // The owning form's script object (not counted), or null.
  virtual ISupports *GetFormObject() = 0;
  // The form's state: 0 while its event handlers must not be reported.
  virtual int GetFormState() = 0;

 protected:
  ~IGetFormObj() = default;
};

// Interface 186.
class INotifyEventChanged {
 public:
  // `handle` is the event member's handle; `set` 1 when it now has a handler.
  virtual void EventHandlerChanged(uint32_t handle, int set) = 0;

 protected:
  ~INotifyEventChanged() = default;
};

// Interface 64: a wrapper's properties addressed by descriptor identifier.
class IProperties {
 public:
  // Sets or clears the change mark; answers its previous state (0 and no
  // change while tracking is off or the class has no such property).
  virtual int SetChanged(uint32_t identifier, int flag) = 0;
  virtual int IsChanged(uint32_t identifier) = 0;

 protected:
  ~IProperties() = default;
};
