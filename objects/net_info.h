// The script class "NetInfo": who is asking, for a script that runs for a web
// request. It holds nothing of its own: each property reads the request
// being served from the HTML writer, so the values follow the server from
// request to request; with no request being served they are -1 and empty.
#pragma once

#include "platform/mfc/supports.h"

#include <cstdint>
#include <string>

class CAutoDispatch;
struct ClassDescriptor;

// Interface 198, in slot order; each a read-only property.
class INetInfoProps {
 public:
  virtual int32_t IPAddress() = 0;
  virtual int32_t SessionID() = 0;
  virtual const char *UserAgent() = 0;
  virtual const char *Referrer() = 0;
  virtual const char *RemoteHost() = 0;

 protected:
  ~INetInfoProps() = default;
};

class CNetInfo : public CSupports, public INetInfoProps {
 public:
  void *GetInterface(int id) override;
  int32_t IPAddress() override;
  int32_t SessionID() override;
  // The texts stay valid until the next read of this object.
  const char *UserAgent() override;
  const char *Referrer() override;
  const char *RemoteHost() override;

  ISupports *GetScriptObject();

 private:
  std::string m_text;
  CAutoDispatch *m_wrapper = nullptr;  // not counted: the wrapper holds the object
};

const ClassDescriptor &NetInfoClass();
// "NetInfo::NetInfo": a new object's face.
ISupports *NewNetInfo();
