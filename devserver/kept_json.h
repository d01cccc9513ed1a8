#pragma once
// JSON forms of the data the stand-in server keeps in its state file (DevServer::addKeptPart).
// A struct takes part by a `keptFields(S& s, F f)` found next to it that calls f(name, field) for
// every field kept; texts, numbers, bytes (base64), JSON, lists, sets, maps by text and optionals
// of those nest as they please. load() is strict: a missing field or one of another kind fails the
// whole value, so that a part is taken whole or not at all.
#include "devserver/dev_server.h"

#include <QtCore/QByteArray>
#include <QtCore/QHash>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QJsonValue>
#include <QtCore/QList>
#include <QtCore/QMap>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <cmath>
#include <functional>
#include <optional>
#include <type_traits>

namespace tarn::devserver::kept {

template <class S>
concept Fields = requires(S& s) {
  keptFields(s, [](const char*, auto&) {});
};

inline QJsonValue save(const QString& v) { return v; }
inline QJsonValue save(const QByteArray& v) { return QString::fromLatin1(v.toBase64()); }
inline QJsonValue save(const QJsonObject& v) { return v; }
inline QJsonValue save(const QJsonArray& v) { return v; }
inline QJsonValue save(bool v) { return v; }
template <class N>
requires std::is_integral_v<N> QJsonValue save(N v) { return double(v); }
template <class T>
QJsonValue save(const QList<T>& v);
template <class T>
QJsonValue save(const QSet<T>& v);
template <class T>
QJsonValue save(const QHash<QString, T>& v);
template <class T>
QJsonValue save(const QMap<QString, T>& v);
template <class T>
QJsonValue save(const std::optional<T>& v);
template <Fields S>
QJsonValue save(const S& s);

inline bool load(const QJsonValue& j, QString& v) {
  if (!j.isString()) return false;
  v = j.toString();
  return true;
}
inline bool load(const QJsonValue& j, QByteArray& v) {
  if (!j.isString()) return false;
  auto decoded = QByteArray::fromBase64Encoding(j.toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
  if (!decoded) return false;
  v = std::move(decoded.decoded);
  return true;
}
inline bool load(const QJsonValue& j, QJsonObject& v) {
  if (!j.isObject()) return false;
  v = j.toObject();
  return true;
}
inline bool load(const QJsonValue& j, QJsonArray& v) {
  if (!j.isArray()) return false;
  v = j.toArray();
  return true;
}
inline bool load(const QJsonValue& j, bool& v) {
  if (!j.isBool()) return false;
  v = j.toBool();
  return true;
}
template <class N>
requires std::is_integral_v<N>
bool load(const QJsonValue& j, N& v) {
  if (!j.isDouble()) return false;
  const double d = j.toDouble();
  if (d != std::floor(d) || (std::is_unsigned_v<N> && d < 0)) return false;
  v = static_cast<N>(d);
  return true;
}
template <class T>
bool load(const QJsonValue& j, QList<T>& v);
template <class T>
bool load(const QJsonValue& j, QSet<T>& v);
template <class T>
bool load(const QJsonValue& j, QHash<QString, T>& v);
template <class T>
bool load(const QJsonValue& j, QMap<QString, T>& v);
template <class T>
bool load(const QJsonValue& j, std::optional<T>& v);
template <Fields S>
bool load(const QJsonValue& j, S& s);

template <class List>
QJsonValue saveItems(const List& v) {
  QJsonArray a;
  for (const auto& item : v) a.append(save(item));
  return a;
}
template <class Map>
QJsonValue saveEntries(const Map& v) {
  QJsonObject o;
  for (auto it = v.cbegin(); it != v.cend(); ++it) o.insert(it.key(), save(it.value()));
  return o;
}
template <class T>
QJsonValue save(const QList<T>& v) {
  return saveItems(v);
}
template <class T>
QJsonValue save(const QSet<T>& v) {
  return saveItems(v);
}
template <class T>
QJsonValue save(const QHash<QString, T>& v) {
  return saveEntries(v);
}
template <class T>
QJsonValue save(const QMap<QString, T>& v) {
  return saveEntries(v);
}
template <class T>
QJsonValue save(const std::optional<T>& v) {
  return v ? save(*v) : QJsonValue(QJsonValue::Null);
}
template <Fields S>
QJsonValue save(const S& s) {
  QJsonObject o;
  keptFields(const_cast<S&>(s),
             [&](const char* name, const auto& field) { o.insert(QLatin1String(name), save(field)); });
  return o;
}

template <class T, class Add>
bool loadItems(const QJsonValue& j, Add add) {
  if (!j.isArray()) return false;
  for (const QJsonValue& item : j.toArray()) {
    T t{};
    if (!load(item, t)) return false;
    add(std::move(t));
  }
  return true;
}
template <class Map>
bool loadEntries(const QJsonValue& j, Map& v) {
  if (!j.isObject()) return false;
  Map out;
  const QJsonObject o = j.toObject();
  for (auto it = o.begin(); it != o.end(); ++it)
    if (!load(it.value(), out[it.key()])) return false;
  v = std::move(out);
  return true;
}
template <class T>
bool load(const QJsonValue& j, QList<T>& v) {
  QList<T> out;
  if (!loadItems<T>(j, [&](T t) { out.append(std::move(t)); })) return false;
  v = std::move(out);
  return true;
}
template <class T>
bool load(const QJsonValue& j, QSet<T>& v) {
  QSet<T> out;
  if (!loadItems<T>(j, [&](T t) { out.insert(std::move(t)); })) return false;
  v = std::move(out);
  return true;
}
template <class T>
bool load(const QJsonValue& j, QHash<QString, T>& v) {
  return loadEntries(j, v);
}
template <class T>
bool load(const QJsonValue& j, QMap<QString, T>& v) {
  return loadEntries(j, v);
}
template <class T>
bool load(const QJsonValue& j, std::optional<T>& v) {
  if (j.isNull()) {
    v.reset();
    return true;
  }
  T t{};
  if (!load(j, t)) return false;
  v = std::move(t);
  return true;
}
template <Fields S>
bool load(const QJsonValue& j, S& s) {
  if (!j.isObject()) return false;
  const QJsonObject o = j.toObject();
  bool ok = true;
  keptFields(s, [&](const char* name, auto& field) { ok = ok && load(o.value(QLatin1String(name)), field); });
  return ok;
}

// A module's data kept whole under `name`: saved as it is, and taken only when all of it loads
// (else the module keeps what it had). `data` reaches it.
template <Fields T>
void keepWhole(DevServer& server, const QString& name, std::function<T&()> data) {
  server.addKeptPart(
      name, [data] { return save(data()); },
      [data](const QJsonValue& v) {
        T loaded{};
        if (!load(v, loaded)) return false;
        data() = std::move(loaded);
        return true;
      });
}

}  // namespace tarn::devserver::kept
