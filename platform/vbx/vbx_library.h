// What a VBX control library hands the host: the models of its control
// classes (properties with their types and flags, events with their argument
// types) and, per model, a procedure that hears of property changes. A
// library is a shared object exporting `VbxLibraryModels`; it fires events
// and reads or writes properties of its controls through the services the
// host passes it. The declarations are plain C so that a library built apart
// from the program can follow them.
#pragma once

#include <cstdint>

typedef struct VbxControl *HCTL;  // a control the host made
typedef intptr_t VBXVALUE;        // a property's raw value, by the property's type

// Property types.
enum : uint16_t {
  VBX_TYPE_NONE = 0,
  VBX_TYPE_TEXT = 1,      // a host string; written as a C text, which the host copies
  VBX_TYPE_SHORT = 2,
  VBX_TYPE_LONG = 3,
  VBX_TYPE_LOGICAL = 4,
  VBX_TYPE_COLOR = 5,     // 0x00BBGGRR
  VBX_TYPE_ENUM = 6,
  VBX_TYPE_REAL = 7,      // the bits of a 32-bit float
  VBX_TYPE_X = 8,         // twips
  VBX_TYPE_WIDTH = 9,
  VBX_TYPE_Y = 10,
  VBX_TYPE_HEIGHT = 11,
  VBX_TYPE_PICTURE = 12,  // a picture handle
};

// Property flags.
enum : uint32_t {
  VBX_PROP_ARRAY = 0x100,       // elements numbered from 0, each of the property's type
  VBX_PROP_READ_ONLY = 0x800,
  VBX_PROP_DESIGN_ONLY = 0x1000,
  VBX_PROP_HIDDEN = 0x80000,
};

// Event argument types; an argument is passed by its address.
enum : uint8_t {
  VBX_ARG_SHORT = 1,
  VBX_ARG_LONG = 2,
  VBX_ARG_FLOAT = 3,
  VBX_ARG_LONG_DOUBLE = 4,
  VBX_ARG_TEXT = 5,
  VBX_ARG_OBJECT = 6,
  VBX_ARG_OTHER = 7,
};

// A standard index of -1: the property or event is the class's own.
constexpr int16_t VBX_NOT_STANDARD = -1;

struct VBXPROPINFO {
  const char *name;
  uint16_t type;
  uint32_t flags;
  int16_t standardIndex;
  uint8_t enumMax;       // an enumerated property's highest value
  const char *helpKey;   // the help index key, or null
};

struct VBXEVENTINFO {
  const char *name;
  int16_t standardIndex;
  uint16_t argCount;
  const uint8_t *argTypes;  // argCount entries
  const char *parameters;   // the declarations, comma-separated ("Value As Integer, ...")
  const char *helpKey;
};

// The host's messages to a model's procedure.
// VBX_MSG_PROPERTY_SET: `property` was written; VBX_MSG_CHAR: the control's
// window was typed the character in `property`; VBX_MSG_DATA_NOTICE: the
// program's notice of a record move (`property` 1027 ended, 1028 begins),
// sent to its data control.
enum : int { VBX_MSG_PROPERTY_SET = 1, VBX_MSG_CHAR = 2, VBX_MSG_DATA_NOTICE = 3 };

typedef void (*VBXCTLPROC)(HCTL control, int message, int property);

// The methods a class may answer; the procedure's result is the method's.
enum : int { VBX_METHOD_ADD_ITEM = 1, VBX_METHOD_DRAG = 2, VBX_METHOD_REFRESH = 3, VBX_METHOD_REMOVE_ITEM = 4 };
typedef int (*VBXMETHODPROC)(HCTL control, int method, VBXVALUE first, VBXVALUE second);

struct VBXMODEL {
  const char *className;
  uint16_t propCount;
  const VBXPROPINFO *props;
  uint16_t eventCount;
  const VBXEVENTINFO *events;
  const char *helpFile;  // the library's help file, or null
  VBXCTLPROC procedure;  // may be null
  VBXMETHODPROC methods;  // may be null: the class has no methods
  uint16_t bitmapId;      // the class's palette bitmap in the library, or 0
};

// The request block of a data request: the fields in the order the
// request record has always had them, handles and values at the width of a
// pointer.
struct VBXDATAREQUEST {
  int16_t reserved;
  int16_t action;
  uint8_t unused[8];
  const struct VbxString *fieldName;  // a host string, or null to use fieldIndex
  int16_t fieldIndex;                 // 0-based; written when found by name
  int16_t dataType;
  const struct VbxString *bookmark;   // a host basic string, or null for the current record
  int32_t status;
  VBXVALUE value;  // written by reads, read by writes
};

// Data request codes, and the data types of a request.
enum : int {
  VBX_DATA_FIELD_NAMES = 1026,
  VBX_DATA_READ = 4140,
  VBX_DATA_WRITE = 4142,
  VBX_DATA_MOVE = 4143,
};
enum : int16_t {
  VBX_DATA_C_STRING = 1,
  VBX_DATA_SHORT = 2,
  VBX_DATA_LONG = 3,
  VBX_DATA_LOGICAL = 4,
  VBX_DATA_FLOAT = 7,
  VBX_DATA_PICTURE = 12,
  VBX_DATA_BASIC_STRING = 13,
};

// The host's services to a library.
struct VBXHOSTSERVICES {
  // Reports an event of the control; `args` holds argCount addresses, the
  // first argument's first.
  void (*reportEvent)(HCTL control, int event, int argCount, void *const *args);
  // A property's raw value (for text, a host string); 0 on success.
  int (*getProp)(HCTL control, int property, VBXVALUE *value);
  // Writes a property as the program would (the model's procedure hears of
  // it); 0 on success.
  int (*setProp)(HCTL control, int property, VBXVALUE value);
  // A request to the program's data callback (the current table's fields
  // and record pointer): its answer, -1 while the program installed none.
  intptr_t (*dataRequest)(HCTL control, int code, void *block);
};

// The export: the library's models; `host` stays valid while it is loaded.
typedef const VBXMODEL *const *(*VBXLIBRARYMODELS)(const VBXHOSTSERVICES *host, int *count);
#define VBX_LIBRARY_EXPORT "VbxLibraryModels"
