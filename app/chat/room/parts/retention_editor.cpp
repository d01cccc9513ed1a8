/*
 * Reads and writes a room's message retention and holds the editor's fields in between. `begin`
 * clears the fields and starts `load`, which fills them through `retentionFieldsOf`; `save` turns
 * them back into days or years through `parseRetentionAmount` and starts `write`. Both coroutines
 * carry the `generation_` they were started with: `begin` and `closed` raise it, so an answer with
 * an older number no longer touches the fields. The lifetime guard does the same for a destroyed
 * state.
 */
#include "app/chat/room/parts/retention_editor.h"

#include "app/chat/message/message_text.h"
#include "app/chat/public/chat_guards.h"
#include "app/chat/room/chat_room_screen.h"
#include "app/chat/service/chat_room_state.h"
#include "app/core/accounts/account_providers.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/outcome.h"

#include <QtCore/QDebug>
#include <QtCore/QJsonObject>

namespace tarn::chat {
namespace {

// A flat year without leap days, used in both directions: 2 years become 730 days, and 730 days
// are shown as 2 years again.
constexpr qint64 kDaysAYear = 365;

core::ApiPath retentionPath(const QString& roomId) {
  return core::ApiPath(QStringLiteral("chat/rooms")).id(roomId).seg(QStringLiteral("message-retention"));
}

// An explicit Null keeps the key in the JSON object; an Undefined value would drop it.
QJsonValue orNull(std::optional<qint64> n) { return n ? QJsonValue(*n) : QJsonValue(QJsonValue::Null); }

}  // namespace

QCoro::Task<MessageRetention> MessageRetentionApi::fetch(QString roomId) const {
  // The closure holds a bare pointer, so the api object must outlive the call; the room id is
  // copied into it.
  const MessageRetentionApi* self = this;
  QCoro::Task<MessageRetention> guarded =
      guardChatCall<MessageRetention>([self, roomId]() -> QCoro::Task<MessageRetention> {
        QCoro::Task<platform::Response> sending =
            self->send(self->compose(QStringLiteral("GET"), retentionPath(roomId)));
        const platform::Response reply = co_await std::move(sending);
        co_return MessageRetention::fromJson(objectOf(reply));
      });
  co_return co_await std::move(guarded);
}

QCoro::Task<MessageRetention> MessageRetentionApi::put(QString roomId, std::optional<qint64> days,
                                                       std::optional<qint64> years) const {
  const MessageRetentionApi* self = this;
  QCoro::Task<MessageRetention> guarded =
      guardChatCall<MessageRetention>([self, roomId, days, years]() -> QCoro::Task<MessageRetention> {
        // Both keys always go; the one not used is null.
        const QJsonObject body{{QStringLiteral("retention_days"), orNull(days)},
                               {QStringLiteral("retention_years"), orNull(years)}};
        // If-Match "*" fits whatever version the server has, so the write is not tied to the
        // version that the sheet was filled from.
        platform::RequestOptions request =
            self->compose(QStringLiteral("PUT"), retentionPath(roomId), {}, platform::RequestBody(body),
                          core::OptionalPairs{{QStringLiteral("If-Match"), QStringLiteral("*")}});
        QCoro::Task<platform::Response> sending = self->send(std::move(request));
        const platform::Response reply = co_await std::move(sending);
        co_return MessageRetention::fromJson(objectOf(reply));
      });
  co_return co_await std::move(guarded);
}

std::optional<qint64> parseRetentionAmount(const QString& text, bool years, qint64 minDays, qint64 maxDays) {
  bool ok = false;
  // Empty text and a number too large for 64 bits leave `ok` false, so they are refused here
  // together with 0.
  const qint64 n = text.trimmed().toLongLong(&ok);
  if (!ok || n <= 0) return std::nullopt;
  // Checked before the multiplication, which therefore gives 3650 at most and cannot overflow.
  if (years && n > 10) return std::nullopt;
  const qint64 days = years ? n * kDaysAYear : n;
  // The bounds themselves are allowed, and years are held to them in days: with a maximum of 1000,
  // 2 years (730) pass and 3 years (1095) do not.
  if (days < minDays || days > maxDays) return std::nullopt;
  return days;
}

RetentionFields retentionFieldsOf(const MessageRetention& retention) {
  RetentionFields f;
  f.custom = retention.retentionDays.has_value();
  if (!retention.retentionDays) return f;
  const qint64 days = *retention.retentionDays;
  // Whole years are shown as years: 730 gives "2" in years, while 400 and 30 stay in days.
  if (days >= kDaysAYear && days % kDaysAYear == 0) {
    f.years = true;
    f.amount = QString::number(days / kDaysAYear);
  } else {
    f.amount = QString::number(days);
  }
  return f;
}

QString retentionSourceKey(const QString& source) {
  if (source == u"room") return QStringLiteral("app.chat_ret.source_room");
  if (source == u"company") return QStringLiteral("app.chat_ret.source_company");
  return QStringLiteral("app.chat_ret.source_default");
}

QString retentionSaveErrorKey(const ChatError& error) {
  // Comes before the codes, so an outdated error gives the update text whatever code it carries.
  // An error with no code or an unlisted one ends at the general text.
  if (error.outdated) return QStringLiteral("app.pbxupdate.needed");
  const QString code = error.code.value_or(QString());
  if (code == u"VELK-CHAT-RETENTION-OUT-OF-POLICY" || code == u"VELK-CHAT-RETENTION-INVALID")
    return QStringLiteral("app.chat_ret.err_out_of_policy");
  if (code == u"VELK-CHAT-RETENTION-LOCKED" || code == u"VELK-CHAT-NOT-ROOM-ADMIN")
    return QStringLiteral("app.chat_ret.err_locked");
  return QStringLiteral("app.chat_ret.err_save");
}

RoomRetentionState::RoomRetentionState(QObject* parent) : ViewModel(parent) {}

RoomRetentionState::~RoomRetentionState() { lifetime_.end(); }

QObject* RoomRetentionState::screen() const { return screen_.data(); }

void RoomRetentionState::setScreen(QObject* screen) {
  auto* s = qobject_cast<ChatRoomScreen*>(screen);
  if (s == screen_) return;
  screen_ = s;
  emit changed();
}

// Shows the period in force from the loaded answer, not what is being typed. `currentCount`
// derives its number from the same days, so key and count belong together.
QString RoomRetentionState::currentKey() const {
  return retention_ ? retentionPeriodText(retention_->effectiveDays).key : QString();
}

int RoomRetentionState::currentCount() const {
  return retention_ ? int(retentionPeriodText(retention_->effectiveDays).count) : 0;
}

void RoomRetentionState::setCustom(bool on) {
  // Setting the same value again still goes through while a range error shows, so that the error
  // can be cleared.
  if (on == custom_ && !rangeError_) return;
  custom_ = on;
  rangeError_ = false;
  emit changed();
}

void RoomRetentionState::setYears(bool on) {
  if (on == years_ && !rangeError_) return;
  // Only the unit changes, so "30" days turns into 30 years, which `save` then refuses.
  years_ = on;  // the typed number stays as it is
  rangeError_ = false;
  emit changed();
}

void RoomRetentionState::setAmount(const QString& text) {
  QString digits;
  // `isDigit` also accepts digits of other scripts, so the code limit keeps 0 to 9 alone: "1a 0"
  // becomes "10" and "-5" becomes "5".
  for (const QChar c : text)
    if (c.isDigit() && c.unicode() < 128) digits.append(c);
  if (digits == amount_) return;
  amount_ = digits;
  emit changed();
}

void RoomRetentionState::begin() {
  if (!screen_ || !screen_->room()) return;
  // Kept for `retry` and `save`, so the sheet stays with the room it was opened for even if the
  // screen moves to another.
  roomId_ = screen_->room()->roomId();
  ++generation_;
  retention_.reset();
  loadErrorKey_.clear();
  custom_ = years_ = rangeError_ = saving_ = false;
  amount_.clear();
  saveErrorKey_.clear();
  emit changed();
  emit opened();
  platform::detach(load(generation_), QStringLiteral("chat retention"));
}

void RoomRetentionState::retry() {
  if (roomId_.isEmpty() || loaded()) return;
  loadErrorKey_.clear();
  emit changed();
  platform::detach(load(generation_), QStringLiteral("chat retention"));
}

void RoomRetentionState::closed() { ++generation_; }

QCoro::Task<void> RoomRetentionState::load(int generation) {
  platform::AliveGuard alive = lifetime_.guard();
  std::shared_ptr<core::ApiClient> api = container().read(core::apiClientProvider);
  QCoro::Task<platform::Outcome<void>> attempt = platform::outcomeOf([&]() -> QCoro::Task<void> {
    QCoro::Task<MessageRetention> reading = api->group<MessageRetentionApi>().fetch(roomId_);
    const MessageRetention retention = co_await std::move(reading);
    if (!alive || generation != generation_) co_return;
    // The loaded values replace anything set in the fields while the read was under way.
    retention_ = retention;
    const RetentionFields fields = retentionFieldsOf(retention);
    custom_ = fields.custom;
    years_ = fields.years;
    amount_ = fields.amount;
  });
  const platform::Outcome<void> ran = co_await std::move(attempt);
  if (const auto* e = platform::errorAs<ChatError>(ran.failure())) {
    if (!alive || generation != generation_) co_return;
    loadErrorKey_ = e->outdated ? QStringLiteral("app.pbxupdate.needed") : QStringLiteral("app.chat_ret.err_load");
  } else if (!ran) {
    if (!alive || generation != generation_) co_return;
    qWarning().noquote() << "[chat] retention not read:" << qUtf8Printable(platform::describeError(ran.failure()));
    loadErrorKey_ = QStringLiteral("app.chat_ret.err_load");
  }
  // A stale answer leaves the closure above without a failure, so it gets this far and has to be
  // stopped again.
  if (!alive || generation != generation_) co_return;
  emit changed();
}

void RoomRetentionState::save() {
  if (!retention_ || !retention_->mayChange || saving_) return;
  std::optional<qint64> days;
  std::optional<qint64> years;
  if (custom_) {
    const std::optional<qint64> parsed =
        parseRetentionAmount(amount_, years_, retention_->minDays, retention_->maxDays);
    if (!parsed) {
      rangeError_ = true;
      emit changed();
      return;
    }
    // The parsed amount is in days, but it is sent in the unit that was chosen: "2" in years
    // parses to 730 and goes out as retention_years 2 with retention_days null. With `custom_` off
    // both stay empty.
    if (years_)
      years = *parsed / kDaysAYear;
    else
      days = *parsed;
  }
  saving_ = true;
  rangeError_ = false;
  saveErrorKey_.clear();
  emit changed();
  platform::detach(write(generation_, days, years), QStringLiteral("chat retention save"));
}

QCoro::Task<void> RoomRetentionState::write(int generation, std::optional<qint64> days, std::optional<qint64> years) {
  platform::AliveGuard alive = lifetime_.guard();
  std::shared_ptr<core::ApiClient> api = container().read(core::apiClientProvider);
  QCoro::Task<platform::Outcome<void>> attempt = platform::outcomeOf([&]() -> QCoro::Task<void> {
    QCoro::Task<MessageRetention> writing = api->group<MessageRetentionApi>().put(roomId_, days, years);
    (void)co_await std::move(writing);
  });
  const platform::Outcome<void> ran = co_await std::move(attempt);
  if (const auto* e = platform::errorAs<ChatError>(ran.failure())) {
    if (!alive || generation != generation_) co_return;
    saving_ = false;
    saveErrorKey_ = retentionSaveErrorKey(*e);
    emit changed();
    co_return;
  } else if (!ran) {
    if (!alive || generation != generation_) co_return;
    qWarning().noquote() << "[chat] retention not saved:" << qUtf8Printable(platform::describeError(ran.failure()));
    saving_ = false;
    saveErrorKey_ = QStringLiteral("app.chat_ret.err_save");
    emit changed();
    co_return;
  }
  // The generation is checked only after the room is read again: the write has succeeded even if
  // the sheet closed meanwhile, and the banner must still follow. `done` is then left out for a
  // closed sheet.
  if (!alive) co_return;
  // The room's banner reads the room again.
  if (screen_ && screen_->room()) platform::detach(screen_->room()->loadDetail(), QStringLiteral("chat room detail"));
  if (generation != generation_) co_return;
  saving_ = false;
  emit changed();
  emit done();
}

}  // namespace tarn::chat
