// The program's data files: config.xml, adapterinfofile.xml and
// testinfofile.xml, each read by its own content handler as the program
// reads it (the adapter and test files for a language and for English).
// A file is read whole, stopped for its version, or refused with a line and
// a text; nothing it holds may crash the reader or overflow a number.
#include <QBuffer>
#include <QByteArray>

#include "xmlparsers.h"

QT_WARNING_PUSH
QT_WARNING_DISABLE_DEPRECATED

namespace {

template <class Parser, class... Args>
void readAs(const QByteArray& bytes, Args... args) {
    QBuffer file;
    file.setData(bytes);
    file.open(QIODevice::ReadOnly);
    Parser parser(args...);
    parseXmlFile(file, parser);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
#if defined(NP_FUZZ_XML_config)
    readAs<ConfigParser>(bytes);
#elif defined(NP_FUZZ_XML_adapterinfo)
    readAs<AdapterInfoParser>(bytes, QStringLiteral("de"));
    readAs<AdapterInfoParser>(bytes, QStringLiteral("en"));
#else
    readAs<TestInfoParser>(bytes, QStringLiteral("de"));
    readAs<TestInfoParser>(bytes, QStringLiteral("en"));
#endif
    return 0;
}

QT_WARNING_POP
