// Non-volatile state (VPD EEPROM images, registry values written by users)
// in files of the state directory. A file is replaced atomically: the new
// contents go to a temporary file beside it, which is flushed and renamed
// over the old one, so a crash leaves the old file or the new one, never
// half of either. Temporary files a crash left behind are removed at boot.
#pragma once
#include <string>

namespace sim {

// Creates the directory (and its parents) when missing; false on failure.
bool makeStateDir(const std::string& dir);
void removeStaleTemporaries(const std::string& dir);

// False (and a message on standard error) when the file cannot be written;
// the old contents then stay.
bool writeStateFile(const std::string& path, const std::string& bytes);
// False when the file does not exist or cannot be read.
bool readStateFile(const std::string& path, std::string* bytes);

// "<dir>/<name>"
std::string statePath(const std::string& dir, const std::string& name);

}  // namespace sim
