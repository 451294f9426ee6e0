// The firing functions.
#include "objects/event_firing.h"

// The leading literal is the event's number, and it is all that separates this body from
// FireOnEnumChange, which passes 1 with the same argument types. A wrong number still compiles and
// fires a different event, so it must stay equal to the number beside the declaration in the
// header.
TaskResult FireOnFormSize(ISupports *target, int16_t n1, int16_t n2, int16_t n3) {
  return FireEvent(0, target, n1, n2, n3);
}

TaskResult FireOnEnumChange(ISupports *target, int16_t n1, int16_t n2, int16_t n3) {
  return FireEvent(1, target, n1, n2, n3);
}

// The target is not examined here; it goes to FireEvent as it came, and the TaskResult is handed
// back unread. The other functions work the same way.
TaskResult FireOnFocus(ISupports *target) {
  return FireEvent(2, target);
}

TaskResult FireOnBlur(ISupports *target) {
  return FireEvent(3, target);
}

// The integer comes first and the two long doubles keep their fractions: 12.75 given as x2 is
// still 12.75 when FireEvent gets it.
TaskResult FireOnLeftDblClick(ISupports *target, int16_t n1, long double x2, long double x3) {
  return FireEvent(4, target, n1, x2, x3);
}

TaskResult FireOnLeftMouseDown(ISupports *target, int16_t n1, long double x2, long double x3) {
  return FireEvent(5, target, n1, x2, x3);
}

TaskResult FireOnLeftMouseUp(ISupports *target, int16_t n1, long double x2, long double x3) {
  return FireEvent(6, target, n1, x2, x3);
}

// Unlike the left, middle and right button events, this one takes three 16-bit integers, so a
// position of 12.75 would already be cut to 12 on entry.
TaskResult FireOnMouseDown(ISupports *target, int16_t n1, int16_t n2, int16_t n3) {
  return FireEvent(7, target, n1, n2, n3);
}

TaskResult FireOnMouseUp(ISupports *target, int16_t n1, int16_t n2, int16_t n3) {
  return FireEvent(8, target, n1, n2, n3);
}

TaskResult FireOnMiddleDblClick(ISupports *target, int16_t n1, long double x2, long double x3) {
  return FireEvent(9, target, n1, x2, x3);
}

TaskResult FireOnMiddleMouseDown(ISupports *target, int16_t n1, long double x2, long double x3) {
  return FireEvent(10, target, n1, x2, x3);
}

TaskResult FireOnMiddleMouseUp(ISupports *target, int16_t n1, long double x2, long double x3) {
  return FireEvent(11, target, n1, x2, x3);
}

TaskResult FireOnRightDblClick(ISupports *target, int16_t n1, long double x2, long double x3) {
  return FireEvent(12, target, n1, x2, x3);
}

TaskResult FireOnRightMouseDown(ISupports *target, int16_t n1, long double x2, long double x3) {
  return FireEvent(13, target, n1, x2, x3);
}

TaskResult FireOnRightMouseUp(ISupports *target, int16_t n1, long double x2, long double x3) {
  return FireEvent(14, target, n1, x2, x3);
}

TaskResult FireOnMouseMove(ISupports *target, int16_t n1, long double x2, long double x3) {
  return FireEvent(15, target, n1, x2, x3);
}

TaskResult FireOnSize(ISupports *target, int16_t n1, long double x2, long double x3) {
  return FireEvent(16, target, n1, x2, x3);
}

// The integer comes last here but first in FireOnSize. Arithmetic types convert silently, so
// arguments in the wrong order compile: 1, 10.5, 20.5 would arrive as x1 = 1, x2 = 10.5 and n3 =
// 20.
TaskResult FireOnMove(ISupports *target, long double x1, long double x2, int16_t n3) {
  return FireEvent(17, target, x1, x2, n3);
}

TaskResult FireOnKeyUp(ISupports *target, int16_t n1, int16_t n2, int16_t n3) {
  return FireEvent(18, target, n1, n2, n3);
}

