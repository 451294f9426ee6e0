// A stream source: the row side of a report. It owns a rowset, a detail
// band printed once per row and its groups, and keeps a schedule of the
// bands still to print, so that a frame that fills up leaves the rest for
// the next frame.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "data/access/rowset_notify.h"
#include "foundation/object_key.h"
#include "foundation/var.h"
#include "platform/mfc/supports.h"
#include "platform/win32/gdi/gdi_types.h"
#include "platform/win32/types.h"
#include "reports/design_object.h"
#include "reports/engine/report_group.h"

class CAutoDispatch;
class CBandBody;
class CReport;
class RenderInfoList;
struct ClassDescriptor;

// Interface 84.
class IStreamSource {
 public:
  virtual ISupports *GetDetailBand() = 0;
  virtual const char *GetName() = 0;
  virtual ISupports *GetParent() = 0;
  virtual int32_t IndexOfSourceGroup(ISupports *group) = 0;
  virtual int32_t ReleaseScriptObject() = 0;
  // A rowset must answer interface 139 (else 60).
  virtual ISupports *Rowset(ISupports *value, int set) = 0;
  virtual const char *Text(const char *value, int set) = 0;

 protected:
  ~IStreamSource() = default;
};

// Schedule entry kinds.
enum BandEntryKind : int32_t {
  kEntryHeader = 0,
  kEntryDetail = 1,
  kEntryFooter = 2,
  kEntryRepeatedHeader = 3,  // a group's header again at the top of a frame
};

struct CBandSchedEntry {
  bool accumulated = false;
  CBandBody *band = nullptr;
  int32_t kind = kEntryDetail;
  CReportGroup *group = nullptr;  // null: the report's header
  bool last = false;              // the report's footer, the run's last entry
};

class CStreamSource final : public CSupports,
                            public IStreamSource,
                            public CIntKey,
                            public IReportGroupContainer,
                            public CDesignObject,
                            public IRowSetNotifiee {
 public:
  explicit CStreamSource(CReport &report);
  ~CStreamSource() override;

  // 62, 84, 85, 140 and 197.
  void *GetInterface(int id) override;

  ISupports *GetDetailBand() override { return m_detailBand; }
  const char *GetName() override;
  ISupports *GetParent() override;
  int32_t IndexOfSourceGroup(ISupports *group) override;
  int32_t ReleaseScriptObject() override;
  ISupports *Rowset(ISupports *value, int set) override;
  const char *Text(const char *value, int set) override;

  int32_t IndexOfGroup(CReportGroup *group) override;
  int32_t AddGroup(CReportGroup *group, const char *name) override;
  void RemoveGroup(CReportGroup *group) override;
  int32_t GetGroupCount() override { return static_cast<int32_t>(m_groups.size()); }
  int32_t IsRendering() override;
  ISupports *GetScriptObject() override { return ScriptObject(); }
  CReport *OwningReport() override { return m_report; }

  // The designer deletes no stream source.
  int32_t CanDelete() override { return 0; }
  // 25: the rowset goes, and is forgotten.
  int32_t Notify(int32_t code) override;

  CReport *Report() const { return m_report; }
  void ForgetReport() { m_report = nullptr; }
  const std::vector<CReportGroup *> &Groups() const { return m_groups; }
  CBandBody *DetailBand() const;
  ISupports *RowsetObject() const { return m_rowset; }

  // A new run: nothing started, nothing scheduled, the bands reset.
  void ResetSource();
  void ResetSourceBands(bool reset);
  void PrepareSourceForRender();
  // Fills the frame with bands from the rectangle's top; true when the run
  // has printed everything.
  bool FillFrame(HDC dc, RECT &rect, int32_t flags, RenderInfoList *hits);

  // The rowset's current row as a bookmark; false without a rowset.
  bool CurrentBookmark(CVar &bookmark);
  bool GoToBookmark(const CVar &bookmark);
  // Steps the rowset to its next row; false at the end.
  bool StepRowset();
  bool AtEndOfRowset();
  // Whether any group up to `level` changes value on the current row.
  bool GroupsChangeUpTo(size_t level);
  // Moves the rowset to its first row when its cursor is open.
  void MoveToFirstRow();

  ISupports *NewScriptFace();
  ISupports *ScriptObject();
  // Once the script object exists: the band printed for every row.
  void MakeDetailBand();
  void Close();

 private:
  int32_t IntegerKey() override;
  void StartRun();
  bool NextRow();
  void ToPreviousRow();
  void ToCurrentRow();
  void ScheduleHeaders(int32_t from);
  void ScheduleDetail();
  void ScheduleFooters(int32_t downTo);
  void RepeatHeadersForNewFrame();
  // The group's field on the current row into `target`; false, leaving it,
  // when the rowset or field is missing.
  bool EvaluateGroupBy(const std::string &groupBy, CVar &target);
  void CheckGroupBreak();
  void Unregister();

  CReport *m_report;  // not counted: the report lists the source
  ISupports *m_detailBand = nullptr;  // counted
  ISupports *m_rowset = nullptr;      // not counted: the source hears when it goes
  std::string m_text;
  std::vector<CReportGroup *> m_groups;  // not owned
  bool m_started = false;
  bool m_noMoreRows = false;
  bool m_finished = false;
  std::vector<CBandSchedEntry> m_schedule;
  int m_currentBookmark = 0;
  bool m_onPreviousRow = false;
  CVar m_bookmarks[2];
  int16_t m_nameId = -1;
  CAutoDispatch *m_wrapper = nullptr;  // not counted: the wrapper holds the source
};

const ClassDescriptor &StreamSourceClass();
bool InstallStreamSourceClass();
