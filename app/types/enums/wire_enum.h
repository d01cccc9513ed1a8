#pragma once
// WireEnum<E>: a server-model enumeration field as read from JSON.
//
// A known wire value holds its member. Any other JSON value (a newer server's member, a number,
// null) reads as E::unknownValue and keeps the JSON value it came as; writing it back gives that
// same JSON value, so a record read from a newer server survives a read-modify-write unchanged.
// Only an unknown value that was never read (set by code, or default-constructed) fails to write:
// toWire()/toJson() throw WireValueError, a programming error.
//
// Equality and hashing take the kept JSON value into account: two unknown values compare equal
// only when they came as the same JSON value.

#include "app/types/enums/enum_traits.h"

#include <QJsonValue>

namespace tarn::types {

template <ServerEnumeration E>
class WireEnum {
 public:
  WireEnum() = default;
  WireEnum(E member) : member_(member) {}  // NOLINT(google-explicit-constructor): a member is a value

  static WireEnum fromWire(const QString& wire) { return fromJson(QJsonValue(wire)); }

  static WireEnum fromJson(const QJsonValue& json) {
    WireEnum result;
    result.member_ = json.isString() ? tarn::types::fromWire<E>(json.toString()) : E::unknownValue;
    if (result.member_ == E::unknownValue) result.read_ = json;
    return result;
  }

  E value() const { return member_; }
  bool isUnknown() const { return member_ == E::unknownValue; }
  // The JSON value an unknown member was read from; undefined for a known member.
  const QJsonValue& readValue() const { return read_; }

  // The wire text: the member's wire value, or the text an unknown value was read from.
  QString toWire() const {
    if (isUnknown() && read_.isString()) return read_.toString();
    return tarn::types::toWire(member_);
  }

  QJsonValue toJson() const {
    if (isUnknown() && !read_.isUndefined()) return read_;
    return QJsonValue(tarn::types::toWire(member_));
  }

  // Text form: the wire value, or "Name.$unknown".
  QString toText() const { return tarn::types::toText(member_); }

  friend bool operator==(const WireEnum& a, const WireEnum& b) { return a.member_ == b.member_ && a.read_ == b.read_; }
  friend bool operator==(const WireEnum& a, E b) { return a.member_ == b; }

  friend size_t qHash(const WireEnum& v, size_t seed = 0) {
    return v.isUnknown() ? ::qHash(v.read_, seed) : tarn::types::qHash(v.member_, seed);
  }

 private:
  E member_ = E::unknownValue;
  QJsonValue read_{QJsonValue::Undefined};
};

}  // namespace tarn::types
