// The band schedule of a stream source: which bands print next (headers,
// the detail band once per row, footers with their group's last row
// current) and how they fill a frame, leaving what does not fit for the
// next one.
#include <string>

#include "foundation/interface_ids.h"
#include "foundation/runtime_error.h"
#include "foundation/scoped_cell.h"
#include "reports/engine/band_body.h"
#include "reports/engine/report_hits.h"
#include "reports/engine/report_object.h"
#include "reports/engine/stream_source.h"
#include "script/vm/operators.h"
#include "script/vm/value_stack.h"

namespace {

std::string BandName(CBandBody &band) {
  const char *owner = "";
  if (auto *group = GetInterfaceAs<IReportGroup>(band.GetParent(), IID_IReportGroup)) owner = group->GetName();
  else if (auto *source = GetInterfaceAs<IStreamSource>(band.GetParent(), IID_IStreamSource)) owner = source->GetName();
  return std::string(owner) + (*owner ? "." : "") + band.GetName();
}

// Why a band stops the run: nothing of it fits where a frame starts.
std::string BandStuck(CBandBody &band, bool continuing, bool belowRepeatedHeaders) {
  if (continuing) return BandName(band) + " cannot continue: no part of it fits in a frame";
  if (belowRepeatedHeaders) return BandName(band) + " does not fit in a frame below the headers repeated there";
  return BandName(band) + " is taller than its frame";
}

}  // namespace

void CStreamSource::ResetSourceBands(bool reset) {
  for (CReportGroup *group : m_groups) {
    if (CBandBody *header = group->HeaderBand()) header->ResetBandElements(reset);
    if (CBandBody *footer = group->FooterBand()) footer->ResetBandElements(reset);
  }
  if (CBandBody *detail = DetailBand()) detail->ResetBandElements(reset);
}

void CStreamSource::ResetSource() {
  m_started = false;
  m_noMoreRows = false;
  m_finished = false;
  m_schedule.clear();
  ResetSourceBands(true);
}

void CStreamSource::PrepareSourceForRender() {
  for (CReportGroup *group : m_groups) group->PrepareForRender();
  if (CBandBody *detail = DetailBand()) detail->PreEvaluate();
}

void CStreamSource::ScheduleHeaders(int32_t from) {
  if (from == -1) {
    CReportGroup *reportGroup = m_report ? m_report->ReportGroup() : nullptr;
    if (CBandBody *header = reportGroup ? reportGroup->HeaderBand() : nullptr)
      m_schedule.push_back({false, header, kEntryHeader, nullptr, false});
    from = 0;
  }
  for (size_t i = static_cast<size_t>(from); i < m_groups.size(); ++i) {
    CReportGroup *group = m_groups[i];
    m_schedule.push_back({false, group->HeaderBand(), kEntryHeader, group, false});
    if (m_rowset && !group->GroupByText().empty()) EvaluateGroupBy(group->GroupByText(), group->CurrentValue());
  }
}

void CStreamSource::ScheduleDetail() { m_schedule.push_back({false, DetailBand(), kEntryDetail, nullptr, false}); }

void CStreamSource::ScheduleFooters(int32_t downTo) {
  const int32_t lowest = downTo == -1 ? 0 : downTo;
  for (int32_t i = static_cast<int32_t>(m_groups.size()) - 1; i >= lowest; --i) {
    CReportGroup *group = m_groups[static_cast<size_t>(i)];
    m_schedule.push_back({false, group->FooterBand(), kEntryFooter, group, false});
    CVar::SetLogical(group->CurrentValue(), 0);
  }
  if (downTo == -1) {
    CReportGroup *reportGroup = m_report ? m_report->ReportGroup() : nullptr;
    if (reportGroup) m_schedule.push_back({false, reportGroup->FooterBand(), kEntryFooter, reportGroup, true});
  }
}

void CStreamSource::RepeatHeadersForNewFrame() {
  std::vector<CBandSchedEntry> repeated;
  for (CReportGroup *group : m_groups)
    if (group->HeaderEveryFrame(0, 0)) repeated.push_back({false, group->HeaderBand(), kEntryRepeatedHeader, group, false});
  m_schedule.insert(m_schedule.begin(), repeated.begin(), repeated.end());
}

