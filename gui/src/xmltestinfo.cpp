// testinfofile.xml: the test-list entries per language, each with its
// sub-tests and the numbers the engine runs for them.
#include "xmlparsers.h"

#include <limits>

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

}  // namespace

void TestInfoParser::startTest(int number) {
    testNumber_ = number;
    test_ = TestRecord();
    subIndices_.clear();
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
        startTest(decimal(attribute(atts, 0)));
        state_ = 1;
    } else if (qName == QLatin1String("subtestcase")) {
        subIndex_ = decimal(attribute(atts, 0));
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
        storeValue();
        state_ = 1;
    } else if (qName == QLatin1String("subtestcase")) {
        test_.subTests.append({label_, hint_, 0});
        subIndices_.append(subIndex_);
        label_.clear();
        hint_.clear();
        subIndex_ = 0;
        state_ = 1;
    } else if (qName == QLatin1String("testcase")) {
        // Sub-test numbers are the base plus each index, numbered here so
        // that a test_base written after the sub-tests still counts. Both
        // are the file's: a sum beyond an int is the file's error.
        for (int i = 0; i < test_.subTests.size(); ++i) {
            const qint64 number = qint64(test_.testBase) + subIndices_[i];
            if (number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max())
                return stopForBadValue(QStringLiteral("sub-test number out of range"));
            test_.subTests[i].number = int(number);
        }
        result.tests.insert(testNumber_, test_);
        state_ = 1;
    } else if (qName == QLatin1String("testcases")) {
        state_ = 0;
    }
    return true;
}

void TestInfoParser::storeValue() {
    if (element_ == QLatin1String("test_base")) test_.testBase = decimal(text_);
    else if (element_ == QLatin1String("pixmap")) test_.pixmap = text_;
    else if (element_ == QLatin1String("advanced")) test_.advanced = decimal(text_);
    else if (element_ == QLatin1String("testname")) test_.testName = text_;
    else if (element_ == QLatin1String("all_tests")) test_.allTests = decimal(text_);
    else if (element_ == QLatin1String("allow_loop")) test_.allowLoop = decimal(text_);
    else if (element_ == QLatin1String("accel")) test_.accel = text_;
    else if (element_ == QLatin1String("menuentry")) test_.menuEntry = text_;
    else if (element_ == QLatin1String("label")) label_ = text_;
    else if (element_ == QLatin1String("hint")) hint_ = text_;
}

QT_WARNING_POP
