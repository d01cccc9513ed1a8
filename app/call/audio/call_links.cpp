/*
 * Fills a caller's name and number into a link template and gives the URL only when it is a valid
 * http or https address with a host.
 */
#include "app/call/public/call_links.h"

namespace tarn::call {

namespace {

// UTF-8, reserved characters percent-encoded, a space as "+".
QString queryComponent(const QString& value) {
  // Spaces are spared from encoding and then become "+"; a real plus is already "%2B" by then, so
  // "+49 30" gives "%2B49+30".
  return QString::fromLatin1(value.toUtf8().toPercentEncoding(QByteArray(" ")))
      .replace(QLatin1Char(' '), QLatin1Char('+'));
}

}  // namespace

std::optional<QUrl> buildCrmLink(const QString& urlTemplate, const QString& callerName, const QString& callerNumber) {
  const QString trimmed = urlTemplate.trimmed();
  if (trimmed.isEmpty()) return std::nullopt;
  QString text = trimmed;
  // Encoding also covers braces, so a number containing "{name}" is not filled in by the next
  // replacement.
  text.replace(QStringLiteral("{number}"), queryComponent(callerNumber));
  text.replace(QStringLiteral("{name}"), queryComponent(callerName));
  const QUrl url(text, QUrl::StrictMode);
  if (!url.isValid()) return std::nullopt;
  const QString scheme = url.scheme().toLower();
  if ((scheme != QLatin1String("https") && scheme != QLatin1String("http")) || url.host().isEmpty())
    return std::nullopt;
  return url;
}

}  // namespace tarn::call
