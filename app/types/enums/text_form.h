#pragma once
// Text forms of value records (log lines, diagnostics) and the secret holder that keeps
// secrets out of them.
//
// A record prints as its name, "(", its parts and ")":
//   QString SipAccountConfig::toString() const {
//     return TextForm(u"SipAccountConfig").add(user + u'@' + domain + QLatin1String(" via ") +
//     wsUri).add(password).str();
//   }
// Parts are separated by the form's separator (", " unless given); an optional part that is none
// is left out together with its separator. Inside a text form an enumeration member prints as its
// bare member name. A field holding a password, token, key or credential is a SecretText: its
// text form is always "<redacted>", so no record built from it can print the secret.

#include "app/types/enums/enum_traits.h"
#include "app/types/enums/wire_enum.h"

#include <QList>
#include <QString>
#include <QStringView>

#include <optional>
#include <type_traits>
#include <vector>

namespace tarn::types {

inline constexpr QLatin1String kRedacted("<redacted>");

// A secret value: compares and hashes by value, prints only as "<redacted>". reveal() is for the
// code that sends or stores the secret, never for text.
class SecretText {
 public:
  SecretText() = default;
  explicit SecretText(QString secret) : secret_(std::move(secret)) {}
  const QString& reveal() const { return secret_; }
  bool isEmpty() const { return secret_.isEmpty(); }
  QString toString() const { return kRedacted.toString(); }
  friend bool operator==(const SecretText&, const SecretText&) = default;
  friend size_t qHash(const SecretText& s, size_t seed = 0) noexcept { return ::qHash(s.secret_, seed); }

 private:
  QString secret_;
};

// textOf: the text of one part.
inline QString textOf(const QString& s) { return s; }
inline QString textOf(QStringView s) { return s.toString(); }
inline QString textOf(const char16_t* s) { return QString::fromUtf16(s); }
inline QString textOf(const SecretText&) { return kRedacted.toString(); }
inline QString textOf(bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); }
QString textOf(double d);  // shortest form that reads back the same: 1.5, 2, 0.1

template <class T>
requires(std::is_integral_v<T> && !std::is_same_v<T, bool>) QString textOf(T n) { return QString::number(n); }

template <Enumeration E>
QString textOf(E member) {
  return memberName(member);
}

template <ServerEnumeration E>
QString textOf(const WireEnum<E>& v) {
  return memberName(v.value());
}

template <class T>
QString textOf(const std::optional<T>& v) {
  return v ? textOf(*v) : QStringLiteral("null");
}

// Lists print as "[a, b]".
template <class List>
requires requires(const List& l) { textOf(*l.begin()); }
QString textOf(const List& list) {
  QString out = QStringLiteral("[");
  bool first = true;
  for (const auto& item : list) {
    if (!first) out += QStringLiteral(", ");
    out += textOf(item);
    first = false;
  }
  return out + QLatin1Char(']');
}

class TextForm {
 public:
  explicit TextForm(QStringView record, QStringView separator = u", ")
      : out_(record.toString() + QLatin1Char('(')), separator_(separator.toString()) {}

  template <class T>
  TextForm& add(const T& value) {
    return append(QStringView(), textOf(value));
  }
  // A part with a label glued before it: add(u"active=", route) prints "active=earpiece".
  template <class T>
  TextForm& add(QStringView label, const T& value) {
    return append(label, textOf(value));
  }
  template <class T>
  TextForm& addOptional(const std::optional<T>& value) {
    return value ? add(*value) : *this;
  }
  template <class T>
  TextForm& addOptional(QStringView label, const std::optional<T>& value) {
    return value ? add(label, *value) : *this;
  }
  TextForm& redacted() { return append(QStringView(), kRedacted.toString()); }

  QString str() const { return out_ + QLatin1Char(')'); }

 private:
  TextForm& append(QStringView label, const QString& text);

  QString out_;
  QString separator_;
  bool empty_ = true;
};

// A styled text run: "b", "i", "c" for each flag set, in that order, then "(", text, ")".
QString styledRunText(bool bold, bool italic, bool code, const QString& text);

// SIP messages. cseq is the first value of the CSeq header, or none when the header is absent.
// Request: "INVITE (cseq 314)"; response: "180 Ringing (INVITE)".
QString sipRequestText(const QString& method, const std::optional<QString>& cseq);
QString sipResponseText(int statusCode, const QString& reasonPhrase, const std::optional<QString>& cseq);

}  // namespace tarn::types
