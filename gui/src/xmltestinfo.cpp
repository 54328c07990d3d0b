// testinfofile.xml: the test-list entries per language, each with its
// sub-tests and the numbers the engine runs for them.
#include "xmlparsers.h"

#include <climits>

QT_WARNING_PUSH
QT_WARNING_DISABLE_DEPRECATED

namespace {

const char* const kTestValues[] = {"test_base",  "pixmap",     "advanced", "testname", "all_tests",
                                   "allow_loop", "accel",      "menuentry", "label",   "hint"};

bool isTestValue(const QString& name) {
    for (const char* n : kTestValues)
        if (name == QLatin1String(n)) return true;
    return false;
}

// A decimal number as written, sign and blanks around it allowed.
bool isDecimalText(const QString& text) {
    const QString t = text.trimmed();
    int i = (t.startsWith(QLatin1Char('-')) || t.startsWith(QLatin1Char('+'))) ? 1 : 0;
    if (i == t.size()) return false;
    for (; i < t.size(); ++i)
        if (!t[i].isDigit()) return false;
    return true;
}

}  // namespace

int TestInfoParser::currentLine() const { return locator_ ? locator_->lineNumber() : 0; }

bool TestInfoParser::outOfRange(int line) {
    fatalError(QXmlParseException(QStringLiteral("number out of range"), 0, line));
    return false;
}

bool TestInfoParser::number(const QString& text, int line, int* out) {
    bool ok = false;
    const qlonglong v = text.trimmed().toLongLong(&ok, 10);
    if (isDecimalText(text) && (!ok || v < INT_MIN || v > INT_MAX)) return outOfRange(line);
    *out = decimal(text);  // unreadable text reads as 0, as everywhere in the files
    return true;
}

void TestInfoParser::startTest(int number) {
    testNumber_ = number;
    test_ = TestRecord();
    subIndices_.clear();
    subLines_.clear();
    // A label or hint left over from the previous entry must not become
    // this entry's first sub-test text.
    label_.clear();
    hint_.clear();
    subIndex_ = 0;
}

bool TestInfoParser::startElement(const QString&, const QString&, const QString& qName,
                                  const QXmlAttributes& atts) {
    if (state_ == 0) {
        if (qName == QLatin1String("testinfo") && !versionIsOne(atts))
            return stopForWrongVersion();
        if (qName == QLatin1String("testcases") && attribute(atts, 0).toUpper() == language_) {
            result.languageFound = true;
            state_ = 1;
        }
        return true;
    }
    if (qName == QLatin1String("testcase")) {
        int n = 0;
        if (!number(attribute(atts, 0), currentLine(), &n)) return false;
        startTest(n);
        state_ = 1;
    } else if (qName == QLatin1String("subtestcase")) {
        subLine_ = currentLine();
        if (!number(attribute(atts, 0), subLine_, &subIndex_)) return false;
        state_ = 1;
    } else if (isTestValue(qName)) {
        element_ = qName;
        text_.clear();
        state_ = 2;
    } else {
        state_ = 1;
    }
    return true;
}

bool TestInfoParser::characters(const QString& ch) {
    if (state_ == 2)
        text_ += ch;
    return true;
}

bool TestInfoParser::endElement(const QString&, const QString&, const QString& qName) {
    if (state_ == 0)
        return true;
    if (state_ == 2 && qName == element_) {
        if (!storeValue()) return false;
        state_ = 1;
    } else if (qName == QLatin1String("subtestcase")) {
        test_.subTests.append({label_, hint_, 0});
        subIndices_.append(subIndex_);
        subLines_.append(subLine_);
        label_.clear();
        hint_.clear();
        subIndex_ = 0;
        state_ = 1;
    } else if (qName == QLatin1String("testcase")) {
        // Sub-test numbers are the base plus each index, numbered here so
        // that a test_base written after the sub-tests still counts.
        // Each sum must fit as well: base and index each may, their sum not.
        for (int i = 0; i < test_.subTests.size(); ++i) {
            const qint64 sum = qint64(test_.testBase) + subIndices_[i];
            if (sum < INT_MIN || sum > INT_MAX) return outOfRange(subLines_[i]);
            test_.subTests[i].number = int(sum);
        }
        result.tests.insert(testNumber_, test_);
        state_ = 1;
    } else if (qName == QLatin1String("testcases")) {
        state_ = 0;
    }
    return true;
}

bool TestInfoParser::storeValue() {
    if (element_ == QLatin1String("test_base")) return number(text_, currentLine(), &test_.testBase);
    if (element_ == QLatin1String("pixmap")) test_.pixmap = text_;
    else if (element_ == QLatin1String("advanced")) test_.advanced = decimal(text_);
    else if (element_ == QLatin1String("testname")) test_.testName = text_;
    else if (element_ == QLatin1String("all_tests")) test_.allTests = decimal(text_);
    else if (element_ == QLatin1String("allow_loop")) test_.allowLoop = decimal(text_);
    else if (element_ == QLatin1String("accel")) test_.accel = text_;
    else if (element_ == QLatin1String("menuentry")) test_.menuEntry = text_;
    else if (element_ == QLatin1String("label")) label_ = text_;
    else if (element_ == QLatin1String("hint")) hint_ = text_;
    return true;
}

QT_WARNING_POP
