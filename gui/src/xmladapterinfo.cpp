// adapterinfofile.xml: one description per adapter model, keyed by its PCI
// id pattern, and the adapter-specific information items per language.
#include "xmlparsers.h"

QT_WARNING_PUSH
QT_WARNING_DISABLE_DEPRECATED

namespace {

// Must agree with storeAdapterValue: a name missing here is never collected, and one without a
// branch there is collected and then dropped. kItemValues and storeItemValue are tied in the same
// way.
const char* const kAdapterValues[] = {"id", "name", "info", "connector",
                                      "medium", "pixmap", "miscconfig", "testcases"};
const char* const kItemValues[] = {"type", "unit", "label"};

template <size_t N>
bool oneOf(const QString& name, const char* const (&names)[N]) {
    for (const char* n : names)
        if (name == QLatin1String(n)) return true;
    return false;
}

}  // namespace

// Blank parts are skipped, but an unreadable one still takes a place as 0: "3, ,x,7" gives 3, 0,
// 7.
QVector<int> decimalList(const QString& text) {
    QVector<int> numbers;
    for (const QString& part : text.split(QLatin1Char(','))) {
        if (!part.trimmed().isEmpty())
            numbers.append(XmlFileHandler::decimal(part));
    }
    return numbers;
}

// Moves through the file by state_: 0 outside, 1 in an adapter, 2 in one of its values, 3 in the
// miscconfiginfo block of the wanted language, 4 in a misc_conf, 5 in one of its values. Elements
// that do not fit the state are passed over; returning false would end the parse.
bool AdapterInfoParser::startElement(const QString&, const QString&, const QString& qName,
                                     const QXmlAttributes& atts) {
    switch (state_) {
    case 0:
        if (qName == QLatin1String("adapterinfofile") && !versionIsOne(atts))
            return stopForWrongVersion();
        if (qName == QLatin1String("adapter")) {
            adapter_ = AdapterRecord();
            state_ = 1;
        } else if (qName == QLatin1String("miscconfiginfo") &&
                   attribute(atts, 0).toUpper() == language_) {
            result.languageFound = true;
            state_ = 3;
        }
        break;
    case 1:
        if (oneOf(qName, kAdapterValues)) {
            element_ = qName;
            text_.clear();
            state_ = 2;
        }
        break;
    case 3:
        if (qName == QLatin1String("misc_conf")) {
            itemNumber_ = decimal(attribute(atts, 0));
            item_ = InfoItem();
            state_ = 4;
        }
        break;
    case 4:
        if (oneOf(qName, kItemValues)) {
            element_ = qName;
            text_.clear();
            state_ = 5;
        }
        break;
    default:
        break;
    }
    return true;
}

bool AdapterInfoParser::characters(const QString& ch) {
    // The reader may deliver one element's text in several pieces, so they are appended and stored
    // at the closing tag.
    if (state_ == 2 || state_ == 5)
        text_ += ch;
    return true;
}

bool AdapterInfoParser::endElement(const QString&, const QString&, const QString& qName) {
    if (state_ == 2 && qName == element_) {
        storeAdapterValue();
        state_ = 1;
    } else if (state_ == 5 && qName == element_) {
        storeItemValue();
        state_ = 4;
    } else if (state_ == 1 && qName == QLatin1String("adapter")) {
        // Inserted at the closing tag because the key comes from the id element, which may stand
        // anywhere inside the adapter.
        result.adapters.insert(adapter_.idPattern, adapter_);
        state_ = 0;
    } else if (state_ == 4 && qName == QLatin1String("misc_conf")) {
        result.items.insert(itemNumber_, item_);
        state_ = 3;
    } else if (state_ == 3 && qName == QLatin1String("miscconfiginfo")) {
        state_ = 0;
    }
    return true;
}

void AdapterInfoParser::storeAdapterValue() {
    // The id is trimmed and raised to upper case as it serves as the key; the other texts keep
    // their blanks and case.
    if (element_ == QLatin1String("id")) adapter_.idPattern = text_.trimmed().toUpper();
    else if (element_ == QLatin1String("name")) adapter_.name = text_;
    else if (element_ == QLatin1String("info")) adapter_.info = text_;
    else if (element_ == QLatin1String("connector")) adapter_.connector = text_;
    else if (element_ == QLatin1String("medium")) adapter_.medium = text_;
    else if (element_ == QLatin1String("pixmap")) adapter_.pixmap = text_;
    else if (element_ == QLatin1String("miscconfig")) adapter_.items = decimalList(text_);
    else if (element_ == QLatin1String("testcases")) adapter_.tests = decimalList(text_);
}

void AdapterInfoParser::storeItemValue() {
    if (element_ == QLatin1String("type")) item_.type = decimal(text_);
    else if (element_ == QLatin1String("unit")) item_.unit = text_.trimmed();
    else if (element_ == QLatin1String("label")) item_.label = text_;
}

QT_WARNING_POP
