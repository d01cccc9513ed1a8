#include "app/types/enums/version_number.h"

#include <QStringList>

namespace tarn::types {

QList<int> VersionNumber::significantParts() const {
  QList<int> parts = parts_;
  while (parts.size() > 1 && parts.last() == 0) parts.removeLast();
  return parts;
}

QString VersionNumber::toString() const {
  QStringList out;
  for (int p : parts_) out << QString::number(p);
  return out.join(QLatin1Char('.'));
}

size_t VersionNumber::hashValue(size_t seed) const {
  const QList<int> parts = significantParts();
  return qHashRange(parts.cbegin(), parts.cend(), seed);
}

}  // namespace tarn::types
