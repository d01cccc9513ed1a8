#include "app/chat/hub/my_chat_settings_state.h"

#include "app/chat/model/chat_error.h"
#include "app/chat/model/chat_error_keys.h"
#include "app/chat/public/chat_guards.h"
#include "app/core/accounts/account_providers.h"
#include "app/core/http/api_client.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/handled_failure.h"
#include "app/platform/async/outcome.h"
#include "app/types/enums/date_time.h"

#include <QtCore/QJsonArray>
#include <QtCore/QLocale>
#include <QtCore/QRegularExpression>
#include <QtCore/QTimeZone>

#include <algorithm>

namespace tarn::chat::hub {

namespace {

class MySettingsApi final : public core::RestGroup {
 public:
  using RestGroup::RestGroup;
  QCoro::Task<QJsonObject> call(QString method, QString path, platform::RequestBody body = {}) const {
    // Every write names the version it replaces ("*": whatever is there), the profile's build too.
    const core::OptionalPairs headers = method == u"GET"
                                            ? core::OptionalPairs{}
                                            : core::OptionalPairs{{QStringLiteral("If-Match"), QStringLiteral("*")}};
    platform::RequestOptions options = compose(method, core::ApiPath(path), {}, std::move(body), headers);
    QCoro::Task<platform::Response> sending = send(std::move(options));
    const platform::Response reply = co_await std::move(sending);
    co_return reply.data.isObject() ? reply.data.toObject() : QJsonObject();
  }
};

const QString kSettingsPath = QStringLiteral("chat/me/settings");
const QString kStylePath = QStringLiteral("chat/me/style-profile");

}  // namespace

QList<int> toggledQuietDay(const QList<int>& days, int d) {
  QList<int> out;
  for (int x : days)
    if (x != d) out.append(x);
  if (!days.contains(d)) out.append(d);
  std::sort(out.begin(), out.end());
  return out;
}

int quietTimeMinutes(const QString& text) {
  static const QRegularExpression re(QStringLiteral("^([01]\\d|2[0-3]):([0-5]\\d)$"));
  const QRegularExpressionMatch m = re.match(text);
  return m.hasMatch() ? m.captured(1).toInt() * 60 + m.captured(2).toInt() : 0;
}

QString quietTimeText(int hour, int minute) {
  return QStringLiteral("%1:%2")
      .arg(std::clamp(hour, 0, 23), 2, 10, QLatin1Char('0'))
      .arg(std::clamp(minute, 0, 59), 2, 10, QLatin1Char('0'));
}

QStringList timeZoneSuggestions(const QString& typed) {
  static const QStringList zones{"UTC",
                                 "America/Mexico_City",
                                 "America/Monterrey",
                                 "America/Tijuana",
                                 "America/Cancun",
                                 "America/New_York",
                                 "America/Chicago",
                                 "America/Denver",
                                 "America/Los_Angeles",
                                 "America/Toronto",
                                 "America/Bogota",
                                 "America/Lima",
                                 "America/Santiago",
                                 "America/Argentina/Buenos_Aires",
                                 "America/Sao_Paulo",
                                 "Europe/London",
                                 "Europe/Madrid",
                                 "Europe/Paris",
                                 "Europe/Berlin",
                                 "Europe/Rome",
                                 "Europe/Lisbon",
                                 "Europe/Moscow",
                                 "Asia/Tokyo",
                                 "Asia/Shanghai",
                                 "Australia/Sydney"};
  QStringList out;
  for (const QString& z : zones)
    if (z.contains(typed, Qt::CaseInsensitive)) out.append(z);
  return out;
}

QJsonObject myChatSettingsBody(bool hidePreviews, const std::optional<QDateTime>& outOfOfficeUntil, const QString& note,
                               const QJsonObject& quietHours, const QString& zoneText, bool sendReceipts) {
  QJsonObject quiet = quietHours;
  const QString zone = zoneText.trimmed();
  quiet.insert(QStringLiteral("time_zone"), zone.isEmpty() ? QStringLiteral("UTC") : zone);
  return QJsonObject{
      {QStringLiteral("hide_link_previews"), hidePreviews},
      {QStringLiteral("out_of_office_message"), outOfOfficeUntil ? QJsonValue(note) : QJsonValue(QJsonValue::Null)},
      {QStringLiteral("out_of_office_until"), outOfOfficeUntil
                                                  ? QJsonValue(outOfOfficeUntil->toUTC().toString(Qt::ISODateWithMs))
                                                  : QJsonValue(QJsonValue::Null)},
      {QStringLiteral("quiet_hours"), quiet},
      {QStringLiteral("send_read_receipts"), sendReceipts}};
}

MyChatSettingsState::MyChatSettingsState(QObject* parent) : platform::ViewModel(parent) {
  style_ = QJsonObject{{QStringLiteral("opted_in"), false}, {QStringLiteral("profile_text"), QString()}};
}

MyChatSettingsState::~MyChatSettingsState() { *alive_ = false; }

void MyChatSettingsState::start() {
  if (started_) return;
  started_ = true;
  platform::detach(load(), QStringLiteral("[chat] my settings"));
}

void MyChatSettingsState::retry() {
  if (!started_ || saving_) return;
  loadFailed_ = false;
  emit changed();
  platform::detach(load(), QStringLiteral("[chat] my settings"));
}

QCoro::Task<void> MyChatSettingsState::load() {
  std::shared_ptr<bool> alive = alive_;
  std::shared_ptr<core::ApiClient> api = container().read(core::apiClientProvider);
  QCoro::Task<platform::Outcome<void>> attempt = platform::outcomeOf([&]() -> QCoro::Task<void> {
    QCoro::Task<QJsonObject> reading = api->group<MySettingsApi>().call(QStringLiteral("GET"), kSettingsPath);
    const QJsonObject settings = co_await std::move(reading);
    QCoro::Task<QJsonObject> styling = api->group<MySettingsApi>().call(QStringLiteral("GET"), kStylePath);
    const QJsonObject style = co_await std::move(styling);
    if (!*alive) co_return;
    settings_ = settings;
    quiet_ = settings.value(QStringLiteral("quiet_hours")).toObject();
    const QString zone = quiet_.value(QStringLiteral("time_zone")).toString();
    zoneText_ = zone.isEmpty() ? QStringLiteral("UTC") : zone;
    const std::optional<QDateTime> until =
        types::parseDateTimeOrNull(settings.value(QStringLiteral("out_of_office_until")).toString());
    outOfOfficeUntil_ = until ? std::optional<QDateTime>(until->toLocalTime()) : std::nullopt;
    noteText_ = settings.value(QStringLiteral("out_of_office_message")).toString();
    sendReceipts_ = settings.value(QStringLiteral("send_read_receipts")).toBool(true);
    hidePreviews_ = settings.value(QStringLiteral("hide_link_previews")).toBool(false);
    style_ = style;
    styleText_ = style.value(QStringLiteral("profile_text")).toString();
    loadFailed_ = false;
  });
  const platform::Outcome<void> ran = co_await std::move(attempt);
  if (!ran) {
    platform::noteHandledFailure("chat.hub", "the chat settings were not read; the page shows the failure",
                                 ran.failure());
    if (!*alive) co_return;
    loadFailed_ = true;
  }
  if (!*alive) co_return;
  emit changed();
}

bool MyChatSettingsState::quietEnabled() const { return quiet_.value(QStringLiteral("enabled")).toBool(); }

void MyChatSettingsState::setQuietEnabled(bool on) {
  if (on == quietEnabled()) return;
  quiet_.insert(QStringLiteral("enabled"), on);
  emit changed();
}

QVariantList MyChatSettingsState::quietDays() const {
  QVariantList out;
  for (const QJsonValue& d : quiet_.value(QStringLiteral("days")).toArray()) out.append(d.toInt());
  return out;
}

QString MyChatSettingsState::dayLetter(int day) {
  if (day < 1 || day > 7) return {};
  const QLocale locale;
  const QString narrow = locale.dayName(day, QLocale::NarrowFormat);
  // Some locales (C among them) name the days by number in their narrow form.
  if (!narrow.isEmpty() && !narrow.at(0).isDigit()) return narrow;
  return locale.dayName(day, QLocale::ShortFormat).left(1);
}

int MyChatSettingsState::quietDayMask() const {
  int mask = 0;
  for (const QJsonValue& d : quiet_.value(QStringLiteral("days")).toArray())
    if (d.toInt() >= 1 && d.toInt() <= 7) mask |= 1 << (d.toInt() - 1);
  return mask;
}

void MyChatSettingsState::toggleDay(int day) {
  if (day < 1 || day > 7) return;
  QList<int> days;
  for (const QJsonValue& d : quiet_.value(QStringLiteral("days")).toArray()) days.append(d.toInt());
  QJsonArray out;
  for (int d : toggledQuietDay(days, day)) out.append(d);
  quiet_.insert(QStringLiteral("days"), out);
  emit changed();
}

void MyChatSettingsState::setQuietStart(int hour, int minute) {
  quiet_.insert(QStringLiteral("start"), quietTimeText(hour, minute));
  emit changed();
}

void MyChatSettingsState::setQuietEnd(int hour, int minute) {
  quiet_.insert(QStringLiteral("end"), quietTimeText(hour, minute));
  emit changed();
}

void MyChatSettingsState::setZoneText(const QString& text) {
  if (text == zoneText_) return;
  zoneText_ = text;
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

void MyChatSettingsState::setStyleText(const QString& text) {
  const QString cut = text.left(2000);
  if (cut == styleText_) return;
  styleText_ = cut;
  emit changed();
}

void MyChatSettingsState::save() {
  if (!settings_ || saving_) return;
  saving_ = true;
  saved_ = false;
  errorKey_.clear();
  emit changed();
  platform::detach(
      runSave(myChatSettingsBody(hidePreviews_, outOfOfficeUntil_, noteText_, quiet_, zoneText_, sendReceipts_)),
      QStringLiteral("[chat] my settings save"));
}

QCoro::Task<void> MyChatSettingsState::runSave(QJsonObject body) {
  std::shared_ptr<bool> alive = alive_;
  std::shared_ptr<core::ApiClient> api = container().read(core::apiClientProvider);
  std::function<QCoro::Task<QJsonObject>()> put = [api, body] {
    return api->group<MySettingsApi>().call(QStringLiteral("PUT"), kSettingsPath, body);
  };
  QCoro::Task<QJsonObject> saving = guardChatCallCodeOnly<QJsonObject>(std::move(put));
  try {
    const QJsonObject reply = co_await std::move(saving);
    if (!*alive) co_return;
    settings_ = reply;
    saved_ = true;
  } catch (const ChatError& e) {
    if (!*alive) co_return;
    errorKey_ = chatActionErrorKey(e);
  }
  saving_ = false;
  emit changed();
}

void MyChatSettingsState::setStyleOptIn(bool on) {
  runStyle(QStringLiteral("PUT"), kStylePath,
           QJsonObject{{QStringLiteral("opted_in"), on}, {QStringLiteral("profile_text"), QJsonValue::Null}}, {});
}

void MyChatSettingsState::buildStyle() {
  runStyle(QStringLiteral("POST"), kStylePath + QStringLiteral("/build"),
           QJsonObject{{QStringLiteral("language"), QJsonValue::Null}},
           QStringLiteral("app.chat_collab.style_profile_built"));
}

void MyChatSettingsState::saveStyleText() {
  if (!styleTextChanged()) return;
  runStyle(QStringLiteral("PUT"), kStylePath,
           QJsonObject{{QStringLiteral("opted_in"), true}, {QStringLiteral("profile_text"), styleText_}},
           QStringLiteral("app.chat_collab.style_profile_saved"));
}

void MyChatSettingsState::deleteStyle() {
  runStyle(QStringLiteral("DELETE"), kStylePath, {}, QStringLiteral("app.chat_collab.style_profile_deleted"));
}

void MyChatSettingsState::runStyle(QString method, QString path, QJsonObject body, QString noticeKey) {
  if (!settings_ || styleBusy_) return;
  styleBusy_ = true;
  styleErrorKey_.clear();
  styleNoticeKey_.clear();
  emit changed();
  platform::detach(styleTask(std::move(method), std::move(path), std::move(body), std::move(noticeKey)),
                   QStringLiteral("[chat] style profile"));
}

QCoro::Task<void> MyChatSettingsState::styleTask(QString method, QString path, QJsonObject body, QString noticeKey) {
  std::shared_ptr<bool> alive = alive_;
  std::shared_ptr<core::ApiClient> api = container().read(core::apiClientProvider);
  const bool withBody = !body.isEmpty();
  std::function<QCoro::Task<QJsonObject>()> call = [api, method, path, body, withBody] {
    return withBody ? api->group<MySettingsApi>().call(method, path, body)
                    : api->group<MySettingsApi>().call(method, path);
  };
  QCoro::Task<QJsonObject> running = guardChatCallCodeOnly<QJsonObject>(std::move(call));
  try {
    const QJsonObject reply = co_await std::move(running);
    if (!*alive) co_return;
    style_ = reply;
    styleText_ = reply.value(QStringLiteral("profile_text")).toString();
    styleNoticeKey_ = noticeKey;
  } catch (const ChatError& e) {
    if (!*alive) co_return;
    styleErrorKey_ = chatActionErrorKey(e);
  }
  styleBusy_ = false;
  emit changed();
}

}  // namespace tarn::chat::hub
