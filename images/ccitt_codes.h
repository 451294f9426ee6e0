// The modified Huffman run-length codes of ITU-T T.4 (one-dimensional fax
// coding): the terminating codes of runs 0 to 63 and the make-up codes of
// multiples of 64, for white and for black runs; the make-up codes from
// 1792 to 2560 are shared by both.
#pragma once

#include <cstdint>

struct CcittCode {
  uint16_t run;
  uint8_t length;  // bits
  uint16_t bits;   // the code, most significant bit first
};

extern const CcittCode kCcittWhiteCodes[];
extern const int kCcittWhiteCount;
extern const CcittCode kCcittBlackCodes[];
extern const int kCcittBlackCount;
