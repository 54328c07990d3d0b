/*
 * Gives the XML parsers their common base: tolerant readers for attributes and numbers, a record
 * of the first error, and parseXmlFile, which runs a handler over a file. A handler's callback
 * stops the reader by returning false.
 */
#include "xmlhandler.h"

QT_WARNING_PUSH
QT_WARNING_DISABLE_DEPRECATED

bool XmlFileHandler::fatalError(const QXmlParseException& e) {
    // The first error is the one that explains the file; what the reader
    // says after it follows from it.
    if (errorText_.isEmpty()) {
        errorLine_ = e.lineNumber();
        errorText_ = e.message();
    }
    return false;
}

void XmlFileHandler::setDocumentLocator(QXmlLocator* locator) { locator_ = locator; }

// Recoverable errors are recorded and end the parse just like fatal ones.
bool XmlFileHandler::error(const QXmlParseException& e) { return fatalError(e); }

QString XmlFileHandler::errorString() const {
    return wrongVersion_ ? QStringLiteral("wrong version") : errorText_;
}

QString XmlFileHandler::attribute(const QXmlAttributes& atts, int index) {
    return index >= 0 && index < atts.count() ? atts.value(index) : QString();
}

bool XmlFileHandler::versionIsOne(const QXmlAttributes& atts) {
    bool ok = false;
    double v = attribute(atts, 0).trimmed().toDouble(&ok);
    return ok && v == 1.0;
}

// Unreadable text gives 0, so callers cannot tell it from a written 0.
int XmlFileHandler::decimal(const QString& text) {
    bool ok = false;
    int v = text.trimmed().toInt(&ok, 10);
    return ok ? v : 0;
}

quint32 XmlFileHandler::hexadecimal(const QString& text) {
    bool ok = false;
    quint32 v = text.trimmed().toUInt(&ok, 16);
    return ok ? v : 0;
}

bool XmlFileHandler::stopForWrongVersion() {
    wrongVersion_ = true;
    return false;
}

bool parseXmlFile(QIODevice& file, XmlFileHandler& handler) {
    QXmlInputSource source(&file);
    QXmlSimpleReader reader;
    reader.setContentHandler(&handler);
    reader.setErrorHandler(&handler);
    bool ok = reader.parse(&source, false);
    // Tested first because stopForWrongVersion makes parse fail too. True is returned here
    // although reading stopped early, so the caller has to ask wrongVersion() itself.
    if (handler.wrongVersion())
        return true;
    if (ok && handler.errorText().isEmpty())
        return true;
    // Makes sure that a false result comes with an error text.
    if (handler.errorText().isEmpty())
        handler.fatalError(QXmlParseException(QStringLiteral("unexpected end of file")));
    return false;
}

QT_WARNING_POP
