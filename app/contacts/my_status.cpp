/*
 * Turns the user's status between its wire texts, the choices the app offers and the requests to
 * me/status, me/statuses and me/presence. Every request goes through sendTo(); reading and
 * patching the status are also wrapped in guardStatusCall(), which maps failures through
 * rethrowAsStatusError(), while the other calls let the client's own failure out. MyStatusNotifier
 * holds the last loaded state, and the tray functions pick a definition from it, patch the status,
 * reload the holder and then mirror the presence. The request functions never touch the holder, so
 * a change shows only after reload().
 */
#include "app/contacts/my_status.h"

#include "app/core/accounts/account_providers.h"
#include "app/core/directory/colleague_presence.h"
#include "app/core/http/api_client.h"
#include "app/core/http/api_failure.h"
#include "app/core/records/record_io.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/handled_failure.h"
#include "app/platform/async/outcome.h"
#include "app/platform/http/http_types.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QRegularExpression>
#include <QtCore/QTextBoundaryFinder>
#include <QtCore/QTimeZone>

namespace tarn::contacts {

namespace {

// A kind outside this list gets no text key, is not mirrored as presence, and makes
// statusUpdateBody() throw.
const QStringList kKinds{QStringLiteral("available"), QStringLiteral("away"),          QStringLiteral("dnd"),
                         QStringLiteral("lunch"),     QStringLiteral("business_trip"), QStringLiteral("custom")};
const QStringList kColours{QStringLiteral("available"), QStringLiteral("away"), QStringLiteral("busy")};
// The same five texts clearChoiceWire() yields, so a new choice has to be added in both places.
const QStringList kClearAfter{QStringLiteral("30m"), QStringLiteral("1h"), QStringLiteral("4h"),
                              QStringLiteral("today"), QStringLiteral("week")};

// The text is for what() only; callers tell failures apart by kind. network leaves the switch, so
// the last return also covers a value outside the enumeration.
const char* kindMessage(StatusErrorKind kind) {
  switch (kind) {
    case StatusErrorKind::forbidden:
      return "status: not allowed";
    case StatusErrorKind::conflict:
      return "status: changed on the server";
    case StatusErrorKind::invalid:
      return "status: refused as invalid";
    case StatusErrorKind::outdated:
      return "status: the server is too old";
    case StatusErrorKind::network:
      break;
  }
  return "status: not reached";
}

// Uses the body already decoded as JSON if it is an object, else parses the raw bytes. Bytes that
// are not a JSON object leave the body empty, so the result is none rather than a failure.
std::optional<QString> codeOf(const platform::Response& response) {
  QJsonObject body;
  if (response.data.isObject()) {
    body = response.data.toObject();
  } else {
    const QJsonDocument doc = QJsonDocument::fromJson(response.bytes);
    if (doc.isObject()) body = doc.object();
  }
  QJsonValue code = body.value(QStringLiteral("code"));
  // Only a missing or null "code" gives way to "error". A "code" of another type, say 7, is kept
  // here and then yields none, because just strings are returned.
  if (code.isUndefined() || code.isNull()) code = body.value(QStringLiteral("error"));
  if (code.isString()) return code.toString();
  return std::nullopt;
}

// Writing an unknown wire value fails before any request goes out.
void requireKnown(bool known, const char* what) {
  if (!known) throw std::logic_error(std::string(what) + ": a value without a wire form cannot be written");
}

core::RestGroup groupOf(const std::shared_ptr<core::ApiClient>& api) {
  return core::RestGroup(api->httpClient(), api->baseUrl());
}

// The parameters are taken by value because the coroutine can outlast the caller's expressions.
// The group is a local for the same reason: it stays in the coroutine's frame until the reply has
// arrived.
QCoro::Task<platform::Response> sendTo(std::shared_ptr<core::ApiClient> api, QString method, core::ApiPath path,
                                       platform::RequestBody body = {}, core::OptionalPairs headers = {}) {
  core::RestGroup group = groupOf(api);
  platform::RequestOptions request = group.compose(method, path, {}, std::move(body), headers);
  QCoro::Task<platform::Response> sending = group.send(std::move(request));
  co_return co_await std::move(sending);
}

// Keeps the key in the body with an explicit null, where leaving it out would not tell the server
// that the value is absent.
QJsonValue orNull(const std::optional<QString>& v) { return v ? QJsonValue(*v) : QJsonValue(QJsonValue::Null); }

}  // namespace

bool isKnownStatusKind(const QString& kind) { return kKinds.contains(kind); }
bool isKnownPresenceColour(const QString& colour) { return kColours.contains(colour); }
bool isKnownClearAfter(const QString& value) { return kClearAfter.contains(value); }

std::optional<QString> statusErrorCode(const platform::Response& response) { return codeOf(response); }

StatusError::StatusError(StatusErrorKind k, std::optional<QString> c)
    : std::runtime_error(kindMessage(k)), kind(k), code(std::move(c)) {}

// Has to be called with a failure in hand and always throws. Only an HttpException that carries a
// response can get a kind other than network.
void rethrowAsStatusError(std::exception_ptr error) {
  // Guards can nest: setPresenceFromTray() guards setStatusId(), which is guarded already through
  // patchMyStatus(). The inner StatusError passes unchanged; without this line it would be turned
  // into network and lose its code.
  if (platform::errorAs<StatusError>(error)) std::rethrow_exception(error);
  const auto* e = platform::errorAs<platform::HttpException>(error);
  if (!e || !e->response) throw StatusError(StatusErrorKind::network, std::nullopt);
  const int status = e->response->statusCode;
  const std::optional<QString> code = codeOf(*e->response);
  // Asked before the status numbers, so an answer recognised as coming from an outdated server is
  // not sorted by its number below.
  if (core::isServerOutdated(*e)) throw StatusError(StatusErrorKind::outdated, code);
  if (status == 400 || status == 422) throw StatusError(StatusErrorKind::invalid, code);
  if (status == 403) throw StatusError(StatusErrorKind::forbidden, code);
  if (status == 409 || status == 412) throw StatusError(StatusErrorKind::conflict, code);
  throw StatusError(StatusErrorKind::network, code);
}

QString inForceStatusId(const StatusState& state) {
  return state.temporary ? state.temporary->statusId : state.currentStatusId;
}

// The pointer leads into state.statuses, so it holds only while that state lives and its list is
// unchanged. It is null when no definition has the id in force.
const StatusDefinition* inForceDefinition(const StatusState& state) {
  const QString id = inForceStatusId(state);
  for (const StatusDefinition& d : state.statuses)
    if (d.id == id) return &d;
  return nullptr;
}

// Never returns an empty text: an unknown kind, and a custom status with an unknown effective
// presence, both count as available. presenceRingOf() relies on this to tell "no definition" from
// a presence.
QString definitionPresence(const StatusDefinition& d) {
  if (d.kind == u"away") return QStringLiteral("away");
  if (d.kind == u"dnd") return QStringLiteral("do_not_disturb");
  if (d.kind == u"lunch") return QStringLiteral("lunch");
  if (d.kind == u"business_trip") return QStringLiteral("business_trip");
  if (d.kind == u"custom") {
    if (d.effectivePresence == u"busy") return QStringLiteral("do_not_disturb");
    if (d.effectivePresence == u"away") return QStringLiteral("away");
  }
  return QStringLiteral("available");
}

// Away, lunch and business trip all select the busy chip, though presenceRingOf() gives the same
// three an "away" ring.
QString quickStatusKeyOf(const StatusDefinition& d) {
  const QString p = definitionPresence(d);
  if (p == u"available") return QStringLiteral("available");
  if (p == u"do_not_disturb") return QStringLiteral("dnd");
  return QStringLiteral("busy");
}

// An empty result means there is no built-in name, and the definition's own label is to be shown.
// "dnd" is handled first because its key ends in do_not_disturb; "lunch" simply becomes
// app.team.status.lunch.
QString statusKindTextKey(const QString& kind) {
  if (kind == u"dnd") return QStringLiteral("app.team.status.do_not_disturb");
  if (kind == u"custom" || !isKnownStatusKind(kind)) return QString();
  return QStringLiteral("app.team.status.") + kind;
}

// An emoji of blanks only counts as none, so the name never gets a stray space in front.
QString statusLabel(const StatusDefinition& d) {
  const QString emoji = d.emoji.value_or(QString()).trimmed();
  return emoji.isEmpty() ? d.name : emoji + u' ' + d.name;
}

QString clearChoiceName(ClearChoice c) {
  switch (c) {
    case ClearChoice::never:
      return QStringLiteral("never");
    case ClearChoice::m30:
      return QStringLiteral("m30");
    case ClearChoice::h1:
      return QStringLiteral("h1");
    case ClearChoice::h4:
      return QStringLiteral("h4");
    case ClearChoice::today:
      return QStringLiteral("today");
    case ClearChoice::week:
      return QStringLiteral("week");
    case ClearChoice::custom:
      break;
  }
  return QStringLiteral("custom");
}

std::optional<QString> clearChoiceWire(ClearChoice c) {
  switch (c) {
    case ClearChoice::m30:
      return QStringLiteral("30m");
    case ClearChoice::h1:
      return QStringLiteral("1h");
    case ClearChoice::h4:
      return QStringLiteral("4h");
    case ClearChoice::today:
      return QStringLiteral("today");
    case ClearChoice::week:
      return QStringLiteral("week");
    case ClearChoice::never:
    case ClearChoice::custom:
      break;
  }
  return std::nullopt;
}

// Tries each choice that has a wire text, so "4h" gives h4. A definition without a clear-after
// value, or with an unknown one, gives never.
ClearChoice defaultClearChoice(const StatusDefinition& d) {
  for (ClearChoice c : {ClearChoice::m30, ClearChoice::h1, ClearChoice::h4, ClearChoice::today, ClearChoice::week})
    if (d.clearAfter && clearChoiceWire(c) == d.clearAfter) return c;
  return ClearChoice::never;
}

// None means the status has no end, which setPresenceFromTray() takes as a switch for good. The
// custom time is handed back as it came, without conversion to local time or a check that it lies
// ahead.
std::optional<QDateTime> untilForChoice(ClearChoice c, const QDateTime& now, const QDateTime& custom) {
  const QDateTime local = now.toLocalTime();
  switch (c) {
    case ClearChoice::never:
      return std::nullopt;
    case ClearChoice::m30:
      return local.addSecs(30 * 60);
    case ClearChoice::h1:
      return local.addSecs(3600);
    case ClearChoice::h4:
      return local.addSecs(4 * 3600);
    case ClearChoice::today:
      // In the last minute of the day this lies in the past already; temporaryDurationSecs() makes
      // up for it with its minimum.
      return QDateTime(local.date(), QTime(23, 59));
    case ClearChoice::week:
      // Qt numbers Monday 1 to Sunday 7, so the week ends on Sunday: a Wednesday adds 7 - 3 = 4
      // days, a Sunday adds 0 and ends the same evening.
      return QDateTime(local.date().addDays((7 - local.date().dayOfWeek()) % 7), QTime(23, 59));
    case ClearChoice::custom:
      break;
  }
  return custom;
}

// Raises short and negative spans to a minute: an end at 23:59:00 chosen at 23:59:30 is -30
// seconds away and gives 60.
qint64 temporaryDurationSecs(const QDateTime& until, const QDateTime& now) {
  return std::max<qint64>(60, now.secsTo(until));
}

// Counts what a reader sees as characters, not UTF-16 units: an "e" followed by a combining accent
// is 1. The finder returns -1 past the end, which stops the loop, so an empty text gives 0.
int graphemeCount(const QString& text) {
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  int count = 0;
  while (finder.toNextBoundary() > 0) ++count;
  return count;
}

// The emoji is optional, so blank text is valid. Otherwise up to 4 graphemes pass if none holds a
// letter, digit or space; the text is not matched against a list of emoji, so "!!" passes too.
bool isValidStatusEmoji(const QString& text) {
  const QString t = text.trimmed();
  if (t.isEmpty()) return true;
  if (graphemeCount(t) > 4) return false;
  static const QRegularExpression kLetterNumberSpace(QStringLiteral("[\\p{L}\\p{N}\\s]"),
                                                     QRegularExpression::UseUnicodePropertiesOption);
  return !kLetterNumberSpace.match(t).hasMatch();
}

// The checks run in order and the first failure wins, so a blank text hides a bad emoji. Lengths
// are taken after trimming: 60 graphemes pass, 61 do not.
QString validateStatusForm(const QString& text, const QString& emoji) {
  const QString t = text.trimmed();
  if (t.isEmpty()) return QStringLiteral("app.mystatus.err_text");
  if (graphemeCount(t) > 60) return QStringLiteral("app.mystatus.err_text_long");
  if (!isValidStatusEmoji(emoji)) return QStringLiteral("app.mystatus.err_emoji");
  return QString();
}

// "+1 (23) 4-5" becomes "+12345". An absent or empty text ends up as an empty string, which the
// pattern refuses because it wants at least one character after the optional plus; a plus further
// on is refused as well.
std::optional<QString> cleanDialNumber(const std::optional<QString>& text) {
  QString out;
  for (const QChar c : text.value_or(QString()))
    if (!c.isSpace() && c != u'(' && c != u')' && c != u'.' && c != u'-') out.append(c);
  static const QRegularExpression kDialable(QStringLiteral("^\\+?[0-9*#]{1,32}$"));
  if (kDialable.match(out).hasMatch()) return out;
  return std::nullopt;
}

// The quotes belong to the value, as in any HTTP entity tag: version 7 gives "v7" with its quotes.
QString versionTag(int version) { return QStringLiteral("\"v%1\"").arg(version); }

QCoro::Task<StatusState> loadMyStatus(std::shared_ptr<core::ApiClient> api) {
  QCoro::Task<StatusState> guarded = guardStatusCall<StatusState>([api]() -> QCoro::Task<StatusState> {
    QCoro::Task<platform::Response> sending =
        sendTo(api, QStringLiteral("GET"), core::ApiPath(QStringLiteral("me/status")));
    const platform::Response reply = co_await std::move(sending);
    // Decoding happens inside the guarded action, so a reply that cannot be read also ends as a
    // StatusError.
    co_return StatusState::fromJson(core::RestGroup::objectOf(reply));
  });
  co_return co_await std::move(guarded);
}

// Returns the state from the reply but does not store it; MyStatusNotifier learns of the change
// only through its own reload().
QCoro::Task<StatusState> patchMyStatus(std::shared_ptr<core::ApiClient> api, QJsonObject body) {
  QCoro::Task<StatusState> guarded = guardStatusCall<StatusState>([api, body]() -> QCoro::Task<StatusState> {
    QCoro::Task<platform::Response> sending =
        sendTo(api, QStringLiteral("PATCH"), core::ApiPath(QStringLiteral("me/status")), platform::RequestBody(body));
    const platform::Response reply = co_await std::move(sending);
    co_return StatusState::fromJson(core::RestGroup::objectOf(reply));
  });
  co_return co_await std::move(guarded);
}

QCoro::Task<StatusState> setStatusId(std::shared_ptr<core::ApiClient> api, QString id) {
  QCoro::Task<StatusState> patching = patchMyStatus(api, QJsonObject{{QStringLiteral("status_id"), id}});
  co_return co_await std::move(patching);
}

// The end is sent as a length in seconds, not as a time. No minimum is applied here; callers get
// it from temporaryDurationSecs().
QCoro::Task<StatusState> setTemporaryStatus(std::shared_ptr<core::ApiClient> api, QString id, qint64 durationSecs) {
  const QJsonObject temporary{{QStringLiteral("status_id"), id}, {QStringLiteral("duration_secs"), durationSecs}};
  QCoro::Task<StatusState> patching = patchMyStatus(api, QJsonObject{{QStringLiteral("temporary"), temporary}});
  co_return co_await std::move(patching);
}

std::optional<QJsonObject> presenceMirrorBody(const StatusDefinition& d, const std::optional<QDateTime>& until) {
  if (!isKnownStatusKind(d.kind)) return std::nullopt;
  // The presence vocabulary names the do-not-disturb kind differently.
  const QString wire = d.kind == u"dnd" ? QStringLiteral("do_not_disturb") : d.kind;
  QJsonObject body{{QStringLiteral("status"), wire}};
  // Only a custom status needs its id, since a built-in kind is already told by the "status" text.
  if (wire == u"custom") body.insert(QStringLiteral("status_id"), d.id);
  // An available presence carries no end even when one is given. The conversion to UTC puts a "Z"
  // on the text; a local time in this format would have no offset and be ambiguous.
  if (until && wire != u"available") body.insert(QStringLiteral("until"), until->toUTC().toString(Qt::ISODate));
  return body;
}

// An unknown kind finishes without a request and without a failure, so a normal return does not
// prove that anything was sent.
QCoro::Task<void> setPresenceMirror(std::shared_ptr<core::ApiClient> api, StatusDefinition definition,
                                    std::optional<QDateTime> until) {
  const std::optional<QJsonObject> body = presenceMirrorBody(definition, until);
  if (!body) co_return;
  QCoro::Task<platform::Response> sending =
      sendTo(api, QStringLiteral("PUT"), core::ApiPath(QStringLiteral("me/presence")), platform::RequestBody(*body));
  (void)co_await std::move(sending);
}

QCoro::Task<void> createStatus(std::shared_ptr<core::ApiClient> api, QString name, std::optional<QString> emoji,
                               std::optional<QString> presence, std::optional<QString> clearAfter) {
  const QJsonObject body{{QStringLiteral("name"), name},
                         {QStringLiteral("emoji"), orNull(emoji)},
                         {QStringLiteral("presence"), orNull(presence)},
                         {QStringLiteral("clear_after"), orNull(clearAfter)},
                         {QStringLiteral("rules"), QJsonArray()}};
  QCoro::Task<platform::Response> sending =
      sendTo(api, QStringLiteral("POST"), core::ApiPath(QStringLiteral("me/statuses")), platform::RequestBody(body));
  (void)co_await std::move(sending);
}

QJsonObject statusUpdateBody(const StatusDefinition& d, const QString& name, const std::optional<QString>& emoji,
                             const std::optional<QString>& presence, const std::optional<QString>& clearAfter) {
  // Both checks come before the body is built. The colour is checked for every kind, not just for
  // custom ones.
  requireKnown(isKnownStatusKind(d.kind), "status kind");
  requireKnown(isKnownPresenceColour(d.effectivePresence), "presence colour");
  QJsonObject body = d.toJson();
  // Every key of the definition is written, an absent optional one as null.
  StatusDefinition::forEachField([&](const auto& f) {
    const QString key = QLatin1String(f.key);
    if (!body.contains(key)) body.insert(key, QJsonValue::Null);
  });
  // These inserts replace what was read, so an emoji the user cleared goes out as null and not as
  // its old value.
  body.insert(QStringLiteral("name"), name);
  body.insert(QStringLiteral("emoji"), orNull(emoji));
  body.insert(QStringLiteral("presence"), orNull(presence));
  body.insert(QStringLiteral("clear_after"), orNull(clearAfter));
  return body;
}

// The body is built before the request, so the std::logic_error for an unknown value comes out
// when this task is awaited, with nothing sent.
QCoro::Task<void> updateStatus(std::shared_ptr<core::ApiClient> api, StatusDefinition definition, QString name,
                               std::optional<QString> emoji, std::optional<QString> presence,
                               std::optional<QString> clearAfter) {
  const QJsonObject body = statusUpdateBody(definition, name, emoji, presence, clearAfter);
  // The version is the one the definition was loaded with, so the server can refuse an edit based
  // on an older copy. Pass the definition as read, not one with a changed version.
  const core::OptionalPairs headers{{QStringLiteral("If-Match"), versionTag(definition.version)}};
  QCoro::Task<platform::Response> sending =
      sendTo(api, QStringLiteral("PUT"), core::ApiPath(QStringLiteral("me/statuses")).id(definition.id),
             platform::RequestBody(body), headers);
  (void)co_await std::move(sending);
}

QCoro::Task<void> deleteStatus(std::shared_ptr<core::ApiClient> api, StatusDefinition definition) {
  const core::OptionalPairs headers{{QStringLiteral("If-Match"), versionTag(definition.version)}};
  QCoro::Task<platform::Response> sending = sendTo(
      api, QStringLiteral("DELETE"), core::ApiPath(QStringLiteral("me/statuses")).id(definition.id), {}, headers);
  (void)co_await std::move(sending);
}

// Starts in the default view, loading without a value, and leaves the rest to the detached reload.
// The counter is watched only for its changes.
MyStatusView MyStatusNotifier::build(platform::Ref& ref) {
  (void)ref.watch(statusRefreshCounter);
  // Has to be set before reload() is called, which takes the client from this field and returns at
  // once when it is null.
  api_ = ref.watch(core::apiClientProvider);
  platform::detach(reload(), QStringLiteral("[status] my status"));
  return {};
}

QCoro::Task<void> MyStatusNotifier::reload() {
  // Taken before the first suspension, because the notifier may be gone by the time the reply
  // arrives.
  const platform::AliveGuard alive = ref().alive();
  std::shared_ptr<core::ApiClient> api = api_;
  if (!api) co_return;
  // Numbers overlapping reloads so the latest one wins: if the first is still waiting when a
  // second makes this 2, the first finds 1 != 2 and drops its reply, whatever order they arrive
  // in.
  const int generation = ++generation_;
  MyStatusView next;
  try {
    QCoro::Task<StatusState> loading = loadMyStatus(api);
    next.value = co_await std::move(loading);
  } catch (const StatusError& e) {
    next.error = e.kind;
  }
  // alive has to stay first: the other two tests read the notifier itself, and short-circuiting
  // keeps them from running once it is gone.
  if (!alive || !hasState() || generation != generation_) co_return;
  next.loading = false;
  if (!next.value && state().value && state().error == std::nullopt) {
    // A failed reload keeps what was shown; the failure is still reported.
    next.value = state().value;
  }
  setStateIfChanged(std::move(next));
}

const platform::NotifierProvider<MyStatusNotifier> myStatusProvider(QStringLiteral("myStatusProvider"));

// Empty until a status is loaded, and also when the id in force matches no definition. Do not
// disturb gives "dnd", and whatever is neither that nor available, such as lunch, gives "away".
QString presenceRingOf(const MyStatusView& view) {
  const StatusDefinition* d = view.value ? inForceDefinition(*view.value) : nullptr;
  const QString p = d ? definitionPresence(*d) : QString();
  return p.isEmpty()              ? QString()
         : p == u"available"      ? QStringLiteral("available")
         : p == u"do_not_disturb" ? QStringLiteral("dnd")
                                  : QStringLiteral("away");
}

// Watches the ring text picked from the view, not the whole view.
const platform::Provider<QString> myPresenceProvider(QStringLiteral("myPresenceProvider"), [](platform::Ref& ref) {
  return ref.watch(platform::select(myStatusProvider, [](const MyStatusView& v) { return presenceRingOf(v); }));
});

bool isDndDefinition(const StatusDefinition& definition) { return definition.kind == u"dnd"; }

// Built from the calendar date in now's own time zone, not by adding hours, so it stays 08:00 when
// the clocks change. At 00:30 it means the next date, 31.5 hours ahead.
QDateTime tomorrowAtEight(const QDateTime& now) {
  return QDateTime(now.date().addDays(1), QTime(8, 0), now.timeZone());
}

// now is read only when there is an end. A failed switch stops everything after it; a failed
// reload is recorded in the holder and does not fail this call.
QCoro::Task<void> setPresenceFromTray(platform::ProviderContainer& container, StatusDefinition definition,
                                      std::optional<QDateTime> until, QDateTime now) {
  MyStatusNotifier& status = container.readNotifier(myStatusProvider);
  std::shared_ptr<core::ApiClient> api = status.api();
  // Having no client is reported like an unreachable server, so callers handle one failure type.
  if (!api) throw StatusError(StatusErrorKind::network, std::nullopt);
  const QString id = definition.id;
  if (until) {
    const qint64 secs = temporaryDurationSecs(*until, now);
    QCoro::Task<StatusState> switching =
        guardStatusCall<StatusState>([api, id, secs] { return setTemporaryStatus(api, id, secs); });
    co_await std::move(switching);
  } else {
    QCoro::Task<StatusState> switching = guardStatusCall<StatusState>([api, id] { return setStatusId(api, id); });
    co_await std::move(switching);
  }
  // The state returned by the switch was dropped, so this reload is what brings the new status to
  // the screens.
  QCoro::Task<void> reloading = status.reload();
  co_await std::move(reloading);
  // Comes last because it is optional: the status has already changed, and a failure here is noted
  // and not passed on. The definition and the end may be moved from, as nothing uses them
  // afterwards.
  QCoro::Task<bool> mirroring =
      platform::stepOrNote([&] { return setPresenceMirror(api, std::move(definition), std::move(until)); }, "contacts",
                           "presence not mirrored");
  co_await std::move(mirroring);
}

QCoro::Task<bool> setDndFromTray(platform::ProviderContainer& container, std::optional<QDateTime> until,
                                 QDateTime now) {
  const MyStatusView view = container.read(myStatusProvider);
  if (!view.value) co_return false;
  std::optional<StatusDefinition> dnd;
  for (const StatusDefinition& d : view.value->statuses)
    if (isDndDefinition(d)) {
      // Copied out of the view, since the switch needs a definition of its own to keep across its
      // suspensions.
      dnd = d;
      break;
    }
  if (!dnd) co_return false;
  QCoro::Task<void> setting = setPresenceFromTray(container, std::move(*dnd), std::move(until), std::move(now));
  co_await std::move(setting);
  co_return true;
}

QCoro::Task<bool> setStatusById(platform::ProviderContainer& container, QString id) {
  const MyStatusView view = container.read(myStatusProvider);
  if (!view.value) co_return false;
  std::optional<StatusDefinition> found;
  for (const StatusDefinition& d : view.value->statuses)
    if (d.id == id) {
      found = d;
      break;
    }
  if (!found) co_return false;
  // The empty time is never read, because a switch without an end computes no duration.
  QCoro::Task<void> setting = setPresenceFromTray(container, std::move(*found), std::nullopt, QDateTime());
  co_await std::move(setting);
  co_return true;
}

}  // namespace tarn::contacts
