// Non-volatile state (VPD EEPROM images, flash PROMs, registry values written
// by users) in files of the state directory. A file is replaced atomically:
// the new contents go to a temporary file beside it, "<file>.tmp.<pid>" of
// the writing process, created exclusively (never through a link someone
// left under that name), flushed and renamed over the old one, so a crash
// leaves the old file or the new one, never half of either. At boot the
// temporaries of writers that no longer run are removed; another live
// process's pending temporary stays, so its rename still succeeds.
//
// The directory's files steer the machine (EEPROM and flash contents,
// registry values), so a directory that someone else could write into is
// refused.
#pragma once
#include <string>

namespace sim {

// Creates the directory (and its parents, owner-only) when missing; false,
// with a message on standard error, on failure.
bool makeStateDir(const std::string& dir);
// Empty when `dir` is missing or is a directory of this user that group and
// others cannot write; else why it cannot be the state directory.
std::string stateDirProblem(const std::string& dir);
void removeStaleTemporaries(const std::string& dir);

// False (and a message on standard error) when the file cannot be written;
// the old contents then stay.
bool writeStateFile(const std::string& path, const std::string& bytes);
// False when the file does not exist or cannot be read.
bool readStateFile(const std::string& path, std::string* bytes);

// "<dir>/<name>"
std::string statePath(const std::string& dir, const std::string& name);

}  // namespace sim
