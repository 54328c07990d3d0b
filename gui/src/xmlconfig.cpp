// config.xml: the program's paths, extensions, name, intervals and the PCI
// ids it supports.
#include "xmlparsers.h"

#include <climits>

QT_WARNING_PUSH
QT_WARNING_DISABLE_DEPRECATED

namespace {

using Config = CAdapterInfo::Config;

// Ties an element name to the Config member it fills, so a further plain text value needs just a
// new row in kTextValues.
struct TextValue {
    const char* element;
    QString Config::*field;
};
const TextValue kTextValues[] = {
    {"basepath", &Config::basePath},       {"name", &Config::name},
    {"exename", &Config::exeName},         {"splash_screen", &Config::splashScreen},
    {"logpath", &Config::logPath},         {"log_ext", &Config::logExt},
    {"script_path", &Config::scriptPath},  {"flash_path", &Config::flashPath},
    {"help_path", &Config::helpPath},      {"help_file", &Config::helpFile},
    {"pci_conf_path", &Config::pciConfPath},
};

struct ListValue {
    const char* element;
    QStringList Config::*field;
};
const ListValue kListValues[] = {
    {"script_ext", &Config::scriptExts},
    {"flash_ext", &Config::flashExts},
    {"pci_conf_ext", &Config::pciConfExts},
};

struct NumberValue {
    const char* element;
    int Config::*field;
};
// flash_size is listed so that isValueElement accepts it; storeValue converts it in a branch of
// its own before it reaches this table.
const NumberValue kNumberValues[] = {
    {"flash_size", &Config::flashSize},
    {"poll_interval", &Config::pollInterval},
    {"statistic_interval", &Config::statisticInterval},
};

bool isValueElement(const QString& name) {
    for (const auto& v : kTextValues)
        if (name == QLatin1String(v.element)) return true;
    for (const auto& v : kListValues)
        if (name == QLatin1String(v.element)) return true;
    for (const auto& v : kNumberValues)
        if (name == QLatin1String(v.element)) return true;
    return name == QLatin1String("vendor_id") || name == QLatin1String("vendor_entry");
}

}  // namespace

// Runs on three states: 0 outside configuration, 1 inside it, 2 inside a value element. Unknown
// elements leave the state alone.
bool ConfigParser::startElement(const QString&, const QString&, const QString& qName,
                                const QXmlAttributes& atts) {
    if (state_ == 0) {
        if (qName == QLatin1String("configfile") && !versionIsOne(atts))
            return stopForWrongVersion();
        if (qName == QLatin1String("configuration"))
            state_ = 1;
    } else if (state_ == 1 && isValueElement(qName)) {
        element_ = qName;
        text_.clear();
        state_ = 2;
        // Kept until the closing tag, since the ids that belong to this vendor arrive later as the
        // element's text.
        if (qName == QLatin1String("vendor_entry"))
            vendor_ = hexadecimal(attribute(atts, 0));
    }
    return true;
}

bool ConfigParser::characters(const QString& ch) {
    if (state_ == 2)
        text_ += ch;
    return true;
}

bool ConfigParser::endElement(const QString&, const QString&, const QString& qName) {
    if (state_ == 2 && qName == element_) {
        storeValue();
        state_ = 1;
    } else if (state_ == 1 && qName == QLatin1String("configuration")) {
        state_ = 0;
    }
    return true;
}

// Called at the closing tag with the full text. A repeated text or number element overwrites the
// earlier value, while list and vendor elements add to what is there.
void ConfigParser::storeValue() {
    for (const auto& v : kTextValues)
        if (element_ == QLatin1String(v.element)) {
            result.*v.field = text_;
            return;
        }
    for (const auto& v : kListValues)
        if (element_ == QLatin1String(v.element)) {
            QStringList& list = result.*v.field;
            // The dialogs' filters take a fixed number of patterns.
            if (!text_.isEmpty() && list.size() < CAdapterInfo::kMaxExtensions)
                list.append(text_);
            return;
        }
    if (element_ == QLatin1String("flash_size")) {
        // Kilobytes in the file, bytes in the store; a size whose bytes do
        // not fit is as unreadable as text.
        int kb = decimal(text_);
        // INT_MAX / 1024 is 2097151, the largest count whose product still fits an int. So 512
        // gives 524288, while 2097152, zero, negative numbers and unreadable text give 0.
        result.flashSize = kb > 0 && kb <= INT_MAX / 1024 ? kb * 1024 : 0;
        return;
    }
    for (const auto& v : kNumberValues)
        if (element_ == QLatin1String(v.element)) {
            result.*v.field = decimal(text_);
            return;
        }
    if (element_ == QLatin1String("vendor_entry")) {
        // A vendor attribute of "10" with the text "1, 2f" adds the pairs 0x10/0x1 and 0x10/0x2f.
        // Blank parts add nothing, and if no part is left the vendor still gets one pair, with 0
        // as its second number.
        bool any = false;
        for (const QString& part : text_.split(QLatin1Char(','))) {
            if (part.trimmed().isEmpty())
                continue;
            result.idPairs.append({vendor_, hexadecimal(part)});
            any = true;
        }
        if (!any)
            result.idPairs.append({vendor_, 0});
    }
    // "vendor_id" is accepted and ignored.
}

QT_WARNING_POP
