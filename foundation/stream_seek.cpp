// The seek shared by the streams over a text in memory and over a value
// cell. Unlike a file, such a text cannot grow by a seek past its end, so a
// seek before the start or past the end stops there.
#include "foundation/stream_seek.h"

#include <algorithm>

#include "platform/mfc/file.h"

LONG SeekWithinText(LONG &position, LONG offset, UINT origin, LONG length) {
  long long target;
  switch (origin) {
    case CFile::begin: target = offset; break;
    case CFile::current: target = (long long)position + offset; break;
    case CFile::end: target = (long long)length + offset; break;
    default: return -1;
  }
  position = (LONG)std::clamp<long long>(target, 0, length);
  return position;
}
