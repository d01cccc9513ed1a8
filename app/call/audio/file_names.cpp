/*
 * Cuts at the last slash or backslash of either kind, so "a/b\c?.txt" becomes "c_.txt".
 */
#include "app/call/audio/file_names.h"

namespace tarn::call {

QString sanitizeFileName(const QString& name) {
  const qsizetype cut = std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
  QString last = name.mid(cut + 1);
  static const QString refused = QStringLiteral(":*?\"<>|");
  for (QChar& c : last)
    if (c.unicode() < 0x20 || refused.contains(c)) c = QLatin1Char('_');
  last = last.trimmed();
  // Both dot names pass the filter above, yet they mean folders.
  if (last.isEmpty() || last == QLatin1String(".") || last == QLatin1String("..")) return QStringLiteral("file");
  return last;
}

}  // namespace tarn::call
