/*
 * Checks server text as typed and turns it into a host and a base URL. validateServerAddress does
 * the parsing and stops at the first problem, which it returns as an error value;
 * serverAddressHost and serverAddressError each hand out one half of its result.
 * effectiveServerUrl picks between the locked, current and typed server, and validServerUrl wraps
 * it with a check before and a normalization after. No function keeps state between calls.
 */
#include "app/core/accounts/server_address.h"

#include "app/core/support/transport_rules.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QUrl>

#include <arpa/inet.h>

namespace tarn::core {

namespace {

ServerAddress failed(ServerAddressError e, bool insecure = false) {
  ServerAddress a;
  a.error = e;
  a.insecureScheme = insecure;
  return a;
}

}  // namespace

bool isIpv6Literal(const QString& text) {
  // inet_pton takes exactly the textual forms of RFC 4291 section 2.2, and no zone index
  // ("fe80::1%eth0"), which QHostAddress would accept.
  const QByteArray bytes = text.toUtf8();
  // The C call stops at the first NUL, so without this test "::1" followed by NUL and more text
  // would pass as "::1".
  if (bytes.isEmpty() || bytes.contains('\0')) return false;
  in6_addr address{};
  return ::inet_pton(AF_INET6, bytes.constData(), &address) == 1;
}

// Text made only of digits and dots is judged as IPv4 and never as a name: "1.2.3" fails on its
// three parts, although each part would pass as a label.
bool isValidHostName(const QString& text) {
  static const QRegularExpression label(QStringLiteral("^[A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9])?$"));
  static const QRegularExpression digitsAndDots(QStringLiteral("^[0-9.]+$"));
  static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
  if (text.isEmpty() || text.size() > 253) return false;
  const QStringList parts = text.split(u'.');
  if (digitsAndDots.match(text).hasMatch()) {
    if (parts.size() != 4) return false;
    for (const QString& p : parts)
      if (p.isEmpty() || p.size() > 3 || !digits.match(p).hasMatch() || p.toInt() > 255) return false;
    return true;
  }
  // An empty part fails the label pattern, so "a..b" and a trailing dot are refused; a label holds
  // at most 1 + 61 + 1 = 63 characters.
  for (const QString& p : parts)
    if (!label.match(p).hasMatch()) return false;
  return true;
}

ServerAddress validateServerAddress(const QString& input) {
  QString text = input.trimmed();
  if (text.isEmpty()) return failed(ServerAddressError::empty);
  for (QChar c : text)
    if (c.isSpace()) return failed(ServerAddressError::space);
  std::optional<QString> scheme;
  const qsizetype sep = text.indexOf(QLatin1String("://"));
  if (sep >= 0) {
    scheme = text.left(sep).toLower();
    if (*scheme != u"http" && *scheme != u"https") return failed(ServerAddressError::scheme);
    text = text.mid(sep + 3);
  }
  // Path, query and fragment are dropped, not refused: "example.com/app?x=1" leaves "example.com".
  // An '@' behind the first slash is therefore gone before the next test.
  const qsizetype cut = text.indexOf(QRegularExpression(QStringLiteral("[/?#]")));
  if (cut >= 0) text = text.left(cut);
  if (text.contains(u'@') || text.contains(u'\\')) return failed(ServerAddressError::path);

  QString host;
  std::optional<QString> port;
  if (text.startsWith(u'[')) {
    const qsizetype close = text.indexOf(u']');
    if (close < 0) return failed(ServerAddressError::invalid);
    const QString inner = text.mid(1, close - 1);
    const QString rest = text.mid(close + 1);
    if (!rest.isEmpty() && !rest.startsWith(u':')) return failed(ServerAddressError::invalid);
    // "[::1]:" yields a port that is present but empty, which the digit test below refuses.
    if (!rest.isEmpty()) port = rest.mid(1);
    if (inner.isEmpty() || inner.contains(u'%') || !isIpv6Literal(inner)) return failed(ServerAddressError::invalid);
    host = u'[' + inner.toLower() + u']';
  } else {
    const QStringList parts = text.split(u':');
    // An IPv6 address needs its brackets here: a bare "::1" splits into three parts and is
    // invalid.
    if (parts.size() > 2) return failed(ServerAddressError::invalid);
    host = parts[0].toLower();
    if (!isValidHostName(host)) return failed(ServerAddressError::invalid);
    if (parts.size() == 2) port = parts[1];
  }
  if (port) {
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    // The length test comes before toInt, so the number converted has at most five digits and
    // cannot overflow.
    if (!digits.match(*port).hasMatch() || port->size() > 5 || port->toInt() < 1 || port->toInt() > 65535)
      return failed(ServerAddressError::port);
  }
  // This comes last because it needs the parsed host. An absent scheme does not equal "http", so
  // "example.com" alone passes.
  if (scheme == u"http" && !isLoopbackHost(host)) return failed(ServerAddressError::scheme, true);
  ServerAddress a;
  a.host = port ? host + u':' + *port : host;
  a.scheme = scheme;
  return a;
}

std::optional<QString> serverAddressHost(const QString& text) { return validateServerAddress(text).host; }

std::optional<ServerAddressError> serverAddressError(const QString& text) { return validateServerAddress(text).error; }

// Returns the user's text rather than QUrl's rendering, so letter case and a path survive; only
// outer spaces and trailing slashes go.
std::optional<QString> normalizeServerUrl(const QString& input) {
  QString text = input.trimmed();
  if (text.isEmpty()) return std::nullopt;
  if (!text.contains(QLatin1String("://"))) text = QStringLiteral("https://") + text;
  const QUrl url(text, QUrl::StrictMode);
  if (!url.isValid() || url.host().isEmpty()) return std::nullopt;
  const QString scheme = url.scheme().toLower();
  if (scheme != u"http" && scheme != u"https") return std::nullopt;
  if (!isSecureOrLoopback(url)) return std::nullopt;
  while (text.endsWith(u'/')) text.chop(1);
  return text;
}

QString serverHostPort(const QString& input) {
  const QUrl url(input.trimmed(), QUrl::StrictMode);
  if (!url.isValid() || url.host().isEmpty()) return {};
  QString host = url.host();
  // QUrl::host() returns an IPv6 address without its brackets; without them the port would run
  // into the address.
  if (host.contains(u':')) host = u'[' + host + u']';
  const int defaultPort = url.scheme().toLower() == u"https" ? 443 : 80;
  if (url.port() != -1 && url.port() != defaultPort) host += u':' + QString::number(url.port());
  return host;
}

QString composeServerUrl(const QString& host, const std::optional<QString>& scheme) {
  return scheme.value_or(QStringLiteral("https")) + QStringLiteral("://") + host;
}

QString effectiveServerUrl(const ServerFieldInputs& in) {
  if (in.lockedServer && !in.lockedServer->isEmpty()) return *in.lockedServer;
  const QString typed = serverAddressHost(in.fieldText).value_or(in.fieldText.trimmed());
  if (!in.currentBaseUrl.isEmpty() && typed == serverHostPort(in.currentBaseUrl)) {
    const QString currentScheme = QUrl(in.currentBaseUrl).scheme().toLower();
    if (!in.chosenScheme || *in.chosenScheme == currentScheme) return in.currentBaseUrl;
  }
  return composeServerUrl(typed, in.chosenScheme);
}

// The field is checked first because effectiveServerUrl falls back to the raw text when it is
// invalid. Normalizing afterwards catches what the field check cannot see, such as a chosen "http"
// for a host that is not loopback.
std::optional<QString> validServerUrl(const ServerFieldInputs& in) {
  if (serverAddressError(in.fieldText)) return std::nullopt;
  return normalizeServerUrl(effectiveServerUrl(in));
}

QString serverAddressErrorText(const ServerAddress& a) {
  if (!a.error) return {};
  // Tested before the switch because this case shares the error `scheme`, whose general text would
  // not explain the refusal.
  if (a.insecureScheme)
    return QStringLiteral("Plain http is allowed only for this computer (localhost, 127.0.0.1, ::1); use https");
  switch (*a.error) {
    case ServerAddressError::empty:
      return QStringLiteral("Enter the server address");
    case ServerAddressError::space:
      return QStringLiteral("The server address cannot contain spaces");
    case ServerAddressError::scheme:
      return QStringLiteral("The server address must start with https:// or nothing");
    case ServerAddressError::path:
      return QStringLiteral("The server address cannot contain a user name or \\");
    case ServerAddressError::port:
      return QStringLiteral("The port must be a number from 1 to 65535");
    case ServerAddressError::invalid:
      return QStringLiteral("This is not a valid host name or address");
  }
  return {};
}

}  // namespace tarn::core
