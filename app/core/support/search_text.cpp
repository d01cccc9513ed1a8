#include "app/core/support/search_text.h"

namespace tarn::core {

QString searchFolded(const QString& text) {
  const QString decomposed = text.normalized(QString::NormalizationForm_KD);
  QString out;
  out.reserve(decomposed.size());
  for (const QChar c : decomposed) {
    const QChar::Category category = c.category();
    if (category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining ||
        category == QChar::Mark_Enclosing)
      continue;
    out.append(c);
  }
  return out.toCaseFolded();
}

bool searchContains(const QString& text, const QString& query) {
  const QString q = searchFolded(query.trimmed());
  return q.isEmpty() || searchFolded(text).contains(q);
}

}  // namespace tarn::core
