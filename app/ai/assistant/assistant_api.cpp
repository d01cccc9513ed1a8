/*
 * Builds the assistant's HTTP requests, decodes their replies into records and offers them to the
 * app as one service per account client. A call enters through AssistantRepository, which fills in
 * defaults and turns version numbers into tags, and goes on to AssistantApi, where compose() puts
 * together method, path, query, body and headers in that order. send() delivers the request, and a
 * fromJson() reads the reply object where one is wanted. Neither layer keeps state between calls
 * apart from the shared client, so a caller that edits settings, rules or phrases has to carry the
 * version itself.
 */
#include "app/ai/assistant/assistant_api.h"

#include "app/core/accounts/account_providers.h"
#include "app/core/http/api_failure.h"
#include "app/core/records/cursor_page.h"
#include "app/platform/async/handled_failure.h"

#include <QtCore/QJsonArray>

namespace tarn::ai {
namespace {

// Writes an explicit JSON null for an empty optional, so the key stays in the body instead of
// being left out. Query parameters and headers take the bare optional instead and are dropped when
// it is empty.
template <class T>
QJsonValue orNull(const std::optional<T>& v) {
  return v ? QJsonValue(*v) : QJsonValue(QJsonValue::Null);
}

// Splits a fixed route on slashes and adds each piece as its own segment: "voices/preview" gives
// me/assistant/voices/preview, and an empty rest gives me/assistant alone. Ids must not come in
// this way, since a slash inside one would make two segments; they are added with path.id().
core::ApiPath assistantPath(const QString& rest = {}) {
  core::ApiPath path(QStringLiteral("me/assistant"));
  for (const QString& seg : rest.split(u'/', Qt::SkipEmptyParts)) path.seg(seg);
  return path;
}

}  // namespace

// block_days has no field in the struct and goes out as null in every command; the optional fields
// are null only when unset.
QJsonObject ScreeningCommand::toJson() const {
  return QJsonObject{{"answer_id", orNull(answerId)},
                     {"block_days", QJsonValue::Null},
                     {"cmd", cmd},
                     {"cmd_id", cmdId},
                     {"device", device},
                     {"extension", orNull(extension)},
                     {"how", orNull(how)},
                     {"mode", orNull(mode)},
                     {"question_id", orNull(questionId)},
                     {"text", orNull(text)}};
}

// Checks the kind of each key before it fills the result, because QJsonValue's converters would
// quietly turn a missing or mistyped value into an empty string or false. wrong() throws, so the
// first bad key ends the decoding.
ScreeningCommandResult ScreeningCommandResult::fromJson(const QJsonObject& o) {
  auto wrong = [](const char* key) {
    throw core::DecodeError(QStringLiteral("ScreeningCommandResult: \"%1\" is missing or of another kind")
                                .arg(QLatin1String(key))
                                .toStdString());
  };
  ScreeningCommandResult r;
  if (!o.value(QStringLiteral("cmd_id")).isString()) wrong("cmd_id");
  if (!o.value(QStringLiteral("duplicate")).isBool()) wrong("duplicate");
  if (!o.value(QStringLiteral("status")).isString()) wrong("status");
  const QJsonValue reason = o.value(QStringLiteral("reason"));
  // The reason may be absent or null, and both leave r.reason empty; a number or an object there
  // is an error. An empty string counts as a given reason.
  if (!reason.isUndefined() && !reason.isNull() && !reason.isString()) wrong("reason");
  r.cmdId = o.value(QStringLiteral("cmd_id")).toString();
  r.duplicate = o.value(QStringLiteral("duplicate")).toBool();
  r.status = o.value(QStringLiteral("status")).toString();
  if (reason.isString()) r.reason = reason.toString();
  return r;
}

QCoro::Task<AssistantSettings> AssistantApi::settings() const {
  QCoro::Task<platform::Response> sending = send(compose(QStringLiteral("GET"), assistantPath()));
  const platform::Response reply = co_await std::move(sending);
  co_return AssistantSettings::fromJson(objectOf(reply));
}

// The tag makes the write conditional: under HTTP's If-Match rule the server carries it out only
// if its current version still has that tag. The settings in the reply, not the update that was
// sent, are what the caller gets back.
QCoro::Task<AssistantSettings> AssistantApi::putSettings(std::optional<QString> ifMatch,
                                                         AssistantSettingsUpdate update) const {
  QCoro::Task<platform::Response> sending = send(
      compose(QStringLiteral("PUT"), assistantPath(), {}, update.toJson(), {{QStringLiteral("If-Match"), ifMatch}}));
  const platform::Response reply = co_await std::move(sending);
  co_return AssistantSettings::fromJson(objectOf(reply));
}

// The offset travels here as text in the query, while pause() sends the same value as a JSON
// number in the body: 120 becomes utc_offset_minutes=120 here and {"utc_offset_minutes": 120}
// there.
QCoro::Task<AssistantStatus> AssistantApi::stats(int utcOffsetMinutes) const {
  QCoro::Task<platform::Response> sending =
      send(compose(QStringLiteral("GET"), assistantPath(QStringLiteral("stats")),
                   {{QStringLiteral("utc_offset_minutes"), QString::number(utcOffsetMinutes)}}));
  const platform::Response reply = co_await std::move(sending);
  co_return AssistantStatus::fromJson(objectOf(reply));
}

QCoro::Task<AssistantSettings> AssistantApi::pause(AssistantPause choice, int utcOffsetMinutes) const {
  QCoro::Task<platform::Response> sending =
      send(compose(QStringLiteral("POST"), assistantPath(QStringLiteral("pause")), {},
                   QJsonObject{{"for", assistantPauseWire(choice)}, {"utc_offset_minutes", utcOffsetMinutes}}));
  const platform::Response reply = co_await std::move(sending);
  co_return AssistantSettings::fromJson(objectOf(reply));
}

// A bare POST with no query and no body; as with pause(), the reply carries the whole settings, so
// no separate read is needed afterwards.
QCoro::Task<AssistantSettings> AssistantApi::resume() const {
  QCoro::Task<platform::Response> sending =
      send(compose(QStringLiteral("POST"), assistantPath(QStringLiteral("resume"))));
  const platform::Response reply = co_await std::move(sending);
  co_return AssistantSettings::fromJson(objectOf(reply));
}

// Only the template id is the caller's choice; the other two keys are always sent as null.
QCoro::Task<AssistantSettings> AssistantApi::applyTemplate(QString templateId) const {
  QCoro::Task<platform::Response> sending = send(compose(
      QStringLiteral("POST"), assistantPath(QStringLiteral("templates/apply")), {},
      QJsonObject{
          {"existing_customers", QJsonValue::Null}, {"new_enquiries", QJsonValue::Null}, {"template_id", templateId}}));
  const platform::Response reply = co_await std::move(sending);
  co_return AssistantSettings::fromJson(objectOf(reply));
}

QCoro::Task<AssistantVoices> AssistantApi::voices(std::optional<QString> language) const {
  QCoro::Task<platform::Response> sending = send(compose(QStringLiteral("GET"), assistantPath(QStringLiteral("voices")),
                                                         {{QStringLiteral("language"), language}}));
  const platform::Response reply = co_await std::move(sending);
  co_return AssistantVoices::fromJson(objectOf(reply));
}

QCoro::Task<VoicePreview> AssistantApi::previewVoice(VoicePreviewRequest request) const {
  QCoro::Task<platform::Response> sending =
      send(compose(QStringLiteral("POST"), assistantPath(QStringLiteral("voices/preview")), {}, request.toJson()));
  const platform::Response reply = co_await std::move(sending);
  co_return VoicePreview::fromJson(objectOf(reply));
}

QCoro::Task<ScreeningCommandResult> AssistantApi::postCommand(QString sessionId, ScreeningCommand command) const {
  core::ApiPath path = assistantPath(QStringLiteral("sessions"));
  // The session id goes between two fixed segments, giving me/assistant/sessions/<id>/commands, so
  // it is added by hand rather than through assistantPath().
  path.id(sessionId).seg(QStringLiteral("commands"));
  QCoro::Task<platform::Response> sending = send(compose(QStringLiteral("POST"), path, {}, command.toJson()));
  const platform::Response reply = co_await std::move(sending);
  co_return ScreeningCommandResult::fromJson(objectOf(reply));
}

QCoro::Task<void> AssistantApi::forgetActivityToken(QString deviceKey, std::optional<QString> sessionId) const {
  core::ApiPath path = assistantPath(QStringLiteral("activity-token"));
  path.id(deviceKey);
  QCoro::Task<platform::Response> sending =
      send(compose(QStringLiteral("DELETE"), path, {{QStringLiteral("session_id"), sessionId}}));
  // Awaited although the body is ignored, so that an HTTP failure still reaches the caller;
  // forgetActivityTokenCallers depends on this to log it.
  co_await std::move(sending);
}

// Path of one session, with an optional action after the id: an id of 7 and "read" give
// me/assistant/sessions/7/read. Unlike in assistantPath(), the tail is added as a single segment
// and is not split on slashes.
static core::ApiPath sessionPath(const QString& id, const QString& tail = {}) {
  core::ApiPath path = assistantPath(QStringLiteral("sessions"));
  path.id(id);
  if (!tail.isEmpty()) path.seg(tail);
  return path;
}

// The limit is passed on unchecked, so the range it may have is up to the caller and the server.
QCoro::Task<AssistantSessionsPage> AssistantApi::sessions(std::optional<QString> cursor, std::optional<QString> callId,
                                                          bool unread, int limit) const {
  QCoro::Task<platform::Response> sending =
      send(compose(QStringLiteral("GET"), assistantPath(QStringLiteral("sessions")),
                   {{QStringLiteral("cursor"), cursor},
                    {QStringLiteral("unread"), unread ? std::optional<QString>(QStringLiteral("true")) : std::nullopt},
                    {QStringLiteral("call_id"), callId},
                    {QStringLiteral("limit"), QString::number(limit)}}));
  const platform::Response reply = co_await std::move(sending);
  co_return AssistantSessionsPage::fromJson(objectOf(reply));
}

QCoro::Task<ScreeningDetail> AssistantApi::screened(QString id) const {
  QCoro::Task<platform::Response> sending = send(compose(QStringLiteral("GET"), sessionPath(id)));
  const platform::Response reply = co_await std::move(sending);
  co_return ScreeningDetail::fromJson(objectOf(reply));
}

// The verdict goes out as handed, with no check against a list of known values.
QCoro::Task<ScreeningFeedbackResult> AssistantApi::feedback(QString id, QString verdict,
                                                            std::optional<QString> shouldHave) const {
  QCoro::Task<platform::Response> sending =
      send(compose(QStringLiteral("POST"), sessionPath(id, QStringLiteral("feedback")), {},
                   QJsonObject{{"should_have", orNull(shouldHave)}, {"verdict", verdict}}));
  const platform::Response reply = co_await std::move(sending);
  co_return ScreeningFeedbackResult::fromJson(objectOf(reply));
}

QCoro::Task<void> AssistantApi::markRead(QString id) const {
  QCoro::Task<platform::Response> sending =
      send(compose(QStringLiteral("POST"), sessionPath(id, QStringLiteral("read")), {}, QJsonObject{{"read", true}}));
  co_await std::move(sending);
}

// Covers all sessions in one request, with no id and no body.
QCoro::Task<int> AssistantApi::markAllRead() const {
  QCoro::Task<platform::Response> sending =
      send(compose(QStringLiteral("POST"), assistantPath(QStringLiteral("sessions/read-all"))));
  const platform::Response reply = co_await std::move(sending);
  const QJsonValue changed = objectOf(reply).value(QStringLiteral("changed"));
  if (!changed.isDouble()) throw core::DecodeError("ReadAllResult: \"changed\" is missing or not a number");
  // The cast cuts off a fraction, so 3.0 gives 3 and 3.7 gives 3 as well; QJsonValue::toInt()
  // would fall back to its default for the latter.
  co_return int(changed.toDouble());
}

QCoro::Task<AssistantRules> AssistantApi::rules() const {
  QCoro::Task<platform::Response> sending =
      send(compose(QStringLiteral("GET"), assistantPath(QStringLiteral("rules"))));
  const platform::Response reply = co_await std::move(sending);
  co_return AssistantRules::fromJson(objectOf(reply));
}

// The array keeps the order of the list. An empty list is sent as "rules": [], not as a missing
// key.
QCoro::Task<AssistantRules> AssistantApi::putRules(std::optional<QString> ifMatch, QList<AssistantRule> rules) const {
  QJsonArray list;
  for (const AssistantRule& r : rules) list.append(r.toJson());
  QCoro::Task<platform::Response> sending =
      send(compose(QStringLiteral("PUT"), assistantPath(QStringLiteral("rules")), {}, QJsonObject{{"rules", list}},
                   {{QStringLiteral("If-Match"), ifMatch}}));
  const platform::Response reply = co_await std::move(sending);
  co_return AssistantRules::fromJson(objectOf(reply));
}

QCoro::Task<AssistantPhrases> AssistantApi::phrases(std::optional<QString> locale) const {
  QCoro::Task<platform::Response> sending = send(
      compose(QStringLiteral("GET"), assistantPath(QStringLiteral("phrases")), {{QStringLiteral("locale"), locale}}));
  const platform::Response reply = co_await std::move(sending);
  co_return AssistantPhrases::fromJson(objectOf(reply));
}

// The locale goes in the query and the texts in the body, as an object from phrase key to text. An
// empty map is still sent, as "overrides": {}.
QCoro::Task<AssistantPhrases> AssistantApi::putPhrases(std::optional<QString> ifMatch, QMap<QString, QString> overrides,
                                                       std::optional<QString> locale) const {
  QJsonObject own;
  for (auto it = overrides.begin(); it != overrides.end(); ++it) own.insert(it.key(), it.value());
  QCoro::Task<platform::Response> sending = send(
      compose(QStringLiteral("PUT"), assistantPath(QStringLiteral("phrases")), {{QStringLiteral("locale"), locale}},
              QJsonObject{{"overrides", own}}, {{QStringLiteral("If-Match"), ifMatch}}));
  const platform::Response reply = co_await std::move(sending);
  co_return AssistantPhrases::fromJson(objectOf(reply));
}

QCoro::Task<AssistantHmacKey> AssistantApi::hmacKey() const {
  QCoro::Task<platform::Response> sending =
      send(compose(QStringLiteral("GET"), assistantPath(QStringLiteral("hmac-key"))));
  const platform::Response reply = co_await std::move(sending);
  co_return AssistantHmacKey::fromJson(objectOf(reply));
}

QCoro::Task<AssistantContactsSummary> AssistantApi::contacts() const {
  QCoro::Task<platform::Response> sending =
      send(compose(QStringLiteral("GET"), assistantPath(QStringLiteral("contacts"))));
  const platform::Response reply = co_await std::move(sending);
  co_return AssistantContactsSummary::fromJson(objectOf(reply));
}

// The "*" in If-Match matches any existing state under HTTP's rules, so unlike the rules and
// phrases writes this one compares no version and needs no earlier read.
QCoro::Task<AssistantContactsSummary> AssistantApi::putContacts(QList<ContactFingerprint> prints) const {
  QJsonArray list;
  for (const ContactFingerprint& p : prints) list.append(p.toJson());
  QCoro::Task<platform::Response> sending =
      send(compose(QStringLiteral("PUT"), assistantPath(QStringLiteral("contacts")), {},
                   QJsonObject{{"contacts", list}}, {{QStringLiteral("If-Match"), QStringLiteral("*")}}));
  const platform::Response reply = co_await std::move(sending);
  co_return AssistantContactsSummary::fromJson(objectOf(reply));
}

// The two empty braces are the query and the body; they are there only so that the header list
// lands in its own argument.
QCoro::Task<void> AssistantApi::deleteContacts() const {
  QCoro::Task<platform::Response> sending =
      send(compose(QStringLiteral("DELETE"), assistantPath(QStringLiteral("contacts")), {}, {},
                   {{QStringLiteral("If-Match"), QStringLiteral("*")}}));
  co_await std::move(sending);
}

// The repository methods are plain functions, not coroutines: they return the group's task as it
// is, so failures reach whoever awaits it and nothing is caught or translated here. Arguments are
// moved into by-value parameters, which the group's coroutine then owns.
QCoro::Task<AssistantHmacKey> AssistantRepository::hmacKey() const { return group().hmacKey(); }
QCoro::Task<AssistantContactsSummary> AssistantRepository::contactsSummary() const { return group().contacts(); }
QCoro::Task<AssistantContactsSummary> AssistantRepository::putContacts(QList<ContactFingerprint> prints) const {
  return group().putContacts(std::move(prints));
}
QCoro::Task<void> AssistantRepository::deleteContacts() const { return group().deleteContacts(); }

// Reads without a locale parameter, whereas putPhrases() below always names one.
QCoro::Task<AssistantPhrases> AssistantRepository::phrases() const { return group().phrases(std::nullopt); }
// The version should be the one read together with the texts being edited; its tag is what lets
// the server refuse a write based on an older state.
QCoro::Task<AssistantPhrases> AssistantRepository::putPhrases(qint64 version, QMap<QString, QString> overrides,
                                                              QString locale) const {
  return group().putPhrases(core::versionTag(version), std::move(overrides), std::move(locale));
}

QCoro::Task<AssistantSessionsPage> AssistantRepository::fetchAssistantSessions(std::optional<QString> cursor,
                                                                               std::optional<QString> callId,
                                                                               bool unread, int limit) const {
  return group().sessions(std::move(cursor), std::move(callId), unread, limit);
}
QCoro::Task<ScreeningDetail> AssistantRepository::screened(QString id) const { return group().screened(std::move(id)); }
QCoro::Task<ScreeningFeedbackResult> AssistantRepository::sendFeedback(QString id, QString verdict,
                                                                       std::optional<QString> shouldHave) const {
  return group().feedback(std::move(id), std::move(verdict), std::move(shouldHave));
}
QCoro::Task<void> AssistantRepository::markRead(QString id) const { return group().markRead(std::move(id)); }
QCoro::Task<int> AssistantRepository::markAllRead() const { return group().markAllRead(); }
QCoro::Task<AssistantRules> AssistantRepository::fetchAssistantRules() const { return group().rules(); }
// Same contract as putPhrases(): pass the version that came with the rules the edit started from,
// or the If-Match check guards the wrong state.
QCoro::Task<AssistantRules> AssistantRepository::putRules(qint64 version, QList<AssistantRule> rules) const {
  return group().putRules(core::versionTag(version), std::move(rules));
}

QCoro::Task<AssistantSettings> AssistantRepository::settings() const { return group().settings(); }
QCoro::Task<AssistantStatus> AssistantRepository::stats(int utcOffsetMinutes) const {
  return group().stats(utcOffsetMinutes);
}
QCoro::Task<AssistantSettings> AssistantRepository::pause(AssistantPause choice, int utcOffsetMinutes) const {
  return group().pause(choice, utcOffsetMinutes);
}
QCoro::Task<AssistantSettings> AssistantRepository::resume() const { return group().resume(); }
QCoro::Task<AssistantSettings> AssistantRepository::putSettings(qint64 version, AssistantSettingsUpdate update) const {
  return group().putSettings(core::versionTag(version), std::move(update));
}
QCoro::Task<AssistantSettings> AssistantRepository::applyTemplate(QString templateId) const {
  return group().applyTemplate(std::move(templateId));
}
QCoro::Task<AssistantVoices> AssistantRepository::voices() const { return group().voices(std::nullopt); }
QCoro::Task<VoicePreview> AssistantRepository::previewVoice(QString voice, QString language) const {
  // The record is filled by position and starts with the language and ends with the voice, the
  // reverse of this method's parameters. Both are strings, so swapping them would still compile.
  // The two fields in between stay unset.
  return group().previewVoice(VoicePreviewRequest{std::move(language), std::nullopt, std::nullopt, std::move(voice)});
}
QCoro::Task<ScreeningCommandResult> AssistantRepository::postCommand(QString sessionId,
                                                                     ScreeningCommand command) const {
  return group().postCommand(std::move(sessionId), std::move(command));
}

// Uses watch rather than read, so the repository is rebuilt when the client changes and does not
// stay bound to an earlier account. Consumers must expect a null pointer while there is no client.
const platform::Provider<std::shared_ptr<AssistantRepository>> assistantRepositoryProvider(
    QStringLiteral("assistantRepositoryProvider"), [](platform::Ref& ref) -> std::shared_ptr<AssistantRepository> {
      std::shared_ptr<core::ApiClient> api = ref.watch(core::apiClientProvider);
      if (!api) return nullptr;
      return std::make_shared<AssistantRepository>(std::move(api));
    });

// Steps down through the cases that have no code: a failure of another type gives a null e, and an
// HTTP failure without a response stops at the second test. Only then is the response
// dereferenced, so the order of the tests matters.
std::optional<QString> serverErrorCode(std::exception_ptr failure) {
  const auto* e = platform::errorAs<platform::HttpException>(failure);
  return e && e->response ? core::problemCode(*e->response) : std::nullopt;
}

}  // namespace tarn::ai
