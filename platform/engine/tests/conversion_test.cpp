// Type translation between drivers and the value converters of field pairs,
// through the library as the system calls them.
#include <cstring>
#include <string>

#include "platform/engine/tests/koral_fixture.h"

namespace {

// Starts from a zeroed descriptor, so whatever a row leaves out reaches the library as 0. Width
// goes into units1 and decimal places into units2. The fixed name "F" is what the driver-to-driver
// test later expects to find unchanged in the result.
EngineFieldDescriptor Field(uint16_t type, int16_t width = 0, int16_t places = 0, uint16_t subtype = 0) {
  EngineFieldDescriptor d{};
  std::strcpy(d.name, "F");
  d.type = type;
  d.subtype = subtype;
  d.units1 = width;
  d.units2 = places;
  return d;
}

class TypeTranslation : public KoralTables {};

// Only the type numbers matter here, as the descriptors carry no width. A pair is judged as a
// whole: type 2 converts to 1 but not to 4, and 16 converts to itself but not to 1.
TEST_F(TypeTranslation, TheConversionMatrixAnswersWhatConvertersExist) {
  struct Case {
    uint16_t from, to;
    ENGResult expected;
  } cases[] = {
      {1, 2, kEngOk}, {2, 1, kEngOk}, {7, 5, kEngOk}, {8, 1, kEngOk}, {3, 3, kEngOk}, {1, 3, kEngOk},
      {3, 1, kEngOk}, {11, 2, kEngOk}, {16, 16, kEngOk}, {2, 4, kEngNotApplicable}, {3, 7, kEngNotApplicable},
      {16, 1, kEngNotApplicable}, {10, 11, kEngNotApplicable}, {0, 1, kEngNotApplicable}, {1, 17, kEngNotApplicable},
  };
  for (const Case &c : cases) {
    EngineFieldDescriptor a = Field(c.from), b = Field(c.to);
    EXPECT_EQ(ENG_OP(EngineOrdinal129)(0, &a, 0, &b, 0, 3), c.expected) << c.from << " -> " << c.to;
    // A refusal is what the error stack then holds, alone; an answer of yes
    // leaves the stack empty, whatever the question before it left there.
    const std::string refusal =
        "Type " + std::to_string(c.from) + " does not convert to type " + std::to_string(c.to) + ".";
    // One comparison serves both outcomes, because an empty stack reads back as kEngOk with an
    // empty text. The stack has to be read before the next engine call changes it.
    EXPECT_EQ(StackEntry(1), std::make_pair(ENGResult(c.expected), c.expected == kEngOk ? std::string() : refusal))
        << c.from << " -> " << c.to;
    // Refused rows follow one another, such as 2 to 4 and then 3 to 7. If the second question did
    // not clear the stack, the first refusal would still show up here as entry 2.
    EXPECT_EQ(StackEntry(2).first, kEngOk) << c.from << " -> " << c.to;
  }
  EngineFieldDescriptor a = Field(1);
  // Each side is left out in turn while the other is a valid field, so a check of only one pointer
  // would fail one of the two rounds.
  const std::pair<EngineFieldDescriptor *, EngineFieldDescriptor *> missing[] = {{&a, nullptr}, {nullptr, &a}};
  for (auto [first, second] : missing) {
    EXPECT_EQ(ENG_OP(EngineOrdinal129)(0, first, 0, second, 0, 3), kEngNotApplicable);
    EXPECT_EQ(StackEntry(1), std::make_pair(ENGResult(kEngNotApplicable), std::string("A required argument is missing.")));
    EXPECT_EQ(StackEntry(2).first, kEngOk);
  }
}

// A row can be refused at two points: when the converter is asked for, or when it is run on the
// value. The expected code covers either one, so the table does not tell which step refused.
TEST_F(TypeTranslation, ConvertersTurnOneFieldsBytesIntoAnothers) {
  struct Case {
    const char *fromDriver, *fromLd;
    EngineFieldDescriptor from;
    std::string source;
    const char *toDriver, *toLd;
    EngineFieldDescriptor to;
    ENGResult expected;
    std::string result;  // the destination bytes when converted
    // Is 1 only where driver, character set, type and width all agree. The 437 to 1252 row also
    // keeps type and width but expects 0, since its byte changes from 0x81 to 0xFC.
    uint16_t noConversion;
  } cases[] = {
      {"KORAL", nullptr, Field(514, 8, 2), "  123.45", "KORAL", nullptr, Field(513, 10), kEngOk, "123.45    ", 0},
      {"KORAL", nullptr, Field(513, 10), "42        ", "KORAL", nullptr, Field(514, 5), kEngOk, "   42", 0},
      {"KORAL", nullptr, Field(513, 10), "abc       ", "KORAL", nullptr, Field(514, 5), kEngValueOutOfRange, "", 0},
      {"KORAL", nullptr, Field(513, 10), "toolongval", "KORAL", nullptr, Field(513, 5), kEngValueOutOfRange, "", 0},
      {"KORAL", nullptr, Field(514, 8, 2), "12345.67", "KORAL", nullptr, Field(514, 5, 2), kEngValueOutOfRange, "", 0},
      {"KORAL", nullptr, Field(517), "20261215", "KORAL", nullptr, Field(513, 10), kEngOk, "2026-12-15", 0},
      {"KORAL", nullptr, Field(513, 10), "2026-02-30", "KORAL", nullptr, Field(517), kEngValueOutOfRange, "", 0},
      {"KORAL", nullptr, Field(516, 1), "T", "KORAL", nullptr, Field(514, 1), kEngOk, "1", 0},
      {"KORAL", nullptr, Field(513, 3), "   ", "KORAL", nullptr, Field(514, 4), kEngOk, "    ", 0},
      {"KORAL", nullptr, Field(513, 6), "abc   ", "KORAL", nullptr, Field(513, 6), kEngOk, "abc   ", 1},
      // The character set follows the language drivers: u-umlaut is 0x81 in 437, 0xFC in 1252.
      {"KORAL", "KR437BIN", Field(513, 1), "\x81", "KORAL", "KR1252BIN", Field(513, 1), kEngOk, "\xFC", 0},
      // A short integer of a Paradox table: big-endian with the sign bit flipped.
      {"KORAL", nullptr, Field(514, 6), "  -300", "PARADOX", nullptr, Field(0x105), kEngOk, std::string("\x7E\xD4", 2), 0},
      {"KORAL", nullptr, Field(514, 6), " 40000", "PARADOX", nullptr, Field(0x105), kEngValueOutOfRange, "", 0},
      {"KORAL", nullptr, Field(515, 10), "         1", "KORAL", nullptr, Field(515, 10), kEngNotApplicable, "", 0},
      {"KORAL", nullptr, Field(517), "20261215", "KORAL", nullptr, Field(516, 1), kEngNotApplicable, "", 0},
      {"ASCIIDRV", nullptr, Field(1, 4), "abc", "KORAL", nullptr, Field(513, 4), kEngNotApplicable, "", 0},
      {"NOSUCH", nullptr, Field(1, 4), "abc", "KORAL", nullptr, Field(513, 4), kEngUnknownDriver, "", 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.source + " to type " + std::to_string(c.to.type));
    const EngineFieldConverter *converter = nullptr;
    // 9 is neither of the two expected answers, so a call that succeeds without setting the flag
    // fails the comparison below.
    uint16_t noConversion = 9;
    ENGResult asked = ENG_OP(EngineOrdinal1053)(c.fromDriver, c.fromLd, &c.from, c.toDriver, c.toLd, &c.to,
                                                &converter, &noConversion);
    // After a refusal there is no converter to run, and the pointer may still be null. A row that
    // expected success fails on the comparison before it is skipped.
    if (asked != kEngOk) {
      EXPECT_EQ(asked, c.expected);
      continue;
    }
    EXPECT_EQ(noConversion, c.noConversion);
    // The converter is given no buffer length, so the buffer must hold the whole destination
    // field. Rows without a result get 16 bytes, more than their widest target of 10. The '#'
    // filling exposes bytes left unwritten: "42" into width 5 must give "   42", padding included.
    std::string out(c.result.empty() ? 16 : c.result.size(), '#');
    // For "  -300" to a Paradox short, -300 is 0xFED4, and flipping the sign bit gives the stored
    // bytes 7E D4. 40000 is above 32767 and is out of range.
    EXPECT_EQ(converter->convert(converter->context, c.source.data(), out.data()), c.expected);
    if (c.expected == kEngOk) {
      EXPECT_EQ(out, c.result);
    }
  }
}

// Compares addresses, not behaviour: asking twice must hand out one shared converter. The null
// last argument also shows that the no-conversion flag is optional.
TEST_F(TypeTranslation, TheSamePairGivesTheSameConverter) {
  EngineFieldDescriptor n = Field(514, 8, 2), s = Field(513, 10);
  const EngineFieldConverter *first = nullptr, *second = nullptr;
  ASSERT_EQ(ENG_OP(EngineOrdinal1053)("KORAL", nullptr, &n, "KORAL", nullptr, &s, &first, nullptr), kEngOk);
  ASSERT_EQ(ENG_OP(EngineOrdinal1053)("KORAL", nullptr, &n, "KORAL", nullptr, &s, &second, nullptr), kEngOk);
  EXPECT_EQ(first, second);
}

TEST_F(TypeTranslation, FieldsBecomeTheNearestFieldOfAnotherDriver) {
  struct Case {
    // Null stands for the logical types rather than a driver's own; as a target, an empty name
    // does the same.
    const char *from;
    EngineFieldDescriptor source;
    const char *to;
    // Decides whether a logical result keeps its sizes: 514 with 8,2 gives 8,2 when this is 1 and
    // 0,0 when it is 0. Koral targets get their widths even with 0, as when a Paradox short
    // becomes a number of width 6, enough for "-32768".
    uint16_t keepSizes;
    uint16_t type, subtype;
    int16_t width, places;
  } cases[] = {
      {"PARADOX", Field(0x101, 40), "KORAL", 0, 513, 0, 40, 0},
      {"PARADOX", Field(0x105), "KORAL", 0, 514, 0, 6, 0},
      {"PARADOX", Field(0x110, 0, 2), "KORAL", 0, 514, 0, 20, 2},
      {"PARADOX", Field(0x10C), "KORAL", 0, 513, 0, 12, 0},
      {"PARADOX", Field(0x106, 10), "KORAL", 0, 515, 0, 10, 0},
      {nullptr, Field(1, 300), "KORAL", 0, 515, 0, 10, 0},
      {nullptr, Field(7, 12, 3, 1286), "KORAL", 0, 514, 0, 12, 3},
      {"KORAL", Field(514, 8, 2), "PARADOX", 0, 0x102, 0, 0, 0},
      {"KORAL", Field(513, 20), "PARADOX", 0, 0x101, 0, 20, 0},
      {"KORAL", Field(515, 10), "PARADOX", 0, 0x106, 0, 10, 0},
      {"KORAL", Field(514, 8, 2), nullptr, 1, 7, 1286, 8, 2},
      {"KORAL", Field(514, 8, 2), nullptr, 0, 7, 1286, 0, 0},
      {"KORAL", Field(517), "", 0, 2, 0, 0, 0},
      // Text tables: logical types with their widths, whatever keepSizes says.
      {"KORAL", Field(514, 8, 2), "ASCIIDRV", 0, 7, 1286, 8, 2},
      {"KORAL", Field(513, 20), "ASCIIDRV-\"-,", 0, 1, 0, 20, 0},
      {"KORAL", Field(517), "ASCIIDRV", 0, 2, 0, 0, 0},
      {"PARADOX", Field(0x110, 0, 2), "ASCIIDRV", 0, 7, 0, 0, 2},
      {"ASCIIDRV", Field(7, 8, 2), "KORAL", 0, 514, 0, 8, 2},
  };
  for (const Case &c : cases) {
    // The target name is null in some rows, and appending a null pointer to a string is undefined.
    SCOPED_TRACE(std::to_string(c.source.type) + " to " + (c.to ? c.to : "logical"));
    EngineFieldDescriptor result{};
    ASSERT_EQ(ENG_OP(EngineOrdinal1079)(c.from, 1, &c.source, c.to, &result, 1, c.keepSizes), kEngOk);
    EXPECT_EQ(result.type, c.type);
    EXPECT_EQ(result.subtype, c.subtype);
    EXPECT_EQ(result.units1, c.width);
    EXPECT_EQ(result.units2, c.places);
    EXPECT_STREQ(result.name, "F");
  }
  // The many-field call places its results in the order of the sources. Its arguments differ from
  // the call above: a further one stands between the target driver and the result array, so the
  // two lists cannot be swapped.
  EngineFieldDescriptor many[2] = {Field(513, 5), Field(517)}, out[2] = {};
  ASSERT_EQ(ENG_OP(EngineTranslateFieldDescriptorsBetweenDrivers)("KORAL", 2, many, "PARADOX", 0, out, 1), kEngOk);
  EXPECT_EQ(out[0].type, 0x101);
  EXPECT_EQ(out[1].type, 0x104);
  EngineFieldDescriptor lock = Field(519, 16);
  EXPECT_EQ(ENG_OP(EngineOrdinal1079)("KORAL", 1, &lock, "PARADOX", out, 1, 0), kEngNotApplicable);
  EngineFieldDescriptor memo = Field(515, 10);
  EXPECT_EQ(ENG_OP(EngineOrdinal1079)("KORAL", 1, &memo, "ASCIIDRV", out, 1, 0), kEngBadField) << "text tables hold no BLOBs";
  // A suffix alone does not make a text driver name: the one with a quote, a dash and a comma was
  // accepted above, while "-x" makes the driver unknown.
  EXPECT_EQ(ENG_OP(EngineOrdinal1079)("KORAL", 1, many, "ASCIIDRV-x", out, 1, 0), kEngUnknownDriver);
}

}  // namespace
