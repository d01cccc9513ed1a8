#pragma once
// The reader, the writer and the text form of declared records (record.h). Included by the
// records' .cpp files only.
//
// Field kinds: QString, bool, int, qint64, double, QDateTime (ISO 8601, written in UTC with
// milliseconds), ServerTime (ISO 8601 kept as the server's text: cursors and microsecond times),
// SecretText (text; prints "<redacted>"), WireEnum (an unknown value is kept as it came),
// QJsonArray, QJsonObject and QJsonValue (taken as they are), other declared records, QList of any of
// these, and std::optional or Shared (shared_field.h) of any of these.

#include "app/core/records/cursor_page.h"
#include "app/core/records/record.h"
#include "app/core/records/server_time.h"
#include "app/core/records/shared_field.h"
#include "app/types/enums/text_form.h"
#include "app/types/enums/wire_enum.h"

#include <QtCore/QByteArray>
#include <QtCore/QDateTime>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QJsonValue>
#include <QtCore/QList>
#include <QtCore/QString>

#include <concepts>
#include <optional>
#include <type_traits>

namespace tarn::core::records {

// One place a value is read from: the key of a record, or an entry of the list under that key.
class Slot {
 public:
  Slot(const QString& record, const char* key, bool entry = false) : record_(record), key_(key), entry_(entry) {}
  Slot entry() const { return Slot(record_, key_, true); }
  // "<record>: "<key>" is not <noun>", or "holds an entry that is not <noun>" inside a list.
  [[noreturn]] void wrongKind(const char* noun) const;
  [[noreturn]] void fail(const char* problem) const;

 private:
  const QString& record_;
  const char* key_;
  bool entry_;
};

QString readText(const Slot& s, const QJsonValue& v);
bool readBool(const Slot& s, const QJsonValue& v);
int readInt(const Slot& s, const QJsonValue& v);
qint64 readInt64(const Slot& s, const QJsonValue& v);
double readDouble(const Slot& s, const QJsonValue& v);
QDateTime readDateTime(const Slot& s, const QJsonValue& v);
ServerTime readServerTime(const Slot& s, const QJsonValue& v);
QJsonObject readObject(const Slot& s, const QJsonValue& v);
QJsonArray readArray(const Slot& s, const QJsonValue& v);
QString writtenTime(const QDateTime& t);

template <class T>
struct FieldIO;

template <>
struct FieldIO<QString> {
  static QString read(const Slot& s, const QJsonValue& v) { return readText(s, v); }
  static QJsonValue write(const QString& v) { return v; }
};
template <>
struct FieldIO<bool> {
  static bool read(const Slot& s, const QJsonValue& v) { return readBool(s, v); }
  static QJsonValue write(bool v) { return v; }
};
template <>
struct FieldIO<int> {
  static int read(const Slot& s, const QJsonValue& v) { return readInt(s, v); }
  static QJsonValue write(int v) { return v; }
};
template <>
struct FieldIO<qint64> {
  static qint64 read(const Slot& s, const QJsonValue& v) { return readInt64(s, v); }
  static QJsonValue write(qint64 v) { return v; }
};
template <>
struct FieldIO<double> {
  static double read(const Slot& s, const QJsonValue& v) { return readDouble(s, v); }
  static QJsonValue write(double v) { return v; }
};
template <>
struct FieldIO<QDateTime> {
  static QDateTime read(const Slot& s, const QJsonValue& v) { return readDateTime(s, v); }
  static QJsonValue write(const QDateTime& v) { return writtenTime(v); }
};
template <>
struct FieldIO<ServerTime> {
  static ServerTime read(const Slot& s, const QJsonValue& v) { return readServerTime(s, v); }
  static QJsonValue write(const ServerTime& v) { return v.text(); }
};
template <>
struct FieldIO<types::SecretText> {
  static types::SecretText read(const Slot& s, const QJsonValue& v) { return types::SecretText(readText(s, v)); }
  static QJsonValue write(const types::SecretText& v) { return v.reveal(); }
};
template <>
struct FieldIO<QJsonObject> {
  static QJsonObject read(const Slot& s, const QJsonValue& v) { return readObject(s, v); }
  static QJsonValue write(const QJsonObject& v) { return v; }
};
template <>
struct FieldIO<QJsonArray> {
  static QJsonArray read(const Slot& s, const QJsonValue& v) { return readArray(s, v); }
  static QJsonValue write(const QJsonArray& v) { return v; }
};
// Any JSON value, taken as it is (an undefined one is not written).
template <>
struct FieldIO<QJsonValue> {
  static QJsonValue read(const Slot&, const QJsonValue& v) { return v; }
  static QJsonValue write(const QJsonValue& v) { return v; }
};
template <class E>
struct FieldIO<types::WireEnum<E>> {
  static types::WireEnum<E> read(const Slot&, const QJsonValue& v) { return types::WireEnum<E>::fromJson(v); }
  static QJsonValue write(const types::WireEnum<E>& v) { return v.toJson(); }
};
template <class T>
struct FieldIO<QList<T>> {
  static QList<T> read(const Slot& s, const QJsonValue& v) {
    QList<T> out;
    const Slot entry = s.entry();
    for (const QJsonValue& item : readArray(s, v)) out.append(FieldIO<T>::read(entry, item));
    return out;
  }
  static QJsonValue write(const QList<T>& list) {
    QJsonArray out;
    for (const T& item : list) out.append(FieldIO<T>::write(item));
    return out;
  }
};
// Another declared record.
template <class T>
requires requires(const T& v, const QJsonObject& o) {
  { T::fromJson(o) } -> std::same_as<T>;
  { v.toJson() } -> std::same_as<QJsonObject>;
}
struct FieldIO<T> {
  static T read(const Slot& s, const QJsonValue& v) { return T::fromJson(readObject(s, v)); }
  static QJsonValue write(const T& v) { return v.toJson(); }
};

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};
template <class T>
struct IsOptional<Shared<T>> : std::true_type {};