void CStreamSource::CheckGroupBreak() {
  for (size_t i = 0; i < m_groups.size(); ++i) {
    CReportGroup *group = m_groups[i];
    if (group->GroupByText().empty()) continue;
    ScopedCell value;
    if (!EvaluateGroupBy(group->GroupByText(), *value)) continue;
    PushCopy(*value);
    PushCopy(group->CurrentValue());
    if (CompareTopValues(0) == kCompareEqual) continue;
    ScheduleFooters(static_cast<int32_t>(i));
    ScheduleHeaders(static_cast<int32_t>(i));
    return;
  }
}

bool CStreamSource::FillFrame(HDC dc, RECT &rect, int32_t flags, RenderInfoList *hits) {
  if (m_finished) return true;
  if (!m_started) StartRun();
  if (!m_schedule.empty()) {
    RepeatHeadersForNewFrame();
  } else if (m_noMoreRows) {
    m_finished = true;
    return true;
  } else {
    ScheduleHeaders(-1);
    ScheduleDetail();
  }
  // Headers repeated at the top of a frame are not progress: a frame holds
  // at least one row, footer or the end of the rows besides them, so a band
  // that would begin a new frame prints below them, and a band that cannot
  // print there never will (every frame would start the same way).
  bool first = true;
  bool repeatedPrinted = false;
  bool rowsDone = false;
  bool frameDone = false;
  bool result = true;
  CReportGroup *reportGroup = m_report ? m_report->ReportGroup() : nullptr;
  while (!m_schedule.empty() && !frameDone) {
    CBandSchedEntry &entry = m_schedule.front();
    // Footers print with their group's last row current.
    if (entry.kind == kEntryFooter) ToPreviousRow();
    else ToCurrentRow();
    if (entry.group) entry.group->SetInFooter(entry.kind == kEntryFooter);
    if (entry.kind == kEntryDetail && !entry.accumulated) {
      for (CReportGroup *group : m_groups) group->AccumulateGroup();
      if (reportGroup) reportGroup->AccumulateGroup();
      entry.accumulated = true;
    }
    if (entry.kind == kEntryHeader && entry.group) entry.group->StartGroup(this);
    CBandBody *band = entry.band;
    const int32_t top = rect.top;
    const bool repeated = entry.kind == kEntryRepeatedHeader;
    const BandResult printed = band ? band->RenderBand(dc, rect, first, flags, hits) : kBandPrinted;
    // Nothing but repeated headers above it, and it does not print: a
    // repeated header is never split, any other band must place some part.
    const bool stuck = first && (printed == kBandDoesNotFit ||
                                 (printed == kBandNextFrame && (repeated || rect.top == top)));
    if (printed == kBandPrinted) {
      if (band && (band->BandHeight(0, 0) != 0 || band->GetControlCount() > 0)) {
        if (repeated) repeatedPrinted = true;
        else first = false;
      }
      if (entry.last) rowsDone = true;
      if (hits && band) hits->AddHit(band->GetScriptObject(), band->GetParent(), RECT{rect.left, top, rect.right, rect.top},
                                     false);
      m_schedule.erase(m_schedule.begin());
    } else if (stuck) {
      // The run cannot go on. The pages so far are closed by the render,
      // which then reports the band; nothing is cut silently, nothing
      // waits forever.
      m_finished = true;
      m_schedule.clear();
      frameDone = true;
      result = true;
      if (band && m_report) m_report->NoteStuckBand(BandStuck(*band, printed == kBandNextFrame, repeatedPrinted));
    } else {
      result = false;
      frameDone = true;
    }
    if (m_schedule.empty() && !frameDone && !rowsDone) {
      if (NextRow()) {
        CheckGroupBreak();
        ScheduleDetail();
      } else {
        rowsDone = true;
        ScheduleFooters(-1);
      }
    }
  }
  if (result) m_finished = true;
  ResetSourceBands(false);
  return result;
}
