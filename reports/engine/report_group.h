// Report groups: the report's own group, whose header and footer frame each
// stream source's run, and the groups of a stream source, each starting
// anew where its groupBy field changes value. A group totals the rows it
// covers for the aggregate methods its bands' elements call.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/object_key.h"
#include "foundation/var.h"
#include "platform/mfc/supports.h"
#include "reports/design_object.h"

class CAutoDispatch;
class CBandBody;
class CReport;
class CReportGroup;
class CStreamSource;
struct ClassDescriptor;

// Interface 140: what holds groups (the report, a stream source).
class IReportGroupContainer {
 public:
  virtual int32_t IndexOfGroup(CReportGroup *group) = 0;
  // Makes the container the group's parent and names it; false when a
  // run-time error got in the way.
  virtual int32_t AddGroup(CReportGroup *group, const char *name) = 0;
  virtual void RemoveGroup(CReportGroup *group) = 0;
  virtual int32_t GetGroupCount() = 0;
  virtual int32_t IsRendering() = 0;
  // Borrowed.
  virtual ISupports *GetScriptObject() = 0;
  // The report the container belongs to (itself for the report); null once
  // the report went first.
  virtual CReport *OwningReport() = 0;

 protected:
  ~IReportGroupContainer() = default;
};

// Interface 80.
class IReportGroup {
 public:
  // Cannot be set on the report's group; an empty text clears it.
  virtual const char *GroupBy(const char *value, int set) = 0;
  virtual ISupports *GetHeaderBand() = 0;
  virtual ISupports *GetFooterBand() = 0;
  virtual const char *GetName() = 0;
  virtual ISupports *GetParent() = 0;
  virtual void AgSum(CVar *result, CVar *expression) = 0;
  virtual void AgAverage(CVar *result, CVar *expression) = 0;
  virtual void AgCount(CVar *result, CVar *expression) = 0;
  virtual void AgMax(CVar *result, CVar *expression) = 0;
  virtual void AgMin(CVar *result, CVar *expression) = 0;
  virtual void AgVariance(CVar *result, CVar *expression) = 0;
  virtual void AgStdDeviation(CVar *result, CVar *expression) = 0;
  virtual int32_t HeaderEveryFrame(int32_t value, int set) = 0;
  // The report's group is kept: false.
  virtual int32_t ReleaseScriptObject() = 0;

 protected:
  ~IReportGroup() = default;
};

// Accumulator kinds.
constexpr uint32_t kAccumulateSum = 0x1;
constexpr uint32_t kAccumulateCount = 0x2;
constexpr uint32_t kAccumulateMax = 0x4;
constexpr uint32_t kAccumulateMin = 0x8;
constexpr uint32_t kAccumulateSquares = 0x10;

// One aggregate expression of a group and what it totalled.
struct CAccumulator {
  CAccumulator();
  ~CAccumulator();
  CAccumulator(const CAccumulator &) = delete;
  CAccumulator &operator=(const CAccumulator &) = delete;
  void Reset();

  uint32_t kinds = 0;
  CVar expression;  // the code block; its source text names the accumulator
  std::string source;
  int32_t count = 0;
  long double sum = 0;
  CVar maximum;
  CVar minimum;
  long double squares = 0;
};

class CReportGroup final : public CSupports, public IReportGroup, public CIntKey, public CDesignObject {
  friend ISupports *CreateReportGroup(IReportGroupContainer *container, bool reportLevel);

 public:
  // The report's own group is `reportLevel`.
  CReportGroup(IReportGroupContainer *container, bool reportLevel);
  ~CReportGroup() override;

  // 62, 80, 86 and 197.
  void *GetInterface(int id) override;

  const char *GroupBy(const char *value, int set) override;
  ISupports *GetHeaderBand() override { return m_headerBand; }
  ISupports *GetFooterBand() override { return m_footerBand; }
  const char *GetName() override;
  ISupports *GetParent() override { return m_parent; }
  void AgSum(CVar *result, CVar *expression) override;
  void AgAverage(CVar *result, CVar *expression) override;
  void AgCount(CVar *result, CVar *expression) override;
  void AgMax(CVar *result, CVar *expression) override;
  void AgMin(CVar *result, CVar *expression) override;
  void AgVariance(CVar *result, CVar *expression) override;
  void AgStdDeviation(CVar *result, CVar *expression) override;
  int32_t HeaderEveryFrame(int32_t value, int set) override;
  int32_t ReleaseScriptObject() override;
  // Every group but the report's may go.
  int32_t CanDelete() override { return m_reportLevel ? 0 : 1; }

  bool IsReportLevel() const { return m_reportLevel; }
  CBandBody *HeaderBand() const;
  CBandBody *FooterBand() const;
  void SetParent(ISupports *parent, const char *name);
  // The container went first.
  void ForgetContainer() { m_container = nullptr; }
  IReportGroupContainer *Container() const { return m_container; }
  // The value of groupBy on the row the group is printing.
  CVar &CurrentValue() { return m_currentValue; }
  const std::string &GroupByText() const { return m_groupBy; }

  // A header of the group is about to print: totals start again from the
  // row now current.
  void StartGroup(CStreamSource *source);
  void SetInFooter(bool inFooter) { m_inFooter = inFooter; }
  void ResetAccumulators();
  // Before a render: totals cleared, the bands' elements pre-evaluated.
  void PrepareForRender();
  // The row now current joins the totals, unless they were read ahead.
  void AccumulateGroup();

  ISupports *NewScriptFace();
  ISupports *ScriptObject();
  void Close();

 private:
  int32_t IntegerKey() override;
  // The aggregate of `kind` over the expression: registered outside a
  // render, answered from the totals during one.
  void Aggregate(CVar &expression, int32_t kind, CVar &result);
  CAccumulator *FindAccumulator(const char *source);
  void AccumulateRow(CAccumulator &accumulator);
  // Totals asked for before the group's rows were all accumulated: the
  // rows are read ahead and the rowset put back.
  void PreScan();

  IReportGroupContainer *m_container;
  bool m_reportLevel;
  ISupports *m_parent = nullptr;  // not counted: the parent holds the group
  ISupports *m_headerBand = nullptr;  // counted
  ISupports *m_footerBand = nullptr;  // counted
  std::string m_groupBy;
  bool m_headerEveryFrame = false;
  int16_t m_nameId = -1;
  CVar m_currentValue;
  std::vector<std::unique_ptr<CAccumulator>> m_accumulators;
  bool m_inFooter = false;
  bool m_preScanned = false;
  CStreamSource *m_source = nullptr;  // the source whose rows the group covers
  CVar m_startRow;  // the rowset's bookmark of the group's first row
  CAutoDispatch *m_wrapper = nullptr;  // not counted: the wrapper holds the group
};

// A new group with its two bands; its script object, with the caller's
// reference.
ISupports *CreateReportGroup(IReportGroupContainer *container, bool reportLevel);

const ClassDescriptor &GroupClass();
// Registers `new Group(report or stream source[, name])`.
bool InstallGroupClass();
