#include "app/core/support/file_name.h"

#include <algorithm>

namespace tarn::core {

namespace {

// Bidirectional embeddings, overrides and isolates: "invoice\u202Efdp.exe" would read as
// "invoiceexe.pdf".
bool reordersText(char16_t c) {
  return c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

}  // namespace

QString sanitizeFileName(const QString& name) {
  const qsizetype cut = std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
  QString last = name.mid(cut + 1);
  static const QString refused = QStringLiteral(":*?\"<>|");
  for (QChar& c : last)
    if (c.category() == QChar::Other_Control || reordersText(c.unicode()) || refused.contains(c)) c = QLatin1Char('_');
  last = last.trimmed();
  if (last.isEmpty() || last == QLatin1String(".") || last == QLatin1String("..")) return QStringLiteral("file");
  return last;
}

}  // namespace tarn::core
