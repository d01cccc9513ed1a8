#include "app/sip/ua/uri_escape.h"

#include <QtCore/QByteArray>

#include <cstring>

namespace tarn::sip {
namespace {

bool isUnreserved(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
         c == '.' || c == '!' || c == '~' || c == '*' || c == '\'' || c == '(' || c == ')';
}

QString escapeWith(const QString& text, const char* extra) {
  static const char hex[] = "0123456789ABCDEF";
  QString out;
  const QByteArray utf8 = text.toUtf8();
  out.reserve(utf8.size());
  for (char ch : utf8) {
    const auto u = static_cast<unsigned char>(ch);
    if (u < 0x80 && (isUnreserved(ch) || std::strchr(extra, ch) != nullptr) && ch != 0) {
      out += QLatin1Char(ch);
    } else {
      out += u'%';
      out += QLatin1Char(hex[u >> 4]);
      out += QLatin1Char(hex[u & 15]);
    }
  }
  return out;
}

}  // namespace

QString escapeUriUser(const QString& user) { return escapeWith(user, "&=+$,;?/"); }
QString escapeUriParam(const QString& value) { return escapeWith(value, "[]/:&+$"); }

QString escapeUriHost(const QString& host) {
  QString out;
  for (QChar c : host) {
    const char16_t u = c.unicode();
    const bool ok = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '.' ||
                    u == '-' || u == ':' || u == '[' || u == ']';
    if (ok)
      out += c;
    else
      out += escapeWith(QString(c), "");
  }
  return out;
}

}  // namespace tarn::sip
