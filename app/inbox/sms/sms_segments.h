#pragma once
// How many SMS a text takes and the counter near the body limit. Texts wholly in the GSM 7-bit
// default alphabet or its extension table (3GPP TS 23.038) count septets: 160 in one segment,
// 153 each when split; any other character sends the whole text as UCS-2: 70 UTF-16 units in one
// segment, 67 each when split. Pure functions. Threading: any.

#include "app/inbox/team/inbox_composer.h"

#include <QtCore/QList>
#include <QtCore/QString>

#include <optional>

namespace tarn::inbox {

inline constexpr qsizetype kSmsCounterFrom = 1440;

// The septets a code point takes in GSM 7-bit: 1 in the default alphabet, 2 in the extension
// table, 0 when it is in neither.
int gsmSeptets(char32_t codePoint);
int countSmsSegments(const QString& text);
// "app.sms.counter" {count, max 1600} from 1440 code points on; none below.
std::optional<CounterText> smsCounterText(qsizetype codePoints);

// One part of the line under the SMS field: a text key and its count (and max for the counter).
struct SmsInfoPart {
  QString key;
  qsizetype count = 0;
  qsizetype max = 0;
  bool operator==(const SmsInfoPart&) const = default;
};
// The segment count when above 1 ("app.convo.sms_segments"), then the counter; empty when
// neither applies. The screen joins them with " · ".
QList<SmsInfoPart> smsInfoLine(const QString& body);

}  // namespace tarn::inbox
