// Identifiers of the rows of the program-wide property table. A row's
// identifier is its position: native code marks a wrapper's property changed
// by it (`IProperties`), and classes that share a property share its row.
// The rows of each class are added with the class.
#pragma once

#include <cstdint>

enum PropertyId : uint32_t {
  kPropIdClassName,
  // The "String" and "StringEx" classes.
  kPropIdStringLength,
  kPropIdStringString,
  // The "Date" class.
  kPropIdDateYear,
  kPropIdDateMonth,
  kPropIdDateDate,
  kPropIdDateDay,
  kPropIdDateHour,
  kPropIdDateMinute,
  kPropIdDateSecond,
  // The "Math" class's constants.
  kPropIdMathLn10,
  kPropIdMathLn2,
  kPropIdMathSqrt1_2,
  kPropIdMathSqrt2,
  kPropIdMathE,
  kPropIdMathPi,
  kPropIdMathLog2e,
  kPropIdMathLog10e,
  // The "ENUM" class.
  kPropIdEnumPosition,
  kPropIdEnumEot,
  kPropIdEnumBot,
  kPropIdEnumValue,
  kPropIdEnumName,
  kPropIdEnumType,
  kPropIdEnumFlags,
  kPropIdEnumStdProp,
  kPropIdEnumClassName,
  kPropIdEnumChild,
  kPropIdEnumStream,
  kPropIdEnumEnumString,
  kPropIdEnumParameters,
  // The "APPLICATION" class.
  kPropIdAppPrinter,
  kPropIdAppSession,
  kPropIdAppDatabases,
  kPropIdAppForms,
  kPropIdAppProtection,
  kPropIdAppQueries,
  kPropIdAppReports,
  kPropIdAppScripts,
  kPropIdAppImages,
  kPropIdAppTables,
  kPropIdAppOs,
  kPropIdAppScriptOut,
  kPropIdAppEnv,
  kPropIdAppInsert,
  kPropIdAppFrameWin,
  kPropIdAppDdeServiceName,
  kPropIdAppSpeedBar,
  kPropIdAppStatusBar,
  // The Timer class.
  kPropIdTimerInterval,
  kPropIdTimerEnabled,
  // The `_sys` scriptOut object.
  kPropIdScriptOutColumn,
  // The NetInfo class.
  kPropIdNetIPAddress,
  kPropIdNetSessionID,
  kPropIdNetUserAgent,
  kPropIdNetReferrer,
  kPropIdNetRemoteHost,
  // The "Exception" class.
  kPropIdExceptionCode,
  kPropIdExceptionMessage,
  // The "Array" class.
  kPropIdArrayLength,
  kPropIdArrayDimensions,
  // The "AssocArray" class.
  kPropIdAssocFirstKey,
  // The "File" class.
  kPropIdFileHandle,
  kPropIdFilePosition,
  kPropIdFilePath,
  // The "VBControl" class.
  kPropIdVBTranslate,
  // The "PRINTER" class.
  kPropIdPrinterDuplex,
  kPropIdPrinterSource,
  kPropIdPrinterOrientation,
  kPropIdPrinterName,
  kPropIdPrinterHiddenName,
  kPropIdPrinterDriverName,
  kPropIdPrinterPortName,
  kPropIdPrinterPaperSource,
  kPropIdPrinterPaperSize,
  kPropIdPrinterResolution,
  kPropIdPrinterCopies,
  kPropIdPrinterColor,
  kPropIdPrinterTrueTypeFonts,
  kPropIdPrinterPitch,
  kPropIdPrinterPageLength,
};
