#include "app/call/features/door_phones.h"

#include "app/core/http/api_client.h"
#include "app/core/http/api_path.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/outcome.h"
#include "app/platform/async/timeout.h"
#include "app/platform/http/http_types.h"

namespace tarn::call {

namespace {

class DoorPhonesApi final : public core::RestGroup {
 public:
  using RestGroup::RestGroup;
  QCoro::Task<DoorPhonePage> page(std::optional<QString> cursor) const {
    platform::RequestOptions request =
        compose(QStringLiteral("GET"), core::ApiPath(QStringLiteral("me/door-phones")),
                {{QStringLiteral("cursor"), cursor}, {QStringLiteral("limit"), QStringLiteral("100")}});
    auto sending = send(std::move(request));
    const platform::Response reply = co_await std::move(sending);
    co_return DoorPhonePage::fromJson(objectOf(reply));
  }
  QCoro::Task<void> open(QString id) const {
    platform::RequestOptions request = compose(
        QStringLiteral("POST"), core::ApiPath(QStringLiteral("door-phones")).id(id).seg(QStringLiteral("open")));
    auto sending = send(std::move(request));
    co_await std::move(sending);
  }
  QCoro::Task<QByteArray> snapshot(QString id) const {
    platform::RequestOptions request = compose(
        QStringLiteral("GET"), core::ApiPath(QStringLiteral("door-phones")).id(id).seg(QStringLiteral("snapshot")));
    request.responseType = platform::ResponseType::bytes;
    auto sending = send(std::move(request));
    const platform::Response reply = co_await std::move(sending);
    co_return reply.bytes;
  }
};

}  // namespace

QCoro::Task<QList<DoorPhone>> fetchDoorPhones(std::shared_ptr<core::ApiClient> api, platform::TimerService& timers) {
  QCoro::Task<QList<DoorPhone>> loading = platform::valueOr(
      [&]() -> QCoro::Task<QList<DoorPhone>> {
        QList<DoorPhone> all;
        std::optional<QString> cursor;
        for (int page = 0; page < kDoorPhonePages; ++page) {
          auto fetching = platform::withTimeout(api->group<DoorPhonesApi>().page(cursor), kDoorPageTimeout, timers);
          const DoorPhonePage got = co_await std::move(fetching);
          all << got.items;
          if (!got.nextCursor || got.nextCursor->isEmpty()) break;
          cursor = got.nextCursor;
        }
        co_return all;
      },
      QList<DoorPhone>{}, "call.features", "the door phones were not loaded; none are shown");
  co_return co_await std::move(loading);
}

std::optional<DoorPhone> doorPhoneForCall(const QList<DoorPhone>& doors, const QString& remoteNumber) {
  const QString number = remoteNumber.trimmed();
  if (number.isEmpty()) return std::nullopt;
  for (const DoorPhone& d : doors)
    if (d.extension && *d.extension == number) return d;
  return std::nullopt;
}

QCoro::Task<DoorOpenText> openDoor(std::shared_ptr<core::ApiClient> api, QString doorId) {
  QCoro::Task<platform::Outcome<void>> opening =
      platform::outcomeOf([&] { return api->group<DoorPhonesApi>().open(doorId); });
  const platform::Outcome<void> opened = co_await std::move(opening);
  if (opened) co_return DoorOpenText{QStringLiteral("app.door.opened"), QStringLiteral("Door opened")};
  std::optional<QString> code;
  if (const auto* e = platform::errorAs<platform::HttpException>(opened.failure())) {
    if (e->response && e->response->data.isObject()) code = e->response->data.toObject().value(u"code").toString();
  } else {
    qInfo("door phones: open failed: %s", qPrintable(platform::describeError(opened.failure())));
  }
  if (code == u"VELK-DOOR-OUTSIDE-HOURS")
    co_return DoorOpenText{QStringLiteral("app.door.outside_hours"),
                           QStringLiteral("Only an administrator may open this door now")};
  if (code == u"VELK-DOOR-NOT-IN-CALL")
    co_return DoorOpenText{QStringLiteral("app.door.answer_first"), QStringLiteral("Answer the door call first")};
  co_return DoorOpenText{QStringLiteral("app.door.failed"), QStringLiteral("The door did not open")};
}

DoorSnapshotPoller::DoorSnapshotPoller(std::shared_ptr<core::ApiClient> api, QString doorId,
                                       platform::TimerService& timers, QObject* parent)
    : QObject(parent), api_(std::move(api)), doorId_(std::move(doorId)), timers_(timers) {}

DoorSnapshotPoller::~DoorSnapshotPoller() {
  *alive_ = false;
  timer_.cancel();
}

void DoorSnapshotPoller::start(platform::Millis interval) {
  timer_ = timers_.periodic(interval, [this] { tick(); });
  tick();
}

void DoorSnapshotPoller::stop() { timer_.cancel(); }

bool DoorSnapshotPoller::tick() {
  if (inFlight_) return false;
  inFlight_ = true;
  platform::detach(fetchOnce(), QStringLiteral("door snapshot"));
  return true;
}

QCoro::Task<void> DoorSnapshotPoller::fetchOnce() {
  const std::shared_ptr<bool> alive = alive_;
  // The last picture stays.
  QCoro::Task<QByteArray> fetching =
      platform::valueOr([&] { return api_->group<DoorPhonesApi>().snapshot(doorId_); }, QByteArray(), "call.features",
                        "no door snapshot; the last stays");
  const QByteArray bytes = co_await std::move(fetching);
  if (!*alive) co_return;
  inFlight_ = false;
  if (bytes.isEmpty()) co_return;
  picture_ = bytes;
  Q_EMIT pictureChanged();
}

}  // namespace tarn::call
