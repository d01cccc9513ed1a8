#pragma once
// The reader and writer of the chat records (declared with TARN_RECORD). They differ from the
// shared ones in three rules of the chat server's records: an integer is any JSON number,
// truncated toward zero (4.7 reads as 4); times are ChatTime (microseconds); and the writer
// puts every key, an absent value as null. There are no defaults: a field is required unless
// its type is std::optional, and a wrong kind fails under any key, optional ones included.
// Included by the chat records' .cpp files only.

#include "app/chat/model/chat_time.h"
#include "app/core/records/record_io.h"

#include <QtCore/QByteArray>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QJsonValue>
#include <QtCore/QList>

#include <cmath>
#include <concepts>

namespace tarn::chat::io {

using core::records::Slot;

qint64 readTruncated(const Slot& s, const QJsonValue& v);
ChatTime readTime(const Slot& s, const QJsonValue& v);

template <class T>
struct Field : core::records::FieldIO<T> {};

template <>
struct Field<qint64> {
  static qint64 read(const Slot& s, const QJsonValue& v) { return readTruncated(s, v); }
  static QJsonValue write(qint64 v) { return v; }
};
template <>
struct Field<ChatTime> {
  static ChatTime read(const Slot& s, const QJsonValue& v) { return readTime(s, v); }
  static QJsonValue write(const ChatTime& v) { return v.text(); }
};
template <class T>
struct Field<QList<T>> {
  static QList<T> read(const Slot& s, const QJsonValue& v) {
    QList<T> out;
    const Slot entry = s.entry();
    for (const QJsonValue& item : core::records::readArray(s, v)) out.append(Field<T>::read(entry, item));
    return out;
  }
  static QJsonValue write(const QList<T>& list) {
    QJsonArray out;
    for (const T& item : list) out.append(Field<T>::write(item));
    return out;
  }
};

// Another record: its failure is told with the key that holds it.
template <class T>
requires requires(const T& v, const QJsonObject& o) {
  { T::fromJson(o) } -> std::same_as<T>;
  { v.toJson() } -> std::same_as<QJsonObject>;
}
struct Field<T> {
  static T read(const Slot& s, const QJsonValue& v) {
    const QJsonObject o = core::records::readObject(s, v);
    try {
      return T::fromJson(o);
    } catch (const core::DecodeError& e) {
      s.fail((QByteArrayLiteral("does not decode (") + e.what() + ')').constData());
    }
  }
  static QJsonValue write(const T& v) { return v.toJson(); }
};

template <class R>
R read(const QJsonObject& o, const QString& name) {
  R r;
  R::forEachField([&](const auto& f) {
    using T = typename std::decay_t<decltype(f)>::Type;
    const QJsonValue v = o.value(QLatin1String(f.key));
    const Slot slot(name, f.key);
    if constexpr (core::records::IsOptional<T>::value) {
      if (!v.isUndefined() && !v.isNull()) r.*f.member = Field<typename T::value_type>::read(slot, v);
    } else {
      if (v.isUndefined() || v.isNull()) slot.fail("is missing");
      r.*f.member = Field<T>::read(slot, v);
    }
  });
  return r;
}

template <class R>
QJsonObject write(const R& r) {
  QJsonObject o;
  R::forEachField([&](const auto& f) {
    using T = typename std::decay_t<decltype(f)>::Type;
    if constexpr (core::records::IsOptional<T>::value) {
      const auto& value = r.*f.member;
      o.insert(QLatin1String(f.key),
               value ? Field<typename T::value_type>::write(*value) : QJsonValue(QJsonValue::Null));
    } else {
      o.insert(QLatin1String(f.key), Field<T>::write(r.*f.member));
    }
  });
  return o;
}

}  // namespace tarn::chat::io

#define TARN_CHAT_RECORD_DEFINE(Type)                                                                          \
  Type Type::fromJson(const QJsonObject& o) { return ::tarn::chat::io::read<Type>(o, QStringLiteral(#Type)); } \
  QJsonObject Type::toJson() const { return ::tarn::chat::io::write(*this); }                                  \
  TARN_RECORD_DEFINE_TEXT(Type)
