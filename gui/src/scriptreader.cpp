/*
 * Turns a stdio stream into command lines: next() takes pieces from readPiece(), passes over those
 * without a command and strips the one it returns. A read error stays in m_error, so later calls
 * report it again.
 */
#include "scriptreader.h"

#include <cerrno>

namespace hx {

std::string stripLineEnd(std::string piece) {
    if (!piece.empty() && piece.back() == '\n') {
        piece.pop_back();
        if (!piece.empty() && piece.back() == '\r') piece.pop_back();
    } else if (!piece.empty() && piece.back() == '\r') {
        piece.pop_back();
    }
    return piece;
}

bool HxScriptReader::readPiece(std::string* piece) {
    piece->clear();
    while (int(piece->size()) < kScriptBufferSize - 1) {
        // Cleared so that an old errno is not taken for this read's; EIO stands in when the stream
        // sets none.
        errno = 0;
        const int c = std::getc(m_file);
        if (c == EOF) {
            if (std::ferror(m_file)) m_error = errno ? errno : EIO;
            break;
        }
        piece->push_back(char(c));
        if (c == '\n') break;
    }
    return !piece->empty() && m_error == 0;
}

HxScriptReader::Next HxScriptReader::next(std::string* line, const std::function<bool()>& cancelled) {
    std::string piece;
    for (;;) {
        const bool got = readPiece(&piece);
        if (m_error) return Next::ReadError;
        // Asked before the end is reported, so a cancel during the last read gives Cancelled.
        if (cancelled && cancelled()) return Next::Cancelled;
        if (!got) return Next::End;
        // CR LF is a line end as LF is, also for the rule of short lines.
        if (piece.size() >= 2 && piece[piece.size() - 2] == '\r' && piece.back() == '\n')
            piece.erase(piece.size() - 2, 1);
        if (piece.size() <= 1 || piece[0] == '#') continue;
        if (piece[0] == 'L') {
            // With "run" before it, 'L' finds a count of 1 and rewinds; with nothing before it,
            // the count is 0.
            if (m_commands == 0) {
                m_idleRewind = true;
                return Next::End;
            }
            m_commands = 0;
            std::rewind(m_file);
            continue;
        }
        ++m_commands;
        *line = stripLineEnd(piece);
        return Next::Command;
    }
}

}  // namespace hx
