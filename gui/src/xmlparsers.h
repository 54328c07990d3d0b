// The content handlers of the three data files. Each fills its own result
// record; the store takes the record only when the file was read whole.
#pragma once

#include "config.h"
#include "xmlhandler.h"

QT_WARNING_PUSH
QT_WARNING_DISABLE_DEPRECATED

// config.xml: states 0 outside "configuration", 1 inside it, 2 inside a
// value element.
class ConfigParser : public XmlFileHandler {
public:
    CAdapterInfo::Config result;

    bool startElement(const QString&, const QString&, const QString& qName,
                      const QXmlAttributes& atts) override;
    bool endElement(const QString&, const QString&, const QString& qName) override;
    bool characters(const QString& ch) override;

private:
    void storeValue();

    int state_ = 0;
    QString element_;
    quint32 vendor_ = 0;
};

struct AdapterInfoData {
    QMap<QString, AdapterRecord> adapters;
    QMap<int, InfoItem> items;
    bool languageFound = false;
};

struct TestInfoData {
    QMap<int, TestRecord> tests;
    bool languageFound = false;
};

// adapterinfofile.xml for one language: states 0 outside, 1 inside
// "adapter", 2 inside an adapter's value, 3 inside the language's
// "miscconfiginfo", 4 inside "misc_conf", 5 inside a misc_conf value.
class AdapterInfoParser : public XmlFileHandler {
public:
    explicit AdapterInfoParser(const QString& language) : language_(language.toUpper()) {}

    AdapterInfoData result;

    bool startElement(const QString&, const QString&, const QString& qName,
                      const QXmlAttributes& atts) override;
    bool endElement(const QString&, const QString&, const QString& qName) override;
    bool characters(const QString& ch) override;

private:
    void storeAdapterValue();
    void storeItemValue();

    QString language_;
    int state_ = 0;
    QString element_;
    AdapterRecord adapter_;
    int itemNumber_ = 0;
    InfoItem item_;
};

// testinfofile.xml for one language: states 0 outside, 1 inside the
// language's "testcases", 2 inside a value element.
class TestInfoParser : public XmlFileHandler {
public:
    explicit TestInfoParser(const QString& language) : language_(language.toUpper()) {}

    TestInfoData result;

    bool startElement(const QString&, const QString&, const QString& qName,
                      const QXmlAttributes& atts) override;
    bool endElement(const QString&, const QString&, const QString& qName) override;
    bool characters(const QString& ch) override;
    void setDocumentLocator(QXmlLocator* locator) override { locator_ = locator; }

private:
    bool storeValue();
    void startTest(int number);
    // A test or sub-test number must fit the int the engine takes: one that
    // does not stops the file as an error at `line`.
    bool number(const QString& text, int line, int* out);
    bool outOfRange(int line);
    int currentLine() const;

    QString language_;
    int state_ = 0;
    QString element_;
    int testNumber_ = 0;
    TestRecord test_;
    QVector<int> subIndices_;  // index attribute of each sub-test, numbered at the test's end
    QVector<int> subLines_;    // the line of each sub-test, for an error in its number
    QXmlLocator* locator_ = nullptr;
    QString label_, hint_;
    int subIndex_ = 0;
    int subLine_ = 0;
};

// Splits a list of decimal numbers at ",", blanks around each ignored, empty
// parts dropped.
QVector<int> decimalList(const QString& text);

QT_WARNING_POP
