// A band: the elements a report group prints at its start or end, or a
// stream source once per row, laid out by the container core with a height
// of its own and a few print options.
#pragma once

#include <cstdint>
#include <string>

#include "platform/mfc/supports.h"
#include "reports/design_object.h"
#include "reports/engine/page_element_cont.h"

class CAutoDispatch;
class CReport;
class CReportGroup;
class IReportGroupContainer;
class RenderInfoList;
struct ClassDescriptor;

enum BandKind : int32_t {
  kBandHeader = 0,
  kBandDetail = 1,
  kBandFooter = 2,
};

// Interface 78.
class IBandBody {
 public:
  // Never negative: a negative height is kept as 0.
  virtual long double BandHeight(long double value, int set) = 0;
  virtual int32_t BeginNewFrame(int32_t value, int set) = 0;
  virtual int32_t BandVisible(int32_t value, int set) = 0;
  virtual void PreEvaluate() = 0;
  // Borrowed.
  virtual ISupports *GetScriptObject() = 0;
  virtual int32_t GetBandKind() = 0;

 protected:
  ~IBandBody() = default;
};

// What printing a band into the rest of a frame came to.
enum BandResult : int32_t {
  kBandDoesNotFit = 0,
  kBandPrinted = 1,
  kBandNextFrame = -1,  // begins a new frame, or goes on in the next one
};

class CBandBody final : public CSupports, public IBandBody, public CPageElementCont, public CDesignObject {
 public:
  // `owner` is the script object of the group or stream source that holds
  // the band (not counted); `source` (a detail band's) or `group` (a
  // header's or footer's) is that holder itself, which the band does not
  // outlive; `name` the member name the band is shown under.
  CBandBody(ISupports *owner, IReportGroupContainer *source, CReportGroup *group, int32_t kind, const char *name);
  ~CBandBody() override;

  // The container's 49, 81, 129 and 148; 62, 78, 79 and 197.
  void *GetInterface(int id) override;

  long double BandHeight(long double value, int set) override;
  int32_t BeginNewFrame(int32_t value, int set) override;
  int32_t BandVisible(int32_t value, int set) override;
  void PreEvaluate() override;
  ISupports *GetScriptObject() override { return OwnScriptObject(); }
  int32_t GetBandKind() override { return m_kind; }
  const char *GetName() override { return m_name.c_str(); }
  ISupports *GetParent() override { return m_owner; }
  // The designer deletes no band.
  int32_t CanDelete() override { return 0; }

  // Lays the band out from the rectangle's top, which advances.
  BandResult RenderBand(HDC dc, RECT &rect, bool first, int32_t flags, RenderInfoList *hits);
  // Forgets what the elements remembered of the last row; with `reset`
  // their pending output goes too.
  int32_t ResetBandElements(bool reset);
  // Closes the band's script object, which holds the band.
  void Close();
  ISupports *NewScriptFace();

 private:
  ISupports *OwnScriptObject() override;
  CReport *Report() override;
  // Groups order their bands header first; a stream source's band last.
  int32_t IntegerKey() override { return m_kind == kBandDetail ? 10000 : (m_kind == kBandHeader ? 0 : 1); }

  ISupports *m_owner;
  IReportGroupContainer *m_source;  // the detail band's stream source, else null
  CReportGroup *m_group;            // a header's or footer's group, else null
  int32_t m_kind;
  std::string m_name;
  long double m_height = 0;
  bool m_beginNewFrame = false;
  bool m_visible = true;
  CAutoDispatch *m_wrapper = nullptr;  // not counted: the wrapper holds the band
};

const ClassDescriptor &BandClass();
