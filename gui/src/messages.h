// The texts behind the engine's numeric codes. The engine hands the program
// codes instead of texts (message codes for the status table and questions,
// button codes, status codes); the program keeps the keys and translates
// them when it shows them.
#pragma once
#include <QByteArray>
#include <QString>

namespace hx {

struct MessageRow {
    int code;
    const char* key;
};

// The 53 message codes 0..52 in order. Two keys are not plain identifiers
// ("LINK DOWN!" and "REMOVE_AND_PLUG " with its trailing blank); the
// catalogues carry them exactly so.
extern const MessageRow kEngineMessageTable[53];

// The key of a message code, or nullptr for a code outside the table.
const char* engineMessageKey(int code);
// What a cell or question carries for a code: its key, or for a code that
// the table lacks the untranslated "Message <code> not found".
QByteArray engineMessageText(int code);

// Button text keys indexed by button code 1..11; nullptr for 0 (no button)
// and for any code the question box does not know.
const char* buttonKey(int button);

// Keys of the engine's status codes 0..35; nullptr for any other value
// (36, the running ASF firmware, is shown by the adapter selection itself).
const char* statusKey(int status);
// The translated text of a status: its key's text for 0..35, otherwise
// "ERROR_ERROR %1" with the value.
QString engineStatusText(int status);

// Translation in the main window's context, where all these keys live.
QString windowText(const char* key);

}  // namespace hx
