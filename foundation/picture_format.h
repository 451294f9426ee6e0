// Values shown through a picture: the formatters of character texts,
// numbers, logicals, dates and times, and memos, each laying a value of its
// class over a template and then passing the text through the function
// codes. The display formatter of the form controls picks the formatter by
// the value's class; the template edit formats its buffer through them.
#pragma once

#include <string>

struct CVar;

// The mode bits: 1 display (where "C", "X", "(" and the "S" width apply),
// 2 an edit buffer; 4 keeps "B" from left-justifying a number.
constexpr int kPictureDisplay = 1;
constexpr int kPictureEditBuffer = 2;
constexpr int kPictureKeepJustification = 4;

// What the code pass knows of the value besides its text.
enum class PictureValueClass { kCharacter, kNumber, kDate, kOther };
struct PictureValueFacts {
  PictureValueClass kind = PictureValueClass::kOther;
  bool negative = false;  // a number's sign before any display mode changed it
  bool zero = false;
  size_t valueLength = 0;  // a character value's own length
};

// Each takes a template and function codes (either may be null) and the
// mode, and answers the text.
std::string FormatCharacterPicture(const char *pictureTemplate, const char *codes, int mode, const CVar &value);
std::string FormatNumberPicture(const char *pictureTemplate, const char *codes, int mode, const CVar &value);
std::string FormatLogicalPicture(const char *pictureTemplate, const char *codes, int mode, const CVar &value);
std::string FormatDatePicture(const char *pictureTemplate, const char *codes, int mode, const CVar &value);
// A memo, binary or OLE field shows its placeholder; no picture applies.
std::string FormatMemoText(const CVar &value);

// The code pass shared by character texts, numbers and dates: the codes in
// their order ("!" upper case, "$" the currency symbol, "B" left-justify,
// "J" right-justify, "T" trim; "E" leaves the text alone), then in display
// mode the credit, debit and parenthesis marks of numbers and the "S" width
// of character texts.
void ApplyFunctionCodes(std::string &text, const char *pictureTemplate, const char *codes, int mode,
                        const PictureValueFacts &facts);
