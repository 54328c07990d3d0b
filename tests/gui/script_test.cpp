// The script reader's rules on files of the tests' own: skipped lines,
// rewinds, long lines in pieces, CR LF, a file of only rewinds, a read error.
#include <QtTest>

#include <cstdio>
#include <string>
#include <vector>

#include "scriptreader.h"

using hx::HxScriptReader;

namespace {

struct Run {
    std::vector<std::string> commands;
    HxScriptReader::Next end;
    bool idleRewind;
};

// Reads a script of `text` to its end, or until `limit` command lines.
Run readAll(const std::string& text, size_t limit = 50) {
    std::FILE* f = std::tmpfile();
    std::fwrite(text.data(), 1, text.size(), f);
    std::rewind(f);
    HxScriptReader reader(f);
    Run run{{}, HxScriptReader::Next::End, false};
    std::string line;
    for (;;) {
        run.end = reader.next(&line, [&] { return run.commands.size() >= limit; });
        if (run.end != HxScriptReader::Next::Command) break;
        run.commands.push_back(line);
    }
    run.idleRewind = reader.idleRewind();
    std::fclose(f);
    return run;
}

}  // namespace

class ScriptTest : public QObject {
    Q_OBJECT
private slots:
    void linesBecomeCommandsByTheScriptRules() {
        struct Case {
            const char* name;
            std::string text;
            std::vector<std::string> commands;
        };
        const std::string long300(300, 'e');
        const Case cases[] = {
            // The line end counts: "q" and "h" with theirs are commands, a
            // last line of one character without one is not.
            {"comments, empty and one-character lines", "# note\n\neval 1\n#eval 2\nq\nh\nx", {"eval 1", "q", "h"}},
            {"line ends removed", "eval 1\neval 2", {"eval 1", "eval 2"}},
            {"CR LF is a line end", "eval 1\r\n\r\nh\r\n", {"eval 1", "h"}},
            {"a lone CR at the end", "eval 3\r", {"eval 3"}},
            {"a line of 300 characters in two pieces", long300 + "\n", {std::string(255, 'e'), std::string(45, 'e')}},
            {"NUL bytes stay in the line", std::string("ev\0al\n", 6), {std::string("ev\0al", 5)}},
        };
        for (const Case& c : cases) {
            const Run run = readAll(c.text);
            QVERIFY2(run.commands == c.commands, c.name);
            QCOMPARE(int(run.end), int(HxScriptReader::Next::End));
        }
    }

    // "L" starts the script again: it runs until cancelled.
    void aRewindRepeatsTheScriptUntilCancelled() {
        const Run run = readAll("eval 1\n# loop\nLoop\neval 2\n", 7);
        QCOMPARE(run.commands, (std::vector<std::string>(7, "eval 1")));
        QCOMPARE(int(run.end), int(HxScriptReader::Next::Cancelled));
    }

    // A pass that finds nothing to run before its rewind ends the script.
    void aScriptOfOnlyRewindsAndCommentsEnds() {
        for (const char* text : {"L\n", "# a\n\nL\neval 1\n", "L\r\n#x\r\nL\r\n"}) {
            const Run run = readAll(text);
            QVERIFY2(run.commands.empty(), text);
            QVERIFY2(run.idleRewind, text);
            QCOMPARE(int(run.end), int(HxScriptReader::Next::End));
        }
    }

    // A folder opens for reading but cannot be read: the reader says so.
    void aFileThatCannotBeReadReportsItsError() {
        std::FILE* f = std::fopen(".", "r");
        QVERIFY(f);
        HxScriptReader reader(f);
        std::string line;
        QCOMPARE(int(reader.next(&line, nullptr)), int(HxScriptReader::Next::ReadError));
        QCOMPARE(reader.error(), EISDIR);
        std::fclose(f);
    }
};

QTEST_MAIN(ScriptTest)
#include "script_test.moc"
