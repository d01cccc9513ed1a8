#include "app/types/enums/date_time.h"

namespace tarn::types {

std::optional<QDateTime> parseDateTimeOrNull(const QString& text) {
  // Qt reads milliseconds and offsets in either ISO form; the ms form is the one written back.
  QDateTime parsed = QDateTime::fromString(text, Qt::ISODateWithMs);
  if (!parsed.isValid()) return std::nullopt;
  return parsed;
}

}  // namespace tarn::types
