#pragma once
// The roads from outside text to a dialable string: typed input, pasted text and dial links,
// plus the keypad digits of names. Pure functions; none throws.

#include <QtCore/QString>

#include <optional>

namespace tarn::recents {

// A text field value as input formatters see it: text, selection (start/end, -1 = invalid).
struct FieldValue {
  QString text;
  int selectionStart = -1;
  int selectionEnd = -1;
  bool composing = false;
};

// Keeps digits, "*", "#" and "+"; the caret stays after the same kept character.
FieldValue dialStringFormat(const FieldValue& oldValue, const FieldValue& newValue);

// The onboarding-code field: upper case, unless the text is a pasted link or holds the token
// prefix (`tokenPrefix`, lower case) — those stay as typed.
FieldValue onboardingCodeFormat(const FieldValue& oldValue, const FieldValue& newValue, const QString& tokenPrefix);

std::optional<QString> cleanPastedNumber(const std::optional<QString>& text);
QString foldDialDigits(const QString& text);
int countNonBlankLines(const QString& text);

// tel:, sip:, sips: and callto: links; letters and "_" are allowed (a SIP user name dials).
std::optional<QString> parseDialUri(const QString& uri);

QString t9Digits(const QString& word);
QString foldAccents(const QString& word);

}  // namespace tarn::recents