// Reads a declared record; `name` names it in errors.
template <class R>
R read(const QJsonObject& o, const QString& name) {
  R r;
  R::forEachField([&](const auto& f) {
    using T = typename std::decay_t<decltype(f)>::Type;
    const QJsonValue v = o.value(QLatin1String(f.key));
    const Slot slot(name, f.key);
    if constexpr (IsOptional<T>::value) {
      if (!v.isUndefined() && !v.isNull()) r.*f.member = FieldIO<typename T::value_type>::read(slot, v);
    } else {
      if (v.isUndefined()) {
        if (!f.hasDefault) slot.fail("is missing");
      } else {
        r.*f.member = FieldIO<T>::read(slot, v);
      }
    }
  });
  return r;
}

// Writes a declared record: every field but the optional ones that are none (QJsonObject keeps
// the keys in alphabetical order).
template <class R>
QJsonObject write(const R& r) {
  QJsonObject o;
  R::forEachField([&](const auto& f) {
    using T = typename std::decay_t<decltype(f)>::Type;
    if constexpr (IsOptional<T>::value) {
      if (r.*f.member) o.insert(QLatin1String(f.key), FieldIO<typename T::value_type>::write(*(r.*f.member)));
    } else {
      o.insert(QLatin1String(f.key), FieldIO<T>::write(r.*f.member));
    }
  });
  return o;
}

// Fills the defaulted fields that `o` lacks with their values in `defaults`.
template <class R>
void fillDefaults(QJsonObject& o, const R& defaults) {
  R::forEachField([&](const auto& f) {
    using T = typename std::decay_t<decltype(f)>::Type;
    if constexpr (!IsOptional<T>::value) {
      if (f.hasDefault && !o.contains(QLatin1String(f.key)))
        o.insert(QLatin1String(f.key), FieldIO<T>::write(defaults.*f.member));
    }
  });
}

// Whether `o` has every required key of R (the keys that mark it as one).
template <class R>
bool hasRequiredKeys(const QJsonObject& o) {
  bool all = true;
  R::forEachField([&](const auto& f) {
    using T = typename std::decay_t<decltype(f)>::Type;
    if constexpr (!IsOptional<T>::value) {
      if (!f.hasDefault) all = all && o.contains(QLatin1String(f.key));
    }
  });
  return all;
}

// The text of one field's value in a text form.
template <class T>
QString fieldText(const T& v) {
  if constexpr (std::is_same_v<T, QDateTime>) {
    return writtenTime(v);
  } else if constexpr (std::is_same_v<T, QByteArray>) {
    return QStringLiteral("%1 bytes").arg(v.size());
  } else if constexpr (std::is_same_v<T, QJsonObject>) {
    return QStringLiteral("{…}");
  } else if constexpr (std::is_same_v<T, QJsonArray>) {
    return QStringLiteral("[…]");
  } else if constexpr (requires { v.toString(); } && !std::is_same_v<T, QString>) {
    return v.toString();  // records, SecretText ("<redacted>"), ServerTime
  } else if constexpr (requires { v.begin(); } && !std::is_same_v<T, QString>) {
    QString out = QStringLiteral("[");
    for (auto it = v.begin(); it != v.end(); ++it) {
      if (it != v.begin()) out += QStringLiteral(", ");
      out += fieldText(*it);
    }
    return out + QLatin1Char(']');
  } else {
    return types::textOf(v);
  }
}

// "Name(key: value, …)", each field in list order; an optional field that is none is left out.
template <class R>
QString textForm(const R& r, QStringView name) {
  types::TextForm form(name);
  R::forEachField([&](const auto& f) {
    using T = typename std::decay_t<decltype(f)>::Type;
    const QString label = QLatin1String(f.key) + QStringLiteral(": ");
    if constexpr (IsOptional<T>::value) {
      if (r.*f.member) form.add(QStringView(label), fieldText(*(r.*f.member)));
    } else {
      form.add(QStringView(label), fieldText(r.*f.member));
    }
  });
  return form.str();
}

}  // namespace tarn::core::records

// The generated reader, writer and text form; the record's name in errors and text is the type's.
#define TARN_RECORD_DEFINE_JSON(Type)                                                                               \
  Type Type::fromJson(const QJsonObject& o) { return ::tarn::core::records::read<Type>(o, QStringLiteral(#Type)); } \
  QJsonObject Type::toJson() const { return ::tarn::core::records::write(*this); }
#define TARN_RECORD_DEFINE_TEXT(Type) \
  QString Type::toString() const { return ::tarn::core::records::textForm(*this, u"" #Type); }
#define TARN_RECORD_DEFINE(Type) \
  TARN_RECORD_DEFINE_JSON(Type)  \
  TARN_RECORD_DEFINE_TEXT(Type)
