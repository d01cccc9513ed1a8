#pragma once
// Declared records: a server record's fields are listed once, in an X-macro list, and that list
// gives the members, equality and the hash (here), and the strict reader, the writer and the text
// form (record_io.h, used by the record's .cpp).
//
//   #define TARN_SIP_SERVER_INFO(F) (each line but the last ending in a backslash)
//     F(QString, host, "host")
//     F(std::optional<int>, tlsPort, "tls_port")
//     F(QString, transport, "transport", QStringLiteral("wss"))
//   struct SipServerInfo {
//     TARN_RECORD(SipServerInfo, TARN_SIP_SERVER_INFO)
//     TARN_RECORD_JSON(SipServerInfo)
//   };
//   // sip_profile.cpp
//   TARN_RECORD_DEFINE(SipServerInfo)
//
// Each entry is F(type, member, JSON key[, default]). A field is
// - required when it has neither a default nor an optional type: a missing key or a value of
//   another kind throws core::DecodeError ("SipServerInfo: \"host\" is missing");
// - optional when its type is std::optional: absent or null reads as none, none is not written;
// - defaulted when it has a default: an absent key reads as the default.
// Types with commas need an alias. The struct stays an aggregate, members in list order.
// A record whose reader, writer or text form has rules of its own writes that function by hand
// (record_io.h's read, write and textForm help) instead of taking TARN_RECORD_DEFINE's.

#include "app/types/enums/value_record.h"

#include <QtCore/QJsonObject>
#include <QtCore/QString>

#include <cstddef>

namespace tarn::core::records {

// What the visitor of forEachField is handed for one field.
template <class R, class T>
struct FieldRef {
  using Type = T;
  const char* key;
  T R::*member;
  bool hasDefault;
};

template <class R>
bool equal(const R& a, const R& b) {
  bool same = true;
  R::forEachField([&](const auto& f) { same = same && a.*f.member == b.*f.member; });
  return same;
}

template <class R>
size_t hash(const R& r, size_t seed) {
  size_t h = seed;
  R::forEachField([&](const auto& f) { h = types::detail::combineHash(h, types::detail::hashOne(r.*f.member, seed)); });
  return h;
}

}  // namespace tarn::core::records

#define TARN_RECORD_MEMBER_(type, name, key, ...) type name{__VA_ARGS__};
#define TARN_RECORD_VISIT_(type, name, key, ...) \
  visit(::tarn::core::records::FieldRef<Self_, type>{key, &Self_::name, false __VA_OPT__(|| true)});

// Members, forEachField, ==, qHash and the text form's declaration.
#define TARN_RECORD(Type, LIST)                                                                       \
  LIST(TARN_RECORD_MEMBER_)                                                                           \
  template <class Visit>                                                                              \
  static void forEachField(Visit&& visit) {                                                           \
    using Self_ = Type;                                                                               \
    LIST(TARN_RECORD_VISIT_)                                                                          \
  }                                                                                                   \
  QString toString() const;                                                                           \
  friend bool operator==(const Type& a, const Type& b) { return ::tarn::core::records::equal(a, b); } \
  friend size_t qHash(const Type& r, size_t seed = 0) { return ::tarn::core::records::hash(r, seed); }

// The JSON reader and writer's declarations.
#define TARN_RECORD_JSON(Type)                \
  static Type fromJson(const QJsonObject& o); \
  QJsonObject toJson() const;
