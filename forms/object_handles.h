// The handles that served pages carry for objects: decimal numbers, never
// addresses, each issued for one object within one session and resolved
// only there. An object's handles go when it is destroyed, so a handle never
// outlives its object and is never issued again.
#pragma once

#include <cstdint>

// Interface 194: an object that answers image requests. It writes a whole
// image answer (or the failure answer) for its image; the parameter is the
// one its image address carries.
class IRenderHTMLImage {
 public:
  virtual void RenderHtmlImage(int32_t parameter) = 0;

 protected:
  ~IRenderHTMLImage() = default;
};

// The object's handle in the session, issued on first use (never 0).
uint32_t IssueObjectHandle(const void *object, uint32_t session);
// The object that the handle names in that session; null for a handle
// never issued, issued in another session, or whose object is gone.
void *ResolveObjectHandle(uint32_t handle, uint32_t session);
// Every handle of the object; its destructor calls this.
void DropObjectHandles(const void *object);
