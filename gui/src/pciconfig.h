// The configuration page's dump: one line of the page's texts appended to a
// text file, fields separated by ";".
#pragma once
#include <QString>
#include <QStringList>

// A field as written to the dump: the separator, quotes and line ends in a
// text (an adapter's VPD name, a catalogue's label) would otherwise shift
// or split the line. Line ends become blanks; a field holding ";" or '"' is
// quoted, with its quotes doubled.
QString pciDumpField(const QString& text);
// The whole line: every field followed by ";", then a line end.
QString pciDumpLine(const QStringList& fields);
// The save dialog's filter: key text, then "(*.a *.b)" (Qt separates the
// patterns with blanks).
QString pciDumpFilter(const QString& filesText, const QStringList& extensions);
// The name with the first extension appended when it contains none.
QString pciDumpFileName(const QString& chosen, const QStringList& extensions);
