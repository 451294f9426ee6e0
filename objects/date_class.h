// The script class "Date": one moment held as a local date and time of day,
// with the members of a JavaScript-style date. Components are read and
// written in local time; getTime, setTime, parse and UTC speak milliseconds
// since 1 January 1970 00:00 UTC, converted with the system's time-zone
// rules (standard and daylight bias and the two yearly changes). Texts come
// as "Wed Dec 25 10:30:00 EST 1996" (toString), the GMT form and the form of
// the DATE setting. "Date::Date" makes a new Date from the current time,
// from milliseconds, from a text or from components.
#pragma once

struct ClassDescriptor;

const ClassDescriptor &DateClass();
