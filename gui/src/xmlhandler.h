// What the three data-file readers share: a SAX content handler that
// remembers why a parse stopped (a wrong version is a deliberate stop, not a
// broken file), reads attributes by position with a bounds check, and
// collects an element's character data until the element ends (the SAX
// reader may deliver one text in several pieces).
#pragma once

#include <QString>
#include <QtGlobal>

// Qt 5.15 marks its SAX reader deprecated in favour of the stream reader; the
// data files are read with the SAX reader on purpose (content handlers with
// states), so the readers' files silence that one warning.
QT_WARNING_PUSH
QT_WARNING_DISABLE_DEPRECATED
#include <QXmlDefaultHandler>

class XmlFileHandler : public QXmlDefaultHandler {
public:
    // Set when the root element's version is not 1.0; the handler has then
    // stopped the parse on purpose.
    bool wrongVersion() const { return wrongVersion_; }
    // Where and why the reader found the file not well-formed.
    int errorLine() const { return errorLine_; }
    const QString& errorText() const { return errorText_; }

    void setDocumentLocator(QXmlLocator* locator) override;
    bool fatalError(const QXmlParseException& e) override;
    bool error(const QXmlParseException& e) override;
    QString errorString() const override;

    // Attribute `index` by position, whatever its name; empty when the
    // element has fewer attributes.
    static QString attribute(const QXmlAttributes& atts, int index);
    // The root element's version check: attribute 0 must read as 1.0.
    static bool versionIsOne(const QXmlAttributes& atts);
    // Numbers as the files write them; unreadable ones read as 0.
    static int decimal(const QString& text);
    static quint32 hexadecimal(const QString& text);

protected:
    bool stopForWrongVersion();

    QString text_;  // character data of the value element being read

private:
    QXmlLocator* locator_ = nullptr;
    bool wrongVersion_ = false;
    int errorLine_ = 0;
    QString errorText_;
};

// Parses one file with `handler`. Returns true when the whole file was read
// or the handler stopped it for a wrong version; false when the file is not
// well-formed (line and text in the handler).
bool parseXmlFile(QIODevice& file, XmlFileHandler& handler);

QT_WARNING_POP
