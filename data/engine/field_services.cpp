// The table layer's answers to the floors below it about fields: a field
// reference becomes its value, its text or its type letter through the
// driver of its slot, a value is stored into it, and a name read by a script
// is looked up among the fields of the selected work area.
#include "data/engine/field_services.h"

#include <cmath>
#include <cstring>
#include <string>

#include "data/engine/engine_results.h"
#include "data/engine/table_driver.h"
#include "data/engine/work_areas.h"
#include "foundation/field_reference.h"
#include "foundation/name_table.h"
#include "foundation/runtime_error.h"
#include "foundation/value_text.h"
#include "foundation/var.h"
#include "script/vm/work_area_names.h"

namespace {

constexpr int kErrorNoFieldValue = 188;
constexpr int32_t kLargestInteger = 99999999;

CMerlaDriver &DriverOf(const CVar &reference) {
  CMerlaDriver *driver = GetSlotDriver(CVar::FieldSlot(reference));
  if (!driver || !driver->IsOpen()) RaiseAreaError(CVar::FieldSlot(reference));
  return *driver;
}

void SetNumber(CVar &cell, long double x, bool wide) {
  if (wide)
    CVar::SetFloat(cell, x);
  else
    CVar::SetInt(cell, static_cast<int32_t>(x));
}

class CTableFieldServices final : public IFieldRefServices {
 public:
  void FieldRefToValue(CVar &cell) override {
    CMerlaDriver &driver = DriverOf(cell);
    const CVar reference = cell;
    const FieldRefParts parts = ReadFieldRef(reference);
    CVar::Init(cell);
    switch (parts.tag) {
      case 1: case 9: case 15: case 16: case 25: {
        CVar::AllocString(cell, parts.width);
        char *text = CVar::TextRecordOf(cell)->text;
        const int32_t n = driver.GetText(reference, text, 0, parts.width);
        CVar::TextRecordOf(cell)->length = n;
        if (n == 0 && (CVar::FieldIsBlank(reference) || driver.IsBlank(reference))) cell.tag = TAG_BLANK_STRING;
        return;
      }
      case 2: case 24: {
        const int32_t day = driver.GetDate(reference);
        if (day == kBlankDay)
          CVar::SetBlank(cell, TAG_BLANK_DATE, 0);
        else
          CVar::SetDate(cell, day);
        return;
      }
      case 3: case 26:
        cell = reference;
        return;
      case 4: case 23:
        if (driver.IsBlank(reference))
          cell.tag = TAG_BLANK_LOGICAL;
        else
          CVar::SetLogical(cell, driver.GetLogical(reference));
        return;
      case 5: case 6: {
        const int32_t n = driver.GetInteger(reference);
        if (CVar::FieldIsBlank(reference)) {
          cell.tag = TAG_BLANK_INT;
          return;
        }
        SetNumber(cell, n, n > kLargestInteger || n < -kLargestInteger);
        return;
      }
      case 7: case 8: case 21: case 22: {
        const bool wide = parts.width > 8 || parts.decimals > 0;
        if (driver.IsBlank(reference)) {
          CVar::SetBlank(cell, wide ? TAG_BLANK_FLOAT : TAG_BLANK_INT, 0);
          return;
        }
        SetNumber(cell, driver.GetNumber(reference), wide);
        return;
      }
      case 10: {
        const int32_t ms = driver.GetTime(reference);
        if (ms == kBlankTime)
          CVar::SetBlank(cell, TAG_BLANK_TIME, 0);
        else
          CVar::SetTime(cell, ms);
        return;
      }
      case 11: {
        DatePair pair{};
        driver.GetTimestamp(reference, pair);
        if (pair.day == kBlankDay)
          CVar::SetBlank(cell, TAG_BLANK_DATETIME, 0);
        else
          CVar::SetDateTime(cell, pair.day, pair.ms);
        return;
      }
      default:
        RaiseError(kErrorNoFieldValue);
    }
  }
  void MemoFieldToString(CVar &cell) override {
    CMerlaDriver &driver = DriverOf(cell);
    const CVar reference = cell;
    CVar::Init(cell);
    std::string text = driver.ReadMemoText(reference);
    if (text.empty())
      CVar::SetBlank(cell, TAG_BLANK_STRING, 0);
    else
      CVar::SetString(cell, text.data(), static_cast<int32_t>(text.size()));
  }
  int32_t GetFieldRefText(const CVar &reference, char *buffer, int32_t offset, int32_t width, int) override {
    return DriverOf(reference).GetText(reference, buffer, offset, width);
  }
  void AssignFieldRefValue(const CVar &reference, const CVar &value) override {
    DriverOf(reference).AssignField(reference, value);
  }
  std::string FormatFieldRefValue(const CVar &reference) override {
    return DriverOf(reference).GetFieldDisplayText(reference);
  }
  std::string GetBlobPlaceholderText(const CVar &reference) override {
    return DriverOf(reference).GetFieldRawText(reference);
  }
  char GetFieldRefTypeLetter(const CVar &reference) override { return DriverOf(reference).GetFieldTypeLetter(reference); }
  uint32_t OpenBlobField(const CVar &reference, int mode) override {
    return DriverOf(reference).OpenBlob(reference, static_cast<uint16_t>(mode));
  }
  uint32_t ReadBlobField(const CVar &reference, uint32_t offset, uint32_t count, void *buffer) override {
    return DriverOf(reference).ReadBlobBytes(reference, offset, count, buffer);
  }
  uint16_t WriteBlobField(const CVar &reference, uint32_t offset, uint32_t count, const void *data) override {
    return DriverOf(reference).WriteBlobBytes(reference, offset, count, data);
  }
  uint16_t SetBlobFieldSize(const CVar &reference, uint32_t size) override {
    return DriverOf(reference).TruncateBlob(reference, size);
  }
  void FreeBlobField(const CVar &reference) override { DriverOf(reference).FreeBlob(reference); }
  uint16_t GetSlotWorkArea(int16_t slot) override {
    CMerlaDriver *driver = GetSlotDriver(slot);
    return driver ? driver->GetWorkArea() : 0xFFFF;
  }
  bool IsAreaEofOrBof(uint16_t workArea) override {
    CMerlaDriver &driver = GetAreaTableDriver(static_cast<uint16_t>(workArea - 1));
    return driver.IsEof() || driver.IsBof();
  }
  // No transaction log exists yet: outside a transaction nothing is logged.
  void LogFieldRefChange(const CVar &) override {}
  void LogAreaChange(uint16_t) override {}
  void RaiseEngineError(uint16_t code) override { ReportEngineError(code, true); }
};

class CTableFieldNames final : public IWorkAreaNames {
 public:
  bool FindField(int16_t nameId, CVar &out, bool evaluate) override {
    CMerlaDriver *driver = GetCurrentTableDriver();
    if (!driver || !driver->IsOpen()) return false;
    const CVar *reference = driver->FindFieldReference(NameText(nameId));
    if (!reference) return false;
    out = *reference;
    if (evaluate) FieldRefToValue(out);
    return true;
  }
  uint16_t CurrentWorkArea() override { return ::CurrentWorkArea(); }
};

CTableFieldServices fieldServices;
CTableFieldNames fieldNames;
IFieldRefServices *previousFieldServices = nullptr;
IWorkAreaNames *previousFieldNames = nullptr;

}  // namespace

void InstallFieldServices() {
  previousFieldServices = SetFieldRefServices(&fieldServices);
  previousFieldNames = SetWorkAreaNames(&fieldNames);
}

void RemoveFieldServices() {
  SetFieldRefServices(previousFieldServices);
  SetWorkAreaNames(previousFieldNames);
  previousFieldServices = nullptr;
  previousFieldNames = nullptr;
}
