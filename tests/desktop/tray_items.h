#pragma once
// The keys of a menu in the tray service's form, "-" for a separator.
#include <QtCore/QStringList>
#include <QtCore/QVariantList>
#include <QtCore/QVariantMap>

namespace tarn::test {

inline QStringList trayKeysOf(const QVariantList& items) {
  QStringList out;
  for (const QVariant& v : items)
    out.append(v.toMap().value("type").toString() == u"separator" ? QStringLiteral("-")
                                                                  : v.toMap().value("key").toString());
  return out;
}

}  // namespace tarn::test
