/*
 * Loads the user's chat settings and writing-style profile, holds the page's edits in memory, and
 * writes the settings back with one PUT. start() and retry() run load(), which reads both
 * resources before it fills the fields and the two child objects. The setters then change local
 * state only, until save() builds a body from it and hands that to runSave(). settings_ is empty
 * until a load succeeds, and save() does nothing before then. Both coroutines keep a copy of
 * alive_ to learn, after a wait, whether the page still exists.
 */
#include "app/chat/hub/my_chat_settings_state.h"

#include "app/chat/hub/my_quiet_hours.h"
#include "app/chat/hub/my_settings_api.h"
#include "app/chat/hub/my_style_profile.h"
#include "app/chat/model/chat_error.h"
#include "app/chat/model/chat_error_keys.h"
#include "app/chat/public/chat_guards.h"
#include "app/core/accounts/account_providers.h"
#include "app/core/http/api_client.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/handled_failure.h"
#include "app/platform/async/outcome.h"
#include "app/types/enums/date_time.h"

#include <QtCore/QLocale>
#include <QtCore/QTimeZone>

#include <functional>

namespace tarn::chat::hub {

QJsonObject myChatSettingsBody(bool hidePreviews, const std::optional<QDateTime>& outOfOfficeUntil, const QString& note,
                               const QJsonObject& quietHours, const QString& zoneText, bool sendReceipts) {
  // Starts from a copy so that keys the page never edits go back to the server as they came. Only
  // time_zone is replaced, by the trimmed zone text; a blank one becomes "UTC".
  QJsonObject quiet = quietHours;
  const QString zone = zoneText.trimmed();
  quiet.insert(QStringLiteral("time_zone"), zone.isEmpty() ? QStringLiteral("UTC") : zone);
  // Without an end time both out-of-office keys are sent as null, even if a note is typed. With
  // one, 18:30 picked at UTC+2 is sent as 16:30 with milliseconds and a "Z".
  return QJsonObject{
      {QStringLiteral("hide_link_previews"), hidePreviews},
      {QStringLiteral("out_of_office_message"), outOfOfficeUntil ? QJsonValue(note) : QJsonValue(QJsonValue::Null)},
      {QStringLiteral("out_of_office_until"), outOfOfficeUntil
                                                  ? QJsonValue(outOfOfficeUntil->toUTC().toString(Qt::ISODateWithMs))
                                                  : QJsonValue(QJsonValue::Null)},
      {QStringLiteral("quiet_hours"), quiet},
      {QStringLiteral("send_read_receipts"), sendReceipts}};
}

// Both children make the page their QObject parent, which deletes them, so the destructor has no
// delete for them.
MyChatSettingsState::MyChatSettingsState(QObject* parent)
    : platform::ViewModel(parent), quiet_(new MyQuietHours(*this)), style_(new MyStyleProfile(*this)) {}

// Coroutines still waiting share this flag; when resumed they find it false and return before
// touching a member.
MyChatSettingsState::~MyChatSettingsState() { *alive_ = false; }

void MyChatSettingsState::start() {
  if (started_) return;
  started_ = true;
  platform::detach(load(), QStringLiteral("[chat] my settings"));
}

void MyChatSettingsState::retry() {
  // Refused during a save, because a load would refill the fields being saved.
  if (!started_ || saving_) return;
  loadFailed_ = false;
  emit changed();
  platform::detach(load(), QStringLiteral("[chat] my settings"));
}

QCoro::Task<void> MyChatSettingsState::load() {
  std::shared_ptr<bool> alive = alive_;
  std::shared_ptr<core::ApiClient> api = container().read(core::apiClientProvider);
  QCoro::Task<platform::Outcome<void>> attempt = platform::outcomeOf([&]() -> QCoro::Task<void> {
    QCoro::Task<QJsonObject> reading = api->group<MySettingsApi>().call(QStringLiteral("GET"), kMySettingsPath);
    const QJsonObject settings = co_await std::move(reading);
    QCoro::Task<QJsonObject> styling = api->group<MySettingsApi>().call(QStringLiteral("GET"), kMyStylePath);
    const QJsonObject style = co_await std::move(styling);
    // Both replies are in hand before the first member is written, so a failed second read leaves
    // the earlier settings and edits whole.
    if (!*alive) co_return;
    settings_ = settings;
    quiet_->reset(settings.value(QStringLiteral("quiet_hours")).toObject());
    const std::optional<QDateTime> until =
        types::parseDateTimeOrNull(settings.value(QStringLiteral("out_of_office_until")).toString());
    // Held in local time, as setOutOfOffice() stores it and outOfOfficeText() shows it; the save
    // body turns it back into UTC.
    outOfOfficeUntil_ = until ? std::optional<QDateTime>(until->toLocalTime()) : std::nullopt;
    noteText_ = settings.value(QStringLiteral("out_of_office_message")).toString();
    // A missing or non-boolean value falls back to the field's initial value: receipts on,
    // previews not hidden.
    sendReceipts_ = settings.value(QStringLiteral("send_read_receipts")).toBool(true);
    hidePreviews_ = settings.value(QStringLiteral("hide_link_previews")).toBool(false);
    style_->reset(style);
    loadFailed_ = false;
  });
  const platform::Outcome<void> ran = co_await std::move(attempt);
  // settings_ is left alone on failure, so a page that had loaded before can report loaded() and
  // loadFailed() together.
  if (!ran) {
    platform::noteHandledFailure("chat.hub", "the chat settings were not read; the page shows the failure",
                                 ran.failure());
    if (!*alive) co_return;
    loadFailed_ = true;
  }
  // The lambda returns normally when the page is gone, which counts as success, so the flag must
  // be checked again before the signal.
  if (!*alive) co_return;
  emit changed();
}

QString MyChatSettingsState::outOfOfficeText() const {
  return outOfOfficeUntil_ ? QLocale().toString(*outOfOfficeUntil_, QLocale::ShortFormat) : QString();
}

void MyChatSettingsState::setNoteText(const QString& text) {
  const QString cut = text.left(200);
  if (cut == noteText_) return;
  noteText_ = cut;
  emit changed();
}

void MyChatSettingsState::setOutOfOffice(int year, int month, int day, int hour, int minute) {
  const QDateTime at(QDate(year, month, day), QTime(hour, minute), Qt::LocalTime);
  // An impossible date or time, such as 30 February or hour 24, leaves the previous end in place.
  if (!at.isValid()) return;
  outOfOfficeUntil_ = at;
  emit changed();
}

void MyChatSettingsState::clearOutOfOffice() {
  if (!outOfOfficeUntil_) return;
  outOfOfficeUntil_.reset();
  emit changed();
}

void MyChatSettingsState::setSendReceipts(bool on) {
  if (on == sendReceipts_) return;
  sendReceipts_ = on;
  emit changed();
}

void MyChatSettingsState::setHidePreviews(bool on) {
  if (on == hidePreviews_) return;
  hidePreviews_ = on;
  emit changed();
}

void MyChatSettingsState::save() {
  // Saving before a load would send the initial values over the user's real settings; a second
  // save waits until the first has ended.
  if (!settings_ || saving_) return;
  saving_ = true;
  saved_ = false;
  errorKey_.clear();
  emit changed();
  platform::detach(runSave(myChatSettingsBody(hidePreviews_, outOfOfficeUntil_, noteText_, quiet_->hours(),
                                              quiet_->zoneText(), sendReceipts_)),
                   QStringLiteral("[chat] my settings save"));
}

QCoro::Task<void> MyChatSettingsState::runSave(QJsonObject body) {
  std::shared_ptr<bool> alive = alive_;
  std::shared_ptr<core::ApiClient> api = container().read(core::apiClientProvider);
  // Captures the client and the body by value, so the request needs nothing from this object,
  // which may be destroyed meanwhile.
  std::function<QCoro::Task<QJsonObject>()> put = [api, body] {
    return api->group<MySettingsApi>().call(QStringLiteral("PUT"), kMySettingsPath, body);
  };
  QCoro::Task<QJsonObject> saving = guardChatCallCodeOnly<QJsonObject>(std::move(put));
  try {
    const QJsonObject reply = co_await std::move(saving);
    if (!*alive) co_return;
    // The edited fields are not refilled from the reply, so edits made while the PUT ran stay for
    // the next save.
    settings_ = reply;
    saved_ = true;
  } catch (const ChatError& e) {
    if (!*alive) co_return;
    errorKey_ = chatActionErrorKey(e);
  }
  saving_ = false;
  emit changed();
}

}  // namespace tarn::chat::hub
