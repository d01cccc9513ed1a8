#include "app/core/http/api_path.h"

namespace tarn::core {

QString encodePathSegment(const QString& value) {
  // Encoding cannot help these: QUrl decodes "%2E" and removes dot-segments, and an empty id
  // gives "//", which servers fold into one slash.
  if (value.isEmpty() || value == u"." || value == u"..") {
    throw InvalidPathSegment(value.isEmpty() ? "a path id must not be empty"
                                             : "a path id must not be \"" + value.toStdString() + "\"");
  }
  return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

ApiPath::ApiPath(const QString& fixed) {
  for (const QString& s : fixed.split(u'/', Qt::SkipEmptyParts)) segments_.append(s);
}

ApiPath& ApiPath::seg(const QString& fixedSegment) {
  for (const QString& s : fixedSegment.split(u'/', Qt::SkipEmptyParts)) segments_.append(s);
  return *this;
}

ApiPath& ApiPath::id(const QString& value) {
  segments_.append(encodePathSegment(value));
  return *this;
}

ApiPath& ApiPath::id(qint64 value) { return id(QString::number(value)); }

ApiPath& ApiPath::trailingSlash() {
  trailingSlash_ = true;
  return *this;
}

QString ApiPath::str() const {
  QString out = QStringLiteral("/api/v1");
  for (const QString& s : segments_) out += u'/' + s;
  if (trailingSlash_) out += u'/';
  return out;
}

QString combineBaseUrls(const QString& clientBaseUrl, const QString& groupBaseUrl) {
  const QString group = groupBaseUrl.trimmed();
  if (group.isEmpty()) return clientBaseUrl;
  const QUrl g(group);
  if (g.isRelative()) return QUrl(clientBaseUrl).resolved(g).toString();
  return group;
}

std::optional<QString> apiPathOf(const QUrl& uri) {
  const QString path = uri.path(QUrl::FullyEncoded);
  const qsizetype at = path.indexOf(QLatin1String("/api/v1/"));
  if (at < 0) {
    if (path.endsWith(QLatin1String("/api/v1"))) return QString();
    return std::nullopt;
  }
  QString rest = path.mid(at + 8);
  while (rest.endsWith(u'/')) rest.chop(1);
  return rest;
}

}  // namespace tarn::core
