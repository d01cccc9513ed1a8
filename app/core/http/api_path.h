#pragma once
// Paths of REST calls. Every value put into a path goes through ApiPath::id(), which
// percent-encodes it as one path segment ("/" becomes "%2F"), so that an id from the server or
// the user never changes which route is called. Ids that no encoding keeps in place (empty, "."
// and "..", which the URL layer decodes and resolves even as "%2E%2E") are refused.
//
//   ApiPath("prompts").id(promptId).seg("audio").str()  ->  "/api/v1/prompts/p%2F1/audio"

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QUrl>

#include <optional>
#include <stdexcept>

namespace tarn::core {

// An id that cannot be one path segment of its route.
struct InvalidPathSegment : std::invalid_argument {
  using std::invalid_argument::invalid_argument;
};

// One path segment, percent-encoded (RFC 3986 unreserved characters stay as they are). Throws
// InvalidPathSegment for "", "." and "..".
QString encodePathSegment(const QString& value);

class ApiPath {
 public:
  // `fixed` is a literal route under "/api/v1/" written by us ("me/status", "prompts").
  explicit ApiPath(const QString& fixed = {});
  ApiPath& seg(const QString& fixedSegment);  // another literal segment
  ApiPath& id(const QString& value);          // a value: one encoded segment (see encodePathSegment)
  ApiPath& id(qint64 value);
  ApiPath& trailingSlash();
  QString str() const;  // "/api/v1/..." already encoded, as RequestOptions::path expects

 private:
  QStringList segments_;
  bool trailingSlash_ = false;
};

// A blank group base URL gives the client's; an absolute one is used unchanged; a relative one
// is resolved against the client's base URL.
QString combineBaseUrls(const QString& clientBaseUrl, const QString& groupBaseUrl);

// The path after the first "/api/v1/" without trailing "/"; "" when the path ends in "/api/v1";
// none otherwise.
std::optional<QString> apiPathOf(const QUrl& uri);

}  // namespace tarn::core