TaskResult FireOnKeyDown(ISupports *target, int16_t n1, int16_t n2, int16_t n3) {
  return FireEvent(19, target, n1, n2, n3);
}

TaskResult FireOnChar(ISupports *target, int16_t n1, int16_t n2, int16_t n3) {
  return FireEvent(20, target, n1, n2, n3);
}

TaskResult FireOnPaint(ISupports *target) {
  return FireEvent(21, target);
}

TaskResult FireOnServerUnload(ISupports *target) {
  return FireEvent(22, target);
}

TaskResult FireValid(ISupports *target) {
  return FireEvent(23, target);
}

TaskResult FireWhen(ISupports *target) {
  return FireEvent(24, target);
}

TaskResult FireCanClose(ISupports *target) {
  return FireEvent(25, target);
}

TaskResult FireCanNavigate(ISupports *target, int16_t n1) {
  return FireEvent(26, target, n1);
}

// The two flags are plain 16-bit integers and are not reduced to 0 or 1 here; a caller's 2 goes on
// as 2.
TaskResult FireKey(ISupports *target, int16_t n1, int16_t n2, int16_t flag3, int16_t flag4) {
  return FireEvent(27, target, n1, n2, flag3, flag4);
}

TaskResult FireOnHelp(ISupports *target) {
  return FireEvent(28, target);
}

TaskResult FireOnClick(ISupports *target) {
  return FireEvent(29, target);
}

TaskResult FireOnServerClick(ISupports *target) {
  return FireEvent(30, target);
}

// Two integers go with this event, while FireOnImageClick below sends nothing but its target.
TaskResult FireOnImageServerClick(ISupports *target, int16_t n1, int16_t n2) {
  return FireEvent(31, target, n1, n2);
}

TaskResult FireOnImageClick(ISupports *target) {
  return FireEvent(32, target);
}

TaskResult FireOnServerSubmit(ISupports *target) {
  return FireEvent(33, target);
}

TaskResult FireOnChange(ISupports *target) {
  return FireEvent(34, target);
}

TaskResult FireOnSelect(ISupports *target) {
  return FireEvent(35, target);
}

TaskResult FireOnSelChange(ISupports *target) {
  return FireEvent(36, target);
}

TaskResult FireOnSelection(ISupports *target, int16_t n1) {
  return FireEvent(37, target, n1);
}

// Only the pointers are passed on, with no copy made here, so both texts must stay valid until the
// call returns. Both have the same type, so the compiler will not notice if they are swapped.
TaskResult FireOnNewValue(ISupports *target, const char *text1, const char *text2) {
  return FireEvent(38, target, text1, text2);
}

TaskResult FireOnInitiate(ISupports *target, const char *text1) {
  return FireEvent(39, target, text1);
}

TaskResult FireOnInitMenu(ISupports *target) {
  return FireEvent(40, target);
}

TaskResult FireOnServerLoad(ISupports *target) {
  return FireEvent(41, target);
}

TaskResult FireOnDesignLoad(ISupports *target, int16_t flag1) {
  return FireEvent(42, target, flag1);
}

TaskResult FireOnTimer(ISupports *target) {
  return FireEvent(43, target);
}

TaskResult FireOnPeek(ISupports *target, const char *text1) {
  return FireEvent(44, target, text1);
}

TaskResult FireOnPoke(ISupports *target, const char *text1, const char *text2) {
  return FireEvent(45, target, text1, text2);
}

TaskResult FireOnExecute(ISupports *target, const char *text1) {
  return FireEvent(46, target, text1);
}

TaskResult FireOnAdvise(ISupports *target, const char *text1) {
  return FireEvent(47, target, text1);
}

TaskResult FireOnUnadvise(ISupports *target, const char *text1) {
  return FireEvent(48, target, text1);
}

TaskResult FireOnAppended(ISupports *target) {
  return FireEvent(49, target);
}

TaskResult FireOnNavigate(ISupports *target, int16_t n1) {
  return FireEvent(50, target, n1);
}

