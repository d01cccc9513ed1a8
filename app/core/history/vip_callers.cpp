#include "app/core/history/vip_callers.h"

#include "app/core/records/cursor_page.h"
#include "app/platform/async/outcome.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonValue>
#include <QtCore/QRegularExpression>

namespace tarn::recents {

namespace {
class VipCallersApi : public core::RestGroup {
 public:
  using RestGroup::RestGroup;
};
core::ApiPath vipPath() { return core::ApiPath(QStringLiteral("me/vip-callers")); }
}  // namespace

std::optional<QString> normaliseVipNumber(const QString& text) {
  static const QRegularExpression separators(QStringLiteral("[\\s\\-.()\\[\\]]"));
  static const QRegularExpression shape(QStringLiteral("^\\+?\\d{2,20}$"));
  QString t = text;
  t.remove(separators);
  // \d would take other scripts' digits too; the list keeps ASCII digits only.
  for (const QChar c : t)
    if (c != u'+' && (c < u'0' || c > u'9')) return std::nullopt;
  return shape.match(t).hasMatch() ? std::optional<QString>(t) : std::nullopt;
}

QStringList vipCallersOf(const QJsonObject& reply) {
  const QJsonValue callers = reply.value(QStringLiteral("callers"));
  if (callers.isUndefined() || callers.isNull()) return {};
  if (!callers.isArray()) throw core::DecodeError("VipCallers: \"callers\" is not a list");
  QStringList out;
  for (const QJsonValue& v : callers.toArray()) {
    if (!v.isString()) throw core::DecodeError("VipCallers: \"callers\" holds an entry that is not text");
    out.append(v.toString());
  }
  return out;
}

std::optional<QStringList> toggledVipList(const QStringList& list, const QString& number, bool isVip) {
  if (isVip) {
    QStringList out = list;
    out.removeAll(number);
    return out;
  }
  if (list.size() >= kMaxVipCallers) return std::nullopt;
  return list + QStringList{number};
}

void VipCallersStore::takeTag(quint64 request, const QString& tag) {
  if (request < tagFrom_) return;
  tagFrom_ = request;
  tag_ = tag;
}

QCoro::Task<QStringList> VipCallersStore::load() {
  const quint64 seq = ++requests_;
  platform::RequestOptions request = api_->group<VipCallersApi>().compose(QStringLiteral("GET"), vipPath());
  QCoro::Task<platform::Response> sending = api_->group<VipCallersApi>().send(std::move(request));
  const platform::Response reply = co_await std::move(sending);
  const QString etag = reply.headers.value(QStringLiteral("etag"));
  takeTag(seq, etag.isEmpty() ? QStringLiteral("*") : etag);
  co_return vipCallersOf(core::RestGroup::objectOf(reply));
}

QCoro::Task<QStringList> VipCallersStore::save(QStringList callers) {
  QCoro::Task<platform::AsyncMutex::Lock> waiting = writes_.lock();
  const platform::AsyncMutex::Lock turn = co_await std::move(waiting);
  const QJsonObject body{{QStringLiteral("callers"), QJsonArray::fromStringList(callers)}};
  platform::RequestOptions request = api_->group<VipCallersApi>().compose(
      QStringLiteral("PUT"), vipPath(), {}, platform::RequestBody(body), {{QStringLiteral("If-Match"), tag_}});
  QCoro::Task<platform::Response> sending = api_->group<VipCallersApi>().send(std::move(request));
  const platform::Response reply = co_await std::move(sending);
  const QStringList stored = vipCallersOf(core::RestGroup::objectOf(reply));
  QCoro::Task<bool> reloading = platform::stepOrNote(
      [this]() -> QCoro::Task<void> {
        QCoro::Task<QStringList> loading = load();
        co_await std::move(loading);
      },
      "core.history", "the VIP callers were not reloaded");
  if (!co_await std::move(reloading)) takeTag(++requests_, QStringLiteral("*"));
  co_return stored;
}

}  // namespace tarn::recents
