#pragma once
// How numbers are shown: formatPhoneNumber for any number in a list or page, formatDialString
// for the entry being typed (it only inserts blanks, never changes the typed characters), and
// mapCaretIgnoringBlanks to keep the caret after the same typed character. No function throws.
// Extensions are shown with the catalogue's label template (core::extensionLabelTemplate).
// Threading: event loop only.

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

// The region numbers are read for: the account's (its regional formats) when it is known, else
// the system locale's (through the old-code aliases); none when neither is a known region.
std::optional<QString> homeRegion();
std::optional<QString> regionByCode(const std::optional<QString>& code);

}  // namespace tarn::recents
