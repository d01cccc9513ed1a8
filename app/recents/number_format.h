#pragma once
// How numbers are shown: formatPhoneNumber for any number in a list or page, formatDialString
// for the entry being typed (it only inserts blanks, never changes the typed characters), and
// mapCaretIgnoringBlanks to keep the caret after the same typed character. No function throws.
// Threading: event loop only (the extension template is process-wide).

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

namespace tarn::recents {

bool isExtensionNumber(const QString& text);
QString formatPhoneNumber(const QString& text);
QString formatDialString(const QString& text);
std::optional<QString> parserGroupedDial(const QString& text);
QString groupDialDigits(const QString& text);
int countryCodeLength(const QString& digits);
QStringList groupSubscriberDigits(QChar firstDigit, const QString& digits);
int mapCaretIgnoringBlanks(const QString& oldText, int caret, const QString& newText);

// The region numbers are read for: the account's when it is known, else the system locale's
// (through the old-code aliases); none when neither is a known region.
std::optional<QString> homeRegion();
void setAccountRegion(const std::optional<QString>& code);
std::optional<QString> regionByCode(const std::optional<QString>& code);

// "Ext. \u0001" until a catalogue's "app.phone.ext" text with the placeholder replaces it.
QString extensionTemplate();
void refreshExtensionTemplate(const QString& catalogueText);

}  // namespace tarn::recents
