// The data requests of VBX controls. Every request that names a field
// resolves it first (a name must be a non-empty host string naming a field
// of the table, in any case); a request with a bookmark runs on that record
// and the table returns to the record it was on whatever the action did.
#include "forms/vbx_data_requests.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <strings.h>

#include "data/engine/engine_results.h"
#include "data/engine/table_driver.h"
#include "data/engine/work_areas.h"
#include "data/engine/field_values.h"
#include "foundation/scoped_cell.h"
#include "foundation/value_text.h"
#include "foundation/var.h"
#include "forms/image_control.h"
#include "images/image_reader.h"
#include "images/image_viewer.h"
#include "platform/vbx/vbx_binding.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/user/controls/controls.h"
#include "platform/win32/user/window_dc.h"
#include "platform/win32/user/window_procedure.h"
#include "script/vm/conversions.h"

namespace {

constexpr int32_t kVbxRequestFailed = -1;
constexpr int32_t kVbxAtEndOfTable = 4;
constexpr uint16_t kEngineEndOfTable = 8706;
constexpr int kVbxFieldNameSize = 31;
constexpr int kVbxBookmarkSize = 4104;
constexpr int kVbxTextValueSize = 256;

enum VbxReadAction : int16_t {
  kReadValue = 0,
  kReadName = 1,
  kReadKind = 2,
  kReadLength = 3,
  kReadFieldCount = 4,
  kReadIndex = 6,
  kReadNothing = 7,
  kReadBof = 16,
  kReadEof = 17,
  kReadUnknown = 19,
  kReadWritable = 20,
  kReadRecordCount = 21,
};

enum VbxMoveAction : int16_t {
  kMoveFirst = 64,
  kMoveNext = 65,
  kMovePrior = 66,
  kMoveLast = 67,
  kMoveAddNew = 73,
};

// The type letter of fields without a readable value.
constexpr char kVbxUnreadableType = 'U';

bool IsMemoLike(char type) { return type == 'M' || type == 'B' || type == 'G'; }

// The field the request names: by name (its index written back), else by
// its index; false when there is none.
bool ResolveVbxField(CMerlaDriver &driver, VBXDATAREQUEST &request) {
  if (request.fieldName) {
    char name[kVbxFieldNameSize] = {};
    if (!VBXGetCStringBuf(request.fieldName, name, sizeof name) || !name[0]) return false;
    for (uint16_t n = 0; n < driver.GetFieldCount(); ++n) {
      if (strcasecmp(driver.GetFieldName(driver.GetFieldReference(n), false).c_str(), name) == 0) {
        request.fieldIndex = static_cast<int16_t>(n);
        return true;
      }
    }
    return false;
  }
  return request.fieldIndex >= 0 && request.fieldIndex < driver.GetFieldCount();
}

const CVar &FieldOf(CMerlaDriver &driver, const VBXDATAREQUEST &request) {
  return driver.GetFieldReference(static_cast<uint16_t>(request.fieldIndex));
}

// Runs the action on the request's bookmarked record, if it names one, and
// returns to the record the table was on.
template <typename Action>
int32_t AtVbxBookmark(CMerlaDriver &driver, const VBXDATAREQUEST &request, Action action) {
  if (!request.bookmark) return action();
  std::vector<char> wanted(kVbxBookmarkSize, '\0');
  if (!VBXGetBasicStringBuf(request.bookmark, wanted.data(), kVbxBookmarkSize)) return kVbxRequestFailed;
  std::vector<uint8_t> saved(std::max<uint16_t>(driver.GetBookmarkSize(), 1), 0);
  if (driver.GetBookmark(saved.data()) != 0) return kVbxRequestFailed;
  struct ReturnToSaved {
    CMerlaDriver &driver;
    const std::vector<uint8_t> &saved;
    ~ReturnToSaved() { driver.GoToBookmark(saved.data()); }
  } back{driver, saved};
  if (driver.GoToBookmark(wanted.data()) != 0) return kVbxRequestFailed;
  return action();
}

// A binary field's image decoded (past its typed header), drawn into a
// bitmap for the screen of the control's window with the image's palette,
// and handed to the host, which owns both once it has made the picture.
int32_t ReadVbxPicture(CMerlaDriver &driver, HCTL control, const CVar &field, VBXDATAREQUEST &request) {
  if (driver.GetFieldTypeLetter(field) != 'B') return kVbxRequestFailed;
  CImageReader reader;
  reader.BindSource(true, nullptr, &field);
  reader.SetOwnsField(true);
  reader.SetQuiet(true);
  int32_t format = 0;
  const std::unique_ptr<CImageViewer> image = DecodeImageControlPicture(reader, format);
  if (!image) return kVbxRequestFailed;
  HWND window = control ? VBXGetHwnd(control) : nullptr;
  HDC dc = GetDC(window);
  // A drawing (a metafile) becomes a bitmap image first.
  if (!image->Dib()) image->GetDdb(dc, RGB(255, 255, 255));
  VBXPICTURE record{VBX_PIC_BITMAP, nullptr, image->CreatePaletteFromDib()};
  record.bitmap = DibToCompatibleBitmap(dc, image->Dib(), record.palette);
  ReleaseDC(window, dc);
  HPIC picture = record.bitmap ? VBXCreatePicture(&record) : nullptr;
  if (!picture) {
    if (record.bitmap) DeleteObject(record.bitmap);
    if (record.palette) DeleteObject(record.palette);
    return kVbxRequestFailed;
  }
  request.value = reinterpret_cast<VBXVALUE>(picture);
  return 0;
}

int32_t ReadVbxValue(CMerlaDriver &driver, HCTL control, VBXDATAREQUEST &request) {
  const CVar &field = FieldOf(driver, request);
  const char type = driver.GetFieldTypeLetter(field);
  if (type == kVbxUnreadableType) {
    // A field of a kind that holds no value a script reads (the lock field).
    request.status = 1;
    request.value = 0;
    return 0;
  }
  ScopedCell value;
  if (!IsMemoLike(type)) FieldValueOf(driver, field, *value);
  switch (request.dataType) {
    case VBX_DATA_C_STRING: {
      if (IsMemoLike(type)) return kVbxRequestFailed;
      std::string text = FormatValueToText(*value, false);
      if (text.size() >= kVbxTextValueSize) text.resize(kVbxTextValueSize - 1);
      request.value = reinterpret_cast<VBXVALUE>(VBXCreateCString(0, text.c_str()));
      return 0;
    }
    case VBX_DATA_SHORT: request.value = static_cast<int16_t>(ValueToInt32(*value)); return 0;
    case 3: case 5: case 6: case 8: case 9: case 10: case 11: request.value = ValueToInt32(*value); return 0;
    case VBX_DATA_LOGICAL: request.value = ValueToLogical(*value) ? -1 : 0; return 0;
    case VBX_DATA_FLOAT: {
      const float number = static_cast<float>(ValueToFloat(*value));
      uint32_t bits = 0;
      std::memcpy(&bits, &number, sizeof bits);
      request.value = static_cast<VBXVALUE>(bits);
      return 0;
    }
    case VBX_DATA_BASIC_STRING: {
      if (IsMemoLike(type)) return kVbxRequestFailed;
      const std::string text = FormatValueToText(*value, false);
      request.value = reinterpret_cast<VBXVALUE>(VBXCreateBasicString(text.data(), static_cast<int>(text.size())));
      return 0;
    }
    case VBX_DATA_PICTURE: return ReadVbxPicture(driver, control, field, request);
    default: return kVbxRequestFailed;
  }
}

int32_t ReadVbxField(CMerlaDriver &driver, HCTL control, VBXDATAREQUEST &request) {
  switch (request.action) {
    case kReadFieldCount: request.value = driver.GetFieldCount(); return 0;
    case kReadBof: request.value = driver.IsBof() ? -1 : 0; return 0;
    case kReadEof: request.value = driver.IsEof() ? -1 : 0; return 0;
    case kReadUnknown: request.value = -1; return 0;
    case kReadWritable: return IsSlotReadOnly(GetAreaSlot(CurrentWorkArea())) ? 0 : kVbxRequestFailed;
    case kReadRecordCount: request.value = static_cast<VBXVALUE>(driver.GetRecordCount()); return 0;
    case kReadValue: case kReadName: case kReadKind: case kReadLength: case kReadIndex: case kReadNothing: break;
    default: return kVbxRequestFailed;
  }
  if (!ResolveVbxField(driver, request)) return kVbxRequestFailed;
  return AtVbxBookmark(driver, request, [&]() -> int32_t {
    const CVar &field = FieldOf(driver, request);
    switch (request.action) {
      case kReadValue: return ReadVbxValue(driver, control, request);
      case kReadName:
        request.value = reinterpret_cast<VBXVALUE>(VBXCreateCString(0, driver.GetFieldName(field, false).c_str()));
        return 0;
      case kReadKind: request.value = 10; return 0;
      case kReadLength: {
        int32_t width = 0, decimals = 0;
        driver.GetFieldWidth(field, width, decimals);
        request.value = reinterpret_cast<VBXVALUE>(VBXCreateCString(0, std::to_string(width).c_str()));
        return 0;
      }
      case kReadIndex: request.value = request.fieldIndex; return 0;
      default: return 0;  // kReadNothing
    }
  });
}

int32_t WriteVbxField(CMerlaDriver &driver, VBXDATAREQUEST &request) {
  if (request.action != 0) return kVbxRequestFailed;
  if (!ResolveVbxField(driver, request)) return kVbxRequestFailed;
  return AtVbxBookmark(driver, request, [&]() -> int32_t {
    ScopedCell value;
    switch (request.dataType) {
      case VBX_DATA_C_STRING: {
        char text[kVbxTextValueSize] = {};
        if (!VBXGetCStringBuf(reinterpret_cast<HSZ>(request.value), text, sizeof text)) return kVbxRequestFailed;
        CVar::SetCString(*value, text);
        break;
      }
      case VBX_DATA_SHORT: CVar::SetInt(*value, static_cast<int16_t>(request.value)); break;
      case 3: case 5: case 6: case 8: case 9: case 10: case 11:
        CVar::SetInt(*value, static_cast<int32_t>(request.value));
        break;
      case VBX_DATA_LOGICAL: CVar::SetLogical(*value, static_cast<int16_t>(request.value) != 0); break;
      case VBX_DATA_FLOAT: {
        const uint32_t bits = static_cast<uint32_t>(request.value);
        float number = 0;
        std::memcpy(&number, &bits, sizeof number);
        CVar::SetFloat(*value, number);
        break;
      }
      case VBX_DATA_BASIC_STRING: {
        HSZ text = reinterpret_cast<HSZ>(request.value);
        const int length = VBXGetBasicStringLength(text);
        std::vector<char> buffer(static_cast<size_t>(std::max(length, 0)) + 1, '\0');
        if (!VBXGetBasicStringBuf(text, buffer.data(), static_cast<int>(buffer.size()))) return kVbxRequestFailed;
        CVar::SetString(*value, buffer.data(), length);
        break;
      }
      default: return kVbxRequestFailed;  // pictures are not written into fields
    }
    // A value the field refuses is reported, and the request fails.
    return driver.AssignFieldChecked(FieldOf(driver, request), *value) == 0 ? 0 : kVbxRequestFailed;
  });
}

int32_t MoveVbxRecord(CMerlaDriver &driver, const VBXDATAREQUEST &request) {
  auto answer = [&](uint16_t result) { return result == kEngineEndOfTable || driver.IsEof() ? kVbxAtEndOfTable : 0; };
  switch (request.action) {
    case kMoveFirst: return answer(driver.GoTop(true));
    case kMoveNext: return answer(driver.SkipNext(true));
    case kMovePrior: return driver.SkipPrior() == kEngineEndOfTable ? kVbxAtEndOfTable : 0;
    case kMoveLast: return answer(driver.GoBottom(true));
    case kMoveAddNew:
      // A blank record appended and written at once, as APPEND BLANK does:
      // a refusal is raised, never answered as done.
      if (const uint16_t result = driver.AppendBlank()) ReportEngineError(result, true);
      return 0;
    case 72: case 74: case 76: case 80: case 81: return 0;
    default: return kVbxRequestFailed;
  }
}

void ListVbxFieldNames(HWND listBox) {
  CMerlaDriver *driver = GetCurrentTableDriver();
  if (!driver || !listBox) return;
  for (uint16_t n = 0; n < driver->GetFieldCount(); ++n) {
    const std::string name = driver->GetFieldName(driver->GetFieldReference(n), false);
    SendMessageA(listBox, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
  }
}

}  // namespace

intptr_t VbxExtensionProc(HCTL control, int32_t, int32_t code, int32_t, void *block, int32_t, int32_t) {
  switch (code) {
    case 1024: case 1025: return 1;
    case VBX_DATA_FIELD_NAMES: {
      HWND listBox = static_cast<HWND>(block);
      ListVbxFieldNames(listBox);
      return reinterpret_cast<intptr_t>(listBox);
    }
    case VBX_DATA_READ: case VBX_DATA_WRITE: case VBX_DATA_MOVE: break;
    default: return 0;
  }
  auto *request = static_cast<VBXDATAREQUEST *>(block);
  CMerlaDriver *driver = GetCurrentTableDriver();
  // No table in the selected work area: nothing to read, write or move.
  if (!request || !driver) return kVbxRequestFailed;
  if (code == VBX_DATA_READ) return ReadVbxField(*driver, control, *request);
  if (code == VBX_DATA_WRITE) return WriteVbxField(*driver, *request);
  return MoveVbxRecord(*driver, *request);
}

void InstallVbxDataRequests() {
  static const bool installed = [] {
    SetVbxExtensionHandler(VbxExtensionProc);
    return true;
  }();
  (void)installed;
}
