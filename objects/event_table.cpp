// The event table's rows and the name ids interned from them at start-up.
#include "objects/event_table.h"

#include "foundation/name_table.h"

#include <cstring>

namespace {
// Signatures: the result's type, then the arguments'.
constexpr int32_t kInt16OfInt16Int16Int16Types[] = {kEventArgInt16, kEventArgInt16, kEventArgInt16, kEventArgInt16};
// A lone entry is the result's type, so an event with this list takes no arguments: `FireEvent`
// allocates 1 - 1 = 0 cells and reads nothing from its variable arguments.
constexpr int32_t kInt16OfNothingTypes[] = {kEventArgInt16};
// The order is a contract with the firing code, which must pass an int and then two long doubles.
// `FireEvent` walks the list with va_arg, so passing a plain double where kEventArgNumber stands
// would be undefined behaviour.
constexpr int32_t kInt16OfInt16NumberNumberTypes[] = {kEventArgInt16, kEventArgInt16, kEventArgNumber, kEventArgNumber};
// Here the two numbers come first and the integer last, the reverse of the list above. The two are
// not interchangeable, although both describe three arguments.
constexpr int32_t kInt16OfNumberNumberInt16Types[] = {kEventArgInt16, kEventArgNumber, kEventArgNumber, kEventArgInt16};
// The argument travels as int and is narrowed to 16 bits before it becomes a script integer, so
// 70000 would reach the handler as 4464.
constexpr int32_t kInt16OfInt16Types[] = {kEventArgInt16, kEventArgInt16};
// The last two arguments arrive as int, are narrowed to 16 bits and then compared with zero, so 2
// gives true while 65536 gives false.
constexpr int32_t kInt16OfInt16Int16LogicalLogicalTypes[] = {kEventArgInt16, kEventArgInt16, kEventArgInt16, kEventArgLogical, kEventArgLogical};
constexpr int32_t kInt16OfInt16Int16Types[] = {kEventArgInt16, kEventArgInt16, kEventArgInt16};
// A null text pointer is accepted for either argument and reaches the handler as an empty string.
constexpr int32_t kLogicalOfTextTextTypes[] = {kEventArgLogical, kEventArgText, kEventArgText};
// `FireEvent` reads types from index 1 on, so the result's entry has to hold index 0 even though
// the dispatcher does not convert the handler's answer to it.
constexpr int32_t kObjectOfTextTypes[] = {kEventArgObject, kEventArgText};
constexpr int32_t kInt16OfLogicalTypes[] = {kEventArgInt16, kEventArgLogical};
constexpr int32_t kTextOfTextTypes[] = {kEventArgText, kEventArgText};
constexpr int32_t kLogicalOfTextTypes[] = {kEventArgLogical, kEventArgText};
constexpr int32_t kLogicalOfNothingTypes[] = {kEventArgLogical};
// The argument is a pointer to a value cell, which the dispatcher dereferences without a test, so
// the firing code must pass a real cell and not null.
constexpr int32_t kInt16OfValueTypes[] = {kEventArgInt16, kEventArgValue};
constexpr int32_t kValueOfNothingTypes[] = {kEventArgValue};
// The count must equal the length of its type list, result included: 4 here means three argument
// cells, filled from entries 1 to 3. A larger count would read past the list and fetch an argument
// nobody passed; a smaller one would drop trailing arguments.
constexpr EventSignature kInt16OfInt16Int16Int16 = {4, kInt16OfInt16Int16Int16Types};
constexpr EventSignature kInt16OfNothing = {1, kInt16OfNothingTypes};
constexpr EventSignature kInt16OfInt16NumberNumber = {4, kInt16OfInt16NumberNumberTypes};
constexpr EventSignature kInt16OfNumberNumberInt16 = {4, kInt16OfNumberNumberInt16Types};
constexpr EventSignature kInt16OfInt16 = {2, kInt16OfInt16Types};
// Five entries give four argument cells: two integers, then two logicals.
constexpr EventSignature kInt16OfInt16Int16LogicalLogical = {5, kInt16OfInt16Int16LogicalLogicalTypes};
constexpr EventSignature kInt16OfInt16Int16 = {3, kInt16OfInt16Int16Types};
constexpr EventSignature kLogicalOfTextText = {3, kLogicalOfTextTextTypes};
constexpr EventSignature kObjectOfText = {2, kObjectOfTextTypes};
constexpr EventSignature kInt16OfLogical = {2, kInt16OfLogicalTypes};
constexpr EventSignature kTextOfText = {2, kTextOfTextTypes};
constexpr EventSignature kLogicalOfText = {2, kLogicalOfTextTypes};
// Takes no arguments like `kInt16OfNothing` but declares a logical answer. Rows 25 and 55 differ
// in this way, though their names differ only in the case of the first letter.
constexpr EventSignature kLogicalOfNothing = {1, kLogicalOfNothingTypes};
constexpr EventSignature kInt16OfValue = {2, kInt16OfValueTypes};
constexpr EventSignature kValueOfNothing = {1, kValueOfNothingTypes};

// A row's position is its event number, so inserting or reordering rows would renumber the events
// after it; the trailing numbers are there to check against. A missing row would be zero-filled,
// and its null name would break the strlen in `InitEventTable`. Rows may repeat a name, as 54 and
// 63 do with "canOpen": they stay separate events with their own signature and mode but share one
// handler member. The array is not const because the name lengths are written at start-up.
EventRecord events[kEventCount] = {
    {-1, "OnFormSize", &kInt16OfInt16Int16Int16, 31387, kEventQueueReplacing},  // 0
    {-1, "OnEnumChange", &kInt16OfInt16Int16Int16, 0, kEventQueueReplacing},  // 1
    {-1, "onFocus", &kInt16OfNothing, 0, kEventQueue},  // 2
    {-1, "onBlur", &kInt16OfNothing, 0, kEventQueue},  // 3
    {-1, "OnLeftDblClick", &kInt16OfInt16NumberNumber, 31386, kEventQueue},  // 4
    {-1, "OnLeftMouseDown", &kInt16OfInt16NumberNumber, 31386, kEventQueue},  // 5
    {-1, "OnLeftMouseUp", &kInt16OfInt16NumberNumber, 31386, kEventQueue},  // 6
    {-1, "OnMouseDown", &kInt16OfInt16Int16Int16, 31386, kEventQueue},  // 7
    {-1, "OnMouseUp", &kInt16OfInt16Int16Int16, 31386, kEventQueue},  // 8
    {-1, "OnMiddleDblClick", &kInt16OfInt16NumberNumber, 31386, kEventQueue},  // 9
    {-1, "OnMiddleMouseDown", &kInt16OfInt16NumberNumber, 31386, kEventQueue},  // 10
    {-1, "OnMiddleMouseUp", &kInt16OfInt16NumberNumber, 31386, kEventQueue},  // 11
    {-1, "OnRightDblClick", &kInt16OfInt16NumberNumber, 31386, kEventQueue},  // 12
    {-1, "OnRightMouseDown", &kInt16OfInt16NumberNumber, 31386, kEventQueue},  // 13
    {-1, "OnRightMouseUp", &kInt16OfInt16NumberNumber, 31386, kEventQueue},  // 14
    {-1, "OnMouseMove", &kInt16OfInt16NumberNumber, 31386, kEventQueueReplacing},  // 15
    {-1, "OnSize", &kInt16OfInt16NumberNumber, 31382, kEventQueue},  // 16
    {-1, "OnMove", &kInt16OfNumberNumberInt16, 31383, kEventQueue},  // 17
    {-1, "OnKeyUp", &kInt16OfInt16Int16Int16, 31388, kEventQueue},  // 18
    {-1, "OnKeyDown", &kInt16OfInt16Int16Int16, 31388, kEventQueue},  // 19
    {-1, "OnChar", &kInt16OfInt16Int16Int16, 31388, kEventQueue},  // 20
    {-1, "OnPaint", &kInt16OfNothing, 0, kEventCallAtOnce},  // 21
    {-1, "onServerUnload", &kInt16OfNothing, 0, kEventQueue},  // 22
    {-1, "Valid", &kInt16OfNothing, 0, kEventCallAtOnce},  // 23
    {-1, "When", &kInt16OfNothing, 0, kEventCallAtOnce},  // 24
    {-1, "CanClose", &kInt16OfNothing, 0, kEventCallAtOnce},  // 25
    {-1, "CanNavigate", &kInt16OfInt16, 31389, kEventCallAtOnce},  // 26
    {-1, "Key", &kInt16OfInt16Int16LogicalLogical, 31384, kEventCallAtOnce},  // 27
    {-1, "OnHelp", &kInt16OfNothing, 0, kEventQueueReplacing},  // 28
    {-1, "onClick", &kInt16OfNothing, 0, kEventQueue},  // 29
    {-1, "onServerClick", &kInt16OfNothing, 0, kEventQueue},  // 30
    {-1, "onImageServerClick", &kInt16OfInt16Int16, 31383, kEventQueue},  // 31
    {-1, "onImageClick", &kInt16OfNothing, 0, kEventQueue},  // 32
    {-1, "onServerSubmit", &kInt16OfNothing, 0, kEventQueue},  // 33
    {-1, "onChange", &kInt16OfNothing, 0, kEventCallAtOnce},  // 34
    {-1, "onSelect", &kInt16OfNothing, 0, kEventCallAtOnce},  // 35
    {-1, "OnSelChange", &kInt16OfNothing, 0, kEventQueue},  // 36
    {-1, "OnSelection", &kInt16OfInt16, 31385, kEventQueueReplacing},  // 37
    {-1, "OnNewValue", &kLogicalOfTextText, 0, kEventQueue},  // 38
    {-1, "onInitiate", &kObjectOfText, 0, kEventCallAtOnce},  // 39
    {-1, "OnInitMenu", &kInt16OfNothing, 0, kEventCallAtOnce},  // 40
    {-1, "onServerLoad", &kInt16OfNothing, 0, kEventQueue},  // 41
    {-1, "onDesignLoad", &kInt16OfLogical, 31390, kEventCallAtOnce},  // 42
    {-1, "onTimer", &kInt16OfNothing, 0, kEventQueue},  // 43
    {-1, "OnPeek", &kTextOfText, 0, kEventCallAtOnce},  // 44
    {-1, "OnPoke", &kLogicalOfTextText, 0, kEventQueue},  // 45
    {-1, "OnExecute", &kLogicalOfText, 0, kEventQueue},  // 46
    {-1, "OnAdvise", &kLogicalOfText, 0, kEventQueue},  // 47
    {-1, "OnUnadvise", &kLogicalOfText, 0, kEventQueue},  // 48
    {-1, "OnAppended", &kInt16OfNothing, 0, kEventQueue},  // 49
    {-1, "OnNavigate", &kInt16OfInt16, 31389, kEventQueue},  // 50
    {-1, "OnAppend", &kInt16OfNothing, 0, kEventCallAtOnce},  // 51
    {-1, "CanEditLabel", &kInt16OfNothing, 0, kEventQueue},  // 52
    {-1, "OnEditLabel", &kTextOfText, 0, kEventQueue},  // 53
    {-1, "canOpen", &kLogicalOfNothing, 0, kEventCallAtOnce},  // 54
    {-1, "canClose", &kLogicalOfNothing, 0, kEventCallAtOnce},  // 55
    {-1, "onClose", &kInt16OfNothing, 0, kEventCallAtOnce},  // 56
    {-1, "onOpen", &kInt16OfNothing, 0, kEventCallAtOnce},  // 57
    {-1, "canAbandon", &kLogicalOfNothing, 0, kEventCallAtOnce},  // 58
    {-1, "canDelete", &kLogicalOfNothing, 0, kEventCallAtOnce},  // 59
    {-1, "canAppend", &kLogicalOfNothing, 0, kEventCallAtOnce},  // 60
    {-1, "canEdit", &kLogicalOfNothing, 0, kEventCallAtOnce},  // 61
    {-1, "canNavigate", &kLogicalOfNothing, 0, kEventCallAtOnce},  // 62
    {-1, "canOpen", &kLogicalOfNothing, 0, kEventCallAtOnce},  // 63
    {-1, "canClose", &kLogicalOfNothing, 0, kEventCallAtOnce},  // 64
    {-1, "canSave", &kLogicalOfNothing, 0, kEventCallAtOnce},  // 65
    {-1, "canGetRow", &kLogicalOfNothing, 0, kEventCallAtOnce},  // 66
    {-1, "onAbandon", &kInt16OfNothing, 0, kEventCallAtOnce},  // 67
    {-1, "onDelete", &kInt16OfNothing, 0, kEventCallAtOnce},  // 68
    {-1, "onAppend", &kInt16OfNothing, 0, kEventCallAtOnce},  // 69
    {-1, "onEdit", &kInt16OfNothing, 0, kEventCallAtOnce},  // 70
    {-1, "onNavigate", &kInt16OfNothing, 0, kEventCallAtOnce},  // 71
    {-1, "onClose", &kInt16OfNothing, 0, kEventCallAtOnce},  // 72
    {-1, "onOpen", &kInt16OfNothing, 0, kEventCallAtOnce},  // 73
    {-1, "onSave", &kInt16OfNothing, 0, kEventCallAtOnce},  // 74
    {-1, "canChange", &kInt16OfValue, 31391, kEventCallAtOnce},  // 75
    {-1, "onChange", &kInt16OfNothing, 0, kEventCallAtOnce},  // 76
    {-1, "beforeGetValue", &kValueOfNothing, 0, kEventCallAtOnce},  // 77
    {-1, "onGotValue", &kInt16OfNothing, 0, kEventCallAtOnce},  // 78
    {-1, "onPage", &kInt16OfNothing, 0, kEventCallAtOnce},  // 79
    {-1, "preRender", &kInt16OfNothing, 0, kEventCallAtOnce},  // 80
    {-1, "onRender", &kInt16OfNothing, 0, kEventCallAtOnce},  // 81
    {-1, "canRender", &kLogicalOfNothing, 0, kEventCallAtOnce},  // 82
    {-1, "onFocus", &kInt16OfNothing, 0, kEventQueue},  // 83
    {-1, "onBlur", &kInt16OfNothing, 0, kEventQueue},  // 84
    {-1, "onLoad", &kInt16OfNothing, 0, kEventQueue},  // 85
};

// Runs parallel to `events`, indexed by the same event number. The entries are zero until
// `InitEventTable` has run, and rows with equal names hold equal ids.
int16_t eventNameIds[kEventCount];
}  // namespace

// Must run before the first event is fired, because the dispatcher finds a handler's member by the
// ids set here. Both results are computed afresh from the name literals, so running it again
// overwrites ids that belonged to an earlier name table.
void InitEventTable() {
  for (int n = 0; n < kEventCount; ++n) {
    // The length leaves out the terminating zero, so "OnFormSize" gets 10. It replaces the -1
    // before the next statement passes it on.
    events[n].nameLength = static_cast<int32_t>(std::strlen(events[n].name));
    // Interning tells upper from lower case: "OnAppend" (51) and "onAppend" (69) get different
    // ids, while "onChange" at 34 and 76 gets one.
    eventNameIds[n] = InternName(events[n].name, events[n].nameLength);
  }
}

// The number is used as an index without a check, so it must lie in 0 to 85. The reference points
// into the static table and stays valid for the life of the program; signature, flags and help
// text can be read even before `InitEventTable`, the name length cannot.
const EventRecord &EventRecordOf(int event) { return events[event]; }

// Takes the same range, 0 to 85. An id does not lead back to one event: 2 and 83 are both
// "onFocus", so a handler assigned to that member answers for either number.
int16_t EventNameId(int event) { return eventNameIds[event]; }
