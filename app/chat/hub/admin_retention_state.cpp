/*
 * Loads one room's retention settings over HTTP into editable fields and writes them back. load
 * and save start detached tasks; each calls the REST group, whose reply RoomRetention::fromJson
 * checks and decodes, and an exception on the way becomes a failure flag for the dialog. The
 * period is kept as raw text in between and turned into a number only when it is saved. Saving
 * needs a successful load first, and both tasks share the alive flag that the destructor clears.
 */
#include "app/chat/hub/admin_retention_state.h"

#include "app/core/accounts/account_providers.h"
#include "app/core/http/api_path.h"
#include "app/core/records/cursor_page.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/handled_failure.h"
#include "app/platform/async/outcome.h"

#include <QtCore/QJsonObject>

namespace tarn::chat::hub {

namespace {
constexpr qint64 kMaxDays = 3650;
core::ApiPath retentionPath(const QString& roomId) {
  core::ApiPath p(QStringLiteral("chat/rooms"));
  p.id(roomId).seg(QStringLiteral("retention"));
  return p;
}
}  // namespace

// A null or absent period leaves retentionDays empty, but the hold must be a real boolean: an
// absent one throws instead of passing for false.
RoomRetention RoomRetention::fromJson(const QJsonObject& o) {
  const QJsonValue hold = o.value(QStringLiteral("legal_hold"));
  const QJsonValue days = o.value(QStringLiteral("retention_days"));
  if (!hold.isBool()) throw core::DecodeError("RoomRetention: \"legal_hold\" is missing or not a boolean");
  if (!days.isNull() && !days.isUndefined() && !days.isDouble())
    throw core::DecodeError("RoomRetention: \"retention_days\" is not a number");
  RoomRetention r;
  r.legalHold = hold.toBool();
  // The cast drops a fraction, so 30.5 becomes 30; the range is not checked here.
  if (days.isDouble()) r.retentionDays = static_cast<qint64>(days.toDouble());
  return r;
}

QCoro::Task<RoomRetention> RoomRetentionAdminApi::getRoomRetention(QString roomId) const {
  QCoro::Task<platform::Response> sending = send(compose(QStringLiteral("GET"), retentionPath(roomId)));
  const platform::Response reply = co_await std::move(sending);
  co_return RoomRetention::fromJson(objectOf(reply));
}

QCoro::Task<RoomRetention> RoomRetentionAdminApi::putRoomRetention(QString roomId, std::optional<qint64> days,
                                                                   bool legalHold) const {
  // The null is written: it is how "no period of its own" is said.
  const QJsonObject body{{QStringLiteral("legal_hold"), legalHold},
                         {QStringLiteral("retention_days"), days ? QJsonValue(*days) : QJsonValue(QJsonValue::Null)}};
  // In HTTP, If-Match "*" accepts whichever version currently exists, so the write does not depend
  // on the one that was loaded.
  QCoro::Task<platform::Response> sending =
      send(compose(QStringLiteral("PUT"), retentionPath(roomId), {}, platform::RequestBody(body),
                   {{QStringLiteral("If-Match"), QStringLiteral("*")}}));
  const platform::Response reply = co_await std::move(sending);
  co_return RoomRetention::fromJson(objectOf(reply));
}

// The digits-only loop refuses signs, points and inner spaces before the text is parsed, and ok
// catches a number too large for 64 bits. So " 30 " and "007" pass, while "+5", "0" and "3651"
// fail.
bool isValidRetentionDays(const QString& text) {
  const QString t = text.trimmed();
  if (t.isEmpty()) return true;
  for (QChar c : t)
    if (c < u'0' || c > u'9') return false;
  bool ok = false;
  const qint64 n = t.toLongLong(&ok);
  return ok && n >= 1 && n <= kMaxDays;
}

AdminRetentionState::AdminRetentionState(QObject* parent) : platform::ViewModel(parent) {}

AdminRetentionState::~AdminRetentionState() { *alive_ = false; }

void AdminRetentionState::setRoomId(const QString& id) {
  if (id == roomId_) return;
  roomId_ = id;
  emit changed();
}

void AdminRetentionState::setDays(const QString& text) {
  if (text == days_) return;
  days_ = text;
  emit changed();
}

void AdminRetentionState::setLegalHold(bool on) {
  if (on == legalHold_) return;
  legalHold_ = on;
  emit changed();
}

void AdminRetentionState::load() {
  if (started_) return;
  started_ = true;
  platform::detach(loadTask(), QStringLiteral("[chat] retention load"));
}

void AdminRetentionState::save() { platform::detach(saveTask(), QStringLiteral("[chat] retention save")); }

QCoro::Task<void> AdminRetentionState::loadTask() {
  // The task's own copy of the pointer stays valid when the dialog is gone, so it can be read
  // after each wait before a member is touched.
  const std::shared_ptr<bool> alive = alive_;
  std::shared_ptr<core::ApiClient> api = container().read(core::apiClientProvider);
  QCoro::Task<platform::Outcome<void>> attempt = platform::outcomeOf([&]() -> QCoro::Task<void> {
    if (!api) throw core::DecodeError("no account");
    QCoro::Task<RoomRetention> loading = api->group<RoomRetentionAdminApi>().getRoomRetention(roomId_);
    const RoomRetention r = co_await std::move(loading);
    if (!*alive) co_return;
    legalHold_ = r.legalHold;
    // No own period becomes empty text, and saveTask maps empty text back to no value.
    days_ = r.retentionDays ? QString::number(*r.retentionDays) : QString();
    loaded_ = true;
    loadFailed_ = false;
  });
  const platform::Outcome<void> ran = co_await std::move(attempt);
  if (!ran) {
    platform::noteHandledFailure("chat.hub", "the retention was not read; the page shows the failure", ran.failure());
    if (!*alive) co_return;
    loadFailed_ = true;
  }
  if (!*alive) co_return;
  emit changed();
}

QCoro::Task<void> AdminRetentionState::saveTask() {
  // Before a load the fields hold defaults, and saving those would replace the room's real period
  // and hold; a save under way also blocks a second one.
  if (!loaded_ || saving_) co_return;
  if (!isValidRetentionDays(days_)) {
    daysInvalid_ = true;  // an earlier save-failed text stays
    emit changed();
    co_return;
  }
  daysInvalid_ = false;
  const QString t = days_.trimmed();
  const std::optional<qint64> days = t.isEmpty() ? std::nullopt : std::optional<qint64>(t.toLongLong());
  const std::shared_ptr<bool> alive = alive_;
  std::shared_ptr<core::ApiClient> api = container().read(core::apiClientProvider);
  saving_ = true;
  emit changed();
  bool ok = false;
  QCoro::Task<platform::Outcome<void>> attempt = platform::outcomeOf([&]() -> QCoro::Task<void> {
    if (!api) throw core::DecodeError("no account");
    // The values are read as the request is made, so later typing is not in it. The reply is
    // decoded though unused, so a malformed one counts as a failed save.
    QCoro::Task<RoomRetention> putting =
        api->group<RoomRetentionAdminApi>().putRoomRetention(roomId_, days, legalHold_);
    (void)co_await std::move(putting);
    ok = true;
  });
  const platform::Outcome<void> ran = co_await std::move(attempt);
  if (!ran) {
    platform::noteHandledFailure("chat.hub", "the retention was not saved", ran.failure());
  }
  if (!*alive) co_return;
  saving_ = false;
  saveFailed_ = !ok;
  emit changed();
  if (ok) emit saved();
}

}  // namespace tarn::chat::hub