// Number 51, distinct from FireOnAppended (49) and FireOnAppend69 (69). All three take just a
// target, so a mix-up between them compiles.
TaskResult FireOnAppend(ISupports *target) {
  return FireEvent(51, target);
}

TaskResult FireCanEditLabel(ISupports *target) {
  return FireEvent(52, target);
}

TaskResult FireOnEditLabel(ISupports *target, const char *text1) {
  return FireEvent(53, target, text1);
}

TaskResult FireCanOpen(ISupports *target) {
  return FireEvent(54, target);
}

// The suffix is needed: FireCanClose already exists with this same parameter list, and a second
// definition under that name would be rejected.
TaskResult FireCanClose55(ISupports *target) {
  return FireEvent(55, target);
}

TaskResult FireOnClose(ISupports *target) {
  return FireEvent(56, target);
}

TaskResult FireOnOpen(ISupports *target) {
  return FireEvent(57, target);
}

TaskResult FireCanAbandon(ISupports *target) {
  return FireEvent(58, target);
}

TaskResult FireCanDelete(ISupports *target) {
  return FireEvent(59, target);
}

TaskResult FireCanAppend(ISupports *target) {
  return FireEvent(60, target);
}

TaskResult FireCanEdit(ISupports *target) {
  return FireEvent(61, target);
}

// FireCanNavigate takes an integer as well, so the two could have been overloads. With separate
// names, leaving out that integer is a compile error instead of a silent firing of event 62.
TaskResult FireCanNavigate62(ISupports *target) {
  return FireEvent(62, target);
}

TaskResult FireCanOpen63(ISupports *target) {
  return FireEvent(63, target);
}

TaskResult FireCanClose64(ISupports *target) {
  return FireEvent(64, target);
}

TaskResult FireCanSave(ISupports *target) {
  return FireEvent(65, target);
}

TaskResult FireCanGetRow(ISupports *target) {
  return FireEvent(66, target);
}

TaskResult FireOnAbandon(ISupports *target) {
  return FireEvent(67, target);
}

TaskResult FireOnDelete(ISupports *target) {
  return FireEvent(68, target);
}

TaskResult FireOnAppend69(ISupports *target) {
  return FireEvent(69, target);
}

TaskResult FireOnEdit(ISupports *target) {
  return FireEvent(70, target);
}

TaskResult FireOnNavigate71(ISupports *target) {
  return FireEvent(71, target);
}

TaskResult FireOnClose72(ISupports *target) {
  return FireEvent(72, target);
}

TaskResult FireOnOpen73(ISupports *target) {
  return FireEvent(73, target);
}

TaskResult FireOnSave(ISupports *target) {
  return FireEvent(74, target);
}

// The caller's own CVar is passed by a non-const pointer and not copied here, so a change made to
// it during the firing is visible to the caller afterwards.
TaskResult FireCanChange(ISupports *target, CVar *value1) {
  return FireEvent(75, target, value1);
}

TaskResult FireOnChange76(ISupports *target) {
  return FireEvent(76, target);
}

TaskResult FireBeforeGetValue(ISupports *target) {
  return FireEvent(77, target);
}

TaskResult FireOnGotValue(ISupports *target) {
  return FireEvent(78, target);
}

TaskResult FireOnPage(ISupports *target) {
  return FireEvent(79, target);
}

TaskResult FirePreRender(ISupports *target) {
  return FireEvent(80, target);
}

TaskResult FireOnRender(ISupports *target) {
  return FireEvent(81, target);
}

TaskResult FireCanRender(ISupports *target) {
  return FireEvent(82, target);
}

TaskResult FireOnFocus83(ISupports *target) {
  return FireEvent(83, target);
}

TaskResult FireOnBlur84(ISupports *target) {
  return FireEvent(84, target);
}

// The numbers run from 0 to 85 without a gap. Shifting them would mean changing the literals and
// also the names that carry a number, such as FireOnBlur84.
TaskResult FireOnLoad(ISupports *target) {
  return FireEvent(85, target);
}
