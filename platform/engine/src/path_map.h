// The engine's file names keep the system's Windows form ("C:\DATA\X.DBF");
// they reach Linux files through the kernel layer's path model (drive roots,
// names matched without regard to case).
#pragma once

#include <string>

// The full Windows form of an existing directory; kEngPathNotFound otherwise.
std::string WindowsDirectory(const std::string &name);
// The Linux path of a file name, relative names taken against a directory in
// Windows form. kEngPathNotFound when a directory on the way is missing;
// mustExist adds kEngFileNotFound for a missing file.
std::string LinuxFilePath(const std::string &name, const std::string &directory, bool mustExist);
// The Linux path of an existing directory given in Windows form.
std::string LinuxDirectoryPath(const std::string &directory);
// The Windows form of a Linux file's path, spelled as on disk.
std::string WindowsFileName(const std::string &linuxPath);
