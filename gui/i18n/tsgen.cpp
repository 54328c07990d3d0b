// Builds the program's translation sources from the key tables: each table
// file <Context>.tsv holds the keys of one translation context, one row per
// key, "KEY<TAB>English<TAB>German"; lines starting with "#" and empty lines
// are skipped. Writes diag_en.ts and diag_de.ts (UTF-8) into the output
// directory, for lrelease to compile.
//
//   tsgen <output directory> <table>...
#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QFileInfo>
#include <QTextStream>
#include <QXmlStreamWriter>

#include <cstdio>

namespace {

// text[0] holds the English and text[1] the German; the column number main passes to writeTs is
// the index into this array.
struct Row {
    QString key, text[2];
};

struct Table {
    QString context;
    QVector<Row> rows;
};

// Stops at the first bad row and returns false once the reason is on stderr. The rows read so far
// stay in the table, but main then exits without using it.
bool readTable(const QString& path, Table& table) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) {
        std::fprintf(stderr, "tsgen: %s: %s\n", qPrintable(path), qPrintable(f.errorString()));
        return false;
    }
    // Only the last suffix is dropped, so "tables/a.b.tsv" gives the context "a.b".
    table.context = QFileInfo(path).completeBaseName();
    QTextStream in(&f);
    in.setCodec("UTF-8");
    // A key given twice would leave it to lrelease which text wins.
    QHash<QString, int> seen;
    // Skipped lines are counted too, so the numbers in the messages match those of an editor.
    for (int line = 1; !in.atEnd(); ++line) {
        const QString s = in.readLine();
        if (s.isEmpty() || s.startsWith(QLatin1Char('#')))
            continue;
        // Empty parts are kept: "KEY", two tabs and a text make three columns and pass with an
        // empty English text, while a further tab makes a fourth and is refused.
        const QStringList cols = s.split(QLatin1Char('\t'));
        if (cols.size() != 3) {
            std::fprintf(stderr, "%s:%d: a row needs key, English and German separated by tabs\n",
                         qPrintable(path), line);
            return false;
        }
        if (seen.contains(cols[0])) {
            std::fprintf(stderr, "%s:%d: key \"%s\" is already given on line %d\n", qPrintable(path), line,
                         qPrintable(cols[0]), seen.value(cols[0]));
            return false;
        }
        seen.insert(cols[0], line);
        table.rows.append({cols[0], {cols[1], cols[2]}});
    }
    return true;
}

bool writeTs(const QString& path, const char* language, int column, const QVector<Table>& tables) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        std::fprintf(stderr, "tsgen: %s: %s\n", qPrintable(path), qPrintable(f.errorString()));
        return false;
    }
    QXmlStreamWriter w(&f);
    w.setCodec("UTF-8");
    w.setAutoFormatting(true);
    w.writeStartDocument();
    w.writeDTD(QStringLiteral("<!DOCTYPE TS>"));
    w.writeStartElement(QStringLiteral("TS"));
    w.writeAttribute(QStringLiteral("version"), QStringLiteral("2.1"));
    w.writeAttribute(QStringLiteral("language"), QLatin1String(language));
    for (const Table& t : tables) {
        w.writeStartElement(QStringLiteral("context"));
        w.writeTextElement(QStringLiteral("name"), t.context);
        for (const Row& r : t.rows) {
            w.writeStartElement(QStringLiteral("message"));
            // The key stands as the source text, so English needs a translation file just as
            // German does. The writer escapes characters such as & and <.
            w.writeTextElement(QStringLiteral("source"), r.key);
            w.writeTextElement(QStringLiteral("translation"), r.text[column]);
            w.writeEndElement();
        }
        w.writeEndElement();
    }
    w.writeEndElement();
    w.writeEndDocument();
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: tsgen <output directory> <table>...\n");
        return 2;
    }
    // All tables are read before an output is opened, so a bad table leaves the files of an
    // earlier run as they were.
    QVector<Table> tables;
    for (int i = 2; i < args.size(); ++i) {
        Table t;
        if (!readTable(args[i], t))
            return 1;
        tables.append(t);
    }
    const QString out = args[1];
    // The German file is not attempted when the English one cannot be opened. Exit status 1 means
    // a file failed, 2 a wrong call.
    return writeTs(out + QStringLiteral("/diag_en.ts"), "en", 0, tables) &&
                   writeTs(out + QStringLiteral("/diag_de.ts"), "de", 1, tables)
               ? 0
               : 1;
}
