#pragma once
// Typed reads of the maps the host sends over a channel. A key whose value has the wrong type
// counts as absent: texts must be strings, counts integers, lists lists, maps maps. A flag is
// true only for the boolean true (the string "true" is not).

#include <QtCore/QMetaType>
#include <QtCore/QString>
#include <QtCore/QStringView>
#include <QtCore/QVariant>
#include <QtCore/QVariantList>
#include <QtCore/QVariantMap>
#include <cmath>
#include <limits>

#include <optional>

namespace tarn::platform {

inline std::optional<QString> hostText(const QVariantMap& map, QStringView key) {
  const QVariant v = map.value(key.toString());
  if (v.typeId() != QMetaType::QString) return std::nullopt;
  return v.toString();
}

inline std::optional<qint64> hostInt(const QVariantMap& map, QStringView key) {
  const QVariant v = map.value(key.toString());
  switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Long:
    case QMetaType::Short:
      return v.toLongLong();
    case QMetaType::ULongLong:
    case QMetaType::ULong: {
      const qulonglong u = v.toULongLong();
      if (u > qulonglong(std::numeric_limits<qint64>::max())) return std::nullopt;
      return qint64(u);
    }
    case QMetaType::Double: {
      // Some hosts send every number as a double; only a whole number in range is a count.
      const double d = v.toDouble();
      if (!std::isfinite(d) || d != std::trunc(d) || d < -9.2e18 || d > 9.2e18) return std::nullopt;
      return qint64(d);
    }
    default:
      return std::nullopt;
  }
}

inline bool hostFlag(const QVariantMap& map, QStringView key) {
  const QVariant v = map.value(key.toString());
  return v.typeId() == QMetaType::Bool && v.toBool();
}

inline std::optional<QVariantList> hostList(const QVariantMap& map, QStringView key) {
  const QVariant v = map.value(key.toString());
  if (v.typeId() != QMetaType::QVariantList) return std::nullopt;
  return v.toList();
}

inline std::optional<QVariantMap> hostMap(const QVariant& v) {
  if (v.typeId() != QMetaType::QVariantMap) return std::nullopt;
  return v.toMap();
}

}  // namespace tarn::platform
