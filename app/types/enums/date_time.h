#pragma once
// The one reading of an ISO 8601 date-time the server or a stored file sends: with or without
// milliseconds, "Z" or an offset, or none for local time.

#include <QtCore/QDateTime>
#include <QtCore/QString>

#include <optional>

namespace tarn::types {

// None when the text is empty or is not an ISO 8601 date-time.
std::optional<QDateTime> parseDateTimeOrNull(const QString& text);

}  // namespace tarn::types
