// The reading side of a script file: one command per line, read in pieces
// of at most 255 characters (a longer line arrives as several command
// lines), with these rules per piece:
//   - a line end of CR LF counts as LF, so scripts written on either system
//     behave alike;
//   - a piece of at most one character (an empty line, a lone letter at the
//     end of the file) or one starting with '#' is skipped;
//   - a piece starting with 'L' rewinds the file to its first line;
//   - any other piece loses its line end (LF, or else a trailing CR) and is
//     a command line.
// A script whose whole pass from its first line finds no command line before
// it rewinds again (only rewinds, comments and empty lines) ends there
// instead of spinning for ever.
//
// Plain C++ over a stdio stream, so the fuzz target reads files through the
// same code as the script thread.
#pragma once
#include <cstdio>
#include <functional>
#include <string>

namespace hx {

constexpr int kScriptBufferSize = 256;  // a piece holds at most 255 characters

class HxScriptReader {
public:
    enum class Next {
        Command,    // *line holds the next command line
        End,        // the file ended (or a pass found nothing to run)
        Cancelled,  // the cancel test said so after a read
        ReadError,  // the stream failed; error() holds its errno
    };

    explicit HxScriptReader(std::FILE* file) : m_file(file) {}

    // Reads on to the next command line. `cancelled` is asked after every
    // read, as a cancel must stop a script between any two lines.
    Next next(std::string* line, const std::function<bool()>& cancelled);

    int error() const { return m_error; }
    // Whether the script ended because it rewound without a command.
    bool idleRewind() const { return m_idleRewind; }
    int commandsSinceRewind() const { return m_commands; }

private:
    // One piece as fgets with a 256-byte buffer gives it: up to and
    // including a line feed, at most 255 characters; false at the end.
    bool readPiece(std::string* piece);

    std::FILE* m_file;
    int m_error = 0;
    int m_commands = 0;  // command lines since the start or the last rewind
    bool m_idleRewind = false;
};

// The command line of one piece with its line end removed (CR LF, LF, or a
// trailing CR).
std::string stripLineEnd(std::string piece);

}  // namespace hx
