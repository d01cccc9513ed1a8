#include "app/core/accounts/me_profile.h"

#include "app/core/records/record_io.h"

namespace tarn::core {

namespace {
// The default writer leaves out absent values; these records write them as null.
template <class R>
QJsonObject withNulls(const R& r) {
  QJsonObject o = records::write(r);
  R::forEachField([&](const auto& f) {
    const QString key = QString::fromLatin1(f.key);
    if (!o.contains(key)) o.insert(key, QJsonValue::Null);
  });
  return o;
}
}  // namespace

PermissionGrant PermissionGrant::fromJson(const QJsonObject& o) {
  return records::read<PermissionGrant>(o, QStringLiteral("PermissionGrant"));
}
QJsonObject PermissionGrant::toJson() const { return withNulls(*this); }
TARN_RECORD_DEFINE_TEXT(PermissionGrant)

Region Region::fromJson(const QJsonObject& o) { return records::read<Region>(o, QStringLiteral("Region")); }
QJsonObject Region::toJson() const { return withNulls(*this); }
TARN_RECORD_DEFINE_TEXT(Region)

MeProfile MeProfile::fromJson(const QJsonObject& o) { return records::read<MeProfile>(o, QStringLiteral("MeProfile")); }
QJsonObject MeProfile::toJson() const { return withNulls(*this); }
TARN_RECORD_DEFINE_TEXT(MeProfile)

QCoro::Task<MeProfile> MeApi::fetchMe(platform::CancelToken cancel) const {
  platform::RequestOptions request = compose(QStringLiteral("GET"), ApiPath(QStringLiteral("me")));
  request.cancelToken = std::move(cancel);
  QCoro::Task<platform::Response> sending = send(std::move(request));
  const platform::Response reply = co_await std::move(sending);
  co_return MeProfile::fromJson(objectOf(reply));
}

QCoro::Task<void> MeApi::touchMe(platform::CancelToken cancel) const {
  platform::RequestOptions request = compose(QStringLiteral("GET"), ApiPath(QStringLiteral("me")));
  request.cancelToken = std::move(cancel);
  QCoro::Task<platform::Response> sending = send(std::move(request));
  co_await std::move(sending);
}

}  // namespace tarn::core
