// One firing function per event, named Fire and the event's name with an
// upper-case first letter (a name that two events share takes the event's
// number at the end for the later one). Each passes its native arguments to
// the dispatcher unchanged.
#pragma once

#include "objects/events.h"

#include <cstdint>

// A forward declaration is enough because the header only passes a pointer to it; a caller that
// builds or reads the value needs the full definition.
struct CVar;

// Integer arguments are narrowed to 16 bits at the call, before the body runs. A value of 40000
// would arrive as -25536, so callers have to keep within -32768 to 32767. The trailing number is
// only a note to the reader; the literal in the definition decides which event fires.
TaskResult FireOnFormSize(ISupports *target, int16_t n1, int16_t n2, int16_t n3);  // 0
TaskResult FireOnEnumChange(ISupports *target, int16_t n1, int16_t n2, int16_t n3);  // 1
// A separate event from FireOnFocus83, though both take only a target; the same goes for
// FireOnBlur and FireOnBlur84.
TaskResult FireOnFocus(ISupports *target);  // 2
TaskResult FireOnBlur(ISupports *target);  // 3
TaskResult FireOnLeftDblClick(ISupports *target, int16_t n1, long double x2, long double x3);  // 4
TaskResult FireOnLeftMouseDown(ISupports *target, int16_t n1, long double x2, long double x3);  // 5
TaskResult FireOnLeftMouseUp(ISupports *target, int16_t n1, long double x2, long double x3);  // 6
TaskResult FireOnMouseDown(ISupports *target, int16_t n1, int16_t n2, int16_t n3);  // 7
TaskResult FireOnMouseUp(ISupports *target, int16_t n1, int16_t n2, int16_t n3);  // 8
TaskResult FireOnMiddleDblClick(ISupports *target, int16_t n1, long double x2, long double x3);  // 9
TaskResult FireOnMiddleMouseDown(ISupports *target, int16_t n1, long double x2, long double x3);  // 10
TaskResult FireOnMiddleMouseUp(ISupports *target, int16_t n1, long double x2, long double x3);  // 11
TaskResult FireOnRightDblClick(ISupports *target, int16_t n1, long double x2, long double x3);  // 12
TaskResult FireOnRightMouseDown(ISupports *target, int16_t n1, long double x2, long double x3);  // 13
TaskResult FireOnRightMouseUp(ISupports *target, int16_t n1, long double x2, long double x3);  // 14
TaskResult FireOnMouseMove(ISupports *target, int16_t n1, long double x2, long double x3);  // 15
TaskResult FireOnSize(ISupports *target, int16_t n1, long double x2, long double x3);  // 16
TaskResult FireOnMove(ISupports *target, long double x1, long double x2, int16_t n3);  // 17
TaskResult FireOnKeyUp(ISupports *target, int16_t n1, int16_t n2, int16_t n3);  // 18
TaskResult FireOnKeyDown(ISupports *target, int16_t n1, int16_t n2, int16_t n3);  // 19
TaskResult FireOnChar(ISupports *target, int16_t n1, int16_t n2, int16_t n3);  // 20
TaskResult FireOnPaint(ISupports *target);  // 21
TaskResult FireOnServerUnload(ISupports *target);  // 22
TaskResult FireValid(ISupports *target);  // 23
TaskResult FireWhen(ISupports *target);  // 24
// Three events share this name: 25 here, 55 and 64 further down. All take only a target, so
// choosing the right one is up to the caller and the compiler cannot help.
TaskResult FireCanClose(ISupports *target);  // 25
TaskResult FireCanNavigate(ISupports *target, int16_t n1);  // 26
// The longest argument list of the set: two integers, then two flags. All four have the same type,
// so their order has to be checked by eye.
TaskResult FireKey(ISupports *target, int16_t n1, int16_t n2, int16_t flag3, int16_t flag4);  // 27
TaskResult FireOnHelp(ISupports *target);  // 28
TaskResult FireOnClick(ISupports *target);  // 29
TaskResult FireOnServerClick(ISupports *target);  // 30
TaskResult FireOnImageServerClick(ISupports *target, int16_t n1, int16_t n2);  // 31
TaskResult FireOnImageClick(ISupports *target);  // 32
TaskResult FireOnServerSubmit(ISupports *target);  // 33
TaskResult FireOnChange(ISupports *target);  // 34
TaskResult FireOnSelect(ISupports *target);  // 35
TaskResult FireOnSelChange(ISupports *target);  // 36
TaskResult FireOnSelection(ISupports *target, int16_t n1);  // 37
// The texts are borrowed for the length of the call; the function neither copies nor frees them.
TaskResult FireOnNewValue(ISupports *target, const char *text1, const char *text2);  // 38
TaskResult FireOnInitiate(ISupports *target, const char *text1);  // 39
TaskResult FireOnInitMenu(ISupports *target);  // 40
TaskResult FireOnServerLoad(ISupports *target);  // 41
// A bool passed as the flag arrives as 1 or 0, by the usual integer conversion.
TaskResult FireOnDesignLoad(ISupports *target, int16_t flag1);  // 42
TaskResult FireOnTimer(ISupports *target);  // 43
TaskResult FireOnPeek(ISupports *target, const char *text1);  // 44
TaskResult FireOnPoke(ISupports *target, const char *text1, const char *text2);  // 45
TaskResult FireOnExecute(ISupports *target, const char *text1);  // 46
TaskResult FireOnAdvise(ISupports *target, const char *text1);  // 47
TaskResult FireOnUnadvise(ISupports *target, const char *text1);  // 48
TaskResult FireOnAppended(ISupports *target);  // 49
// Takes an integer, unlike FireOnNavigate71, which has the target alone.
TaskResult FireOnNavigate(ISupports *target, int16_t n1);  // 50
TaskResult FireOnAppend(ISupports *target);  // 51
TaskResult FireCanEditLabel(ISupports *target);  // 52
TaskResult FireOnEditLabel(ISupports *target, const char *text1);  // 53
TaskResult FireCanOpen(ISupports *target);  // 54
TaskResult FireCanClose55(ISupports *target);  // 55
TaskResult FireOnClose(ISupports *target);  // 56
TaskResult FireOnOpen(ISupports *target);  // 57
// From here to 74 the functions take only a target, and the Can functions come before the On
// functions. A Can function does not act on the answer: it returns the TaskResult, and the caller
// has to look at it before going ahead.
TaskResult FireCanAbandon(ISupports *target);  // 58
TaskResult FireCanDelete(ISupports *target);  // 59
TaskResult FireCanAppend(ISupports *target);  // 60
TaskResult FireCanEdit(ISupports *target);  // 61
TaskResult FireCanNavigate62(ISupports *target);  // 62
TaskResult FireCanOpen63(ISupports *target);  // 63
TaskResult FireCanClose64(ISupports *target);  // 64
TaskResult FireCanSave(ISupports *target);  // 65
TaskResult FireCanGetRow(ISupports *target);  // 66
TaskResult FireOnAbandon(ISupports *target);  // 67
TaskResult FireOnDelete(ISupports *target);  // 68
TaskResult FireOnAppend69(ISupports *target);  // 69
TaskResult FireOnEdit(ISupports *target);  // 70
TaskResult FireOnNavigate71(ISupports *target);  // 71
TaskResult FireOnClose72(ISupports *target);  // 72
TaskResult FireOnOpen73(ISupports *target);  // 73
TaskResult FireOnSave(ISupports *target);  // 74
// The one function here that takes a CVar. The caller keeps ownership, and the value has to live
// until the call returns.
TaskResult FireCanChange(ISupports *target, CVar *value1);  // 75
TaskResult FireOnChange76(ISupports *target);  // 76
TaskResult FireBeforeGetValue(ISupports *target);  // 77
TaskResult FireOnGotValue(ISupports *target);  // 78
TaskResult FireOnPage(ISupports *target);  // 79
TaskResult FirePreRender(ISupports *target);  // 80
TaskResult FireOnRender(ISupports *target);  // 81
TaskResult FireCanRender(ISupports *target);  // 82
TaskResult FireOnFocus83(ISupports *target);  // 83
TaskResult FireOnBlur84(ISupports *target);  // 84
// The highest number in use; a further event would take 86, with its declaration here and its
// definition kept in the same order.
TaskResult FireOnLoad(ISupports *target);  // 85
