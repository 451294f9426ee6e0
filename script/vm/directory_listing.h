// The DIR listing: the files of a directory with their sizes and dates (and,
// without a mask, the record counts of tables), followed by the totals and
// the volume's free and total space, written to the active output devices.
#pragma once

#include <string>

// Without a mask: the heading, then every file of the current directory with
// its record count when its header gives one. With a mask (relative to
// `directory` unless it names a volume): every matching file. `toResults`
// writes for the command results display.
void DirectoryListing(const char *mask, const char *directory, bool toResults);

// The free and total bytes of the volume that holds the path (free clusters
// times sectors per cluster times bytes per sector, and the same for all
// clusters); false when the volume cannot be asked.
bool VolumeSpace(const char *path, long double &freeBytes, long double &totalBytes);

// A byte count without decimals, with the settings' thousands separators.
std::string FormatByteCount(long double bytes);
