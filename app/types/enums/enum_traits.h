#pragma once
// The one mechanism behind every application enumeration.
//
// An enumeration is declared once, as a line of a .def list (see platform_call_enums.def):
//   TARN_ENUM(NetState, online, offline, reconnecting)
//   TARN_ENUM_AS(AdminConsoleTab, "_Tab")          -- C++ name differs from the printed name
//   TARN_WIRE_ENUM(TrunkState, up, down, ...)      -- server-model enumeration with wire values
// The area header expands the list into `enum class` declarations plus an EnumTraits
// specialisation; the area .cpp expands the same list into the name tables (built once, on
// first use, from the stringified member list). Nothing here is written per enumeration.
//
// Forms of a member m of enumeration N:
//   toText(m)      "N.m" (log lines, diagnostics); for server-model enumerations the wire value,
//                  and "N.$unknown" for the unknown member
//   memberName(m)  "m"; the stored form (secure store, own JSON files); fromName() reads it back
//                  and gives nothing for a name that is not a member
//   toWire(m)      server-model only: the snake-case wire value; throws WireValueError for the
//                  unknown member; fromWire() maps any text it does not know to N::unknownValue
// The C++ member `unknownValue` is the member printed as `$unknown`; it is always
// the last one. A member whose C++ spelling ends in "_" (private_, delete_, auto_) prints without it.
//
// Values read from the server should be held in WireEnum<E> (wire_enum.h), which keeps the text
// of an unknown value so that a read-modify-write sends it back unchanged.
//
// Thread safety: the tables are immutable after their thread-safe first construction.

#include <QtCore/qhashfunctions.h>
#include <QString>
#include <QStringView>

#include <array>
#include <cstddef>
#include <optional>
#include <stdexcept>
#include <utility>

namespace tarn::types {

class EnumInfo;  // defined in enum_traits.cpp

// Writing the unknown member of a server-model enumeration: a programming error.
class WireValueError : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

template <class E>
struct EnumTraits;  // specialised by TARN_DECLARE_ENUM_ for every enumeration

template <class E>
concept Enumeration = requires {
  EnumTraits<E>::info();
};

template <class E>
concept ServerEnumeration = Enumeration<E> && EnumTraits<E>::isWire;

namespace detail {
QString enumName(const EnumInfo& info);
int memberCount(const EnumInfo& info);
QString memberName(const EnumInfo& info, int index);
QString text(const EnumInfo& info, int index);
QString wire(const EnumInfo& info, int index);              // throws WireValueError when the member has none
int indexOfMember(const EnumInfo& info, QStringView name);  // -1 when absent
int indexOfWire(const EnumInfo& info, QStringView wire);    // -1 when absent
}  // namespace detail

// The enumeration's printed name ("NetState", "_Tab").
template <Enumeration E>
QString enumName() {
  return detail::enumName(EnumTraits<E>::info());
}

template <Enumeration E>
constexpr int memberCount() {
  return EnumTraits<E>::count;
}

// Every member in declaration order (the unknown member last for server-model enumerations).
template <Enumeration E>
constexpr std::array<E, EnumTraits<E>::count> allMembers() {
  return []<std::size_t... I>(std::index_sequence<I...>) { return std::array<E, sizeof...(I)>{static_cast<E>(I)...}; }
  (std::make_index_sequence<EnumTraits<E>::count>{});
}

template <Enumeration E>
QString toText(E member) {
  return detail::text(EnumTraits<E>::info(), static_cast<int>(member));
}

template <Enumeration E>
QString memberName(E member) {
  return detail::memberName(EnumTraits<E>::info(), static_cast<int>(member));
}

template <Enumeration E>
std::optional<E> fromName(QStringView name) {
  const int i = detail::indexOfMember(EnumTraits<E>::info(), name);
  if (i < 0) return std::nullopt;
  return static_cast<E>(i);
}

template <ServerEnumeration E>
E fromWire(QStringView wire) {
  const int i = detail::indexOfWire(EnumTraits<E>::info(), wire);
  return i < 0 ? E::unknownValue : static_cast<E>(i);
}

template <ServerEnumeration E>
QString toWire(E member) {
  return detail::wire(EnumTraits<E>::info(), static_cast<int>(member));
}

// Members hash by position, so enumerations can key a QHash or QSet. The seed has no default so
// that Qt's own one-argument fallback does not compete with this overload.
template <Enumeration E>
constexpr size_t qHash(E member, size_t seed) noexcept {
  return ::qHash(static_cast<int>(member), seed);
}

}  // namespace tarn::types

// ---- expansion of the .def lists (enum_declare.inc, enum_define.inc) ----

#define TARN_DECLARE_ENUM_(Cpp, Wire, ...)                  \
  enum class Cpp : int { __VA_ARGS__ };                     \
  template <>                                               \
  struct EnumTraits<Cpp> {                                  \
    struct Counter {                                        \
      enum : int { __VA_ARGS__ __VA_OPT__(, ) tarnCount_ }; \
    };                                                      \
    static constexpr bool isWire = Wire;                    \
    static constexpr int count = Counter::tarnCount_;       \
    static const EnumInfo& info();                          \
  };

namespace tarn::types::detail {
// The tables of one enumeration, built from its printed name and stringified member list;
// they live as long as the program.
const EnumInfo& makeEnumInfo(const char* printedName, const char* memberList, bool wire);
}  // namespace tarn::types::detail

#define TARN_DEFINE_ENUM_(Cpp, Printed, Wire, ...)                                     \
  const EnumInfo& EnumTraits<Cpp>::info() {                                            \
    static const EnumInfo& tables = detail::makeEnumInfo(Printed, #__VA_ARGS__, Wire); \
    return tables;                                                                     \
  }
