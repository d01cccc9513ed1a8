/*
 * Calls the server's executive endpoints and folds the settings and the list of executives into
 * one overview. executiveOverviewProvider takes the account's client and runs
 * loadExecutiveOverview, which starts both loads and turns a failure of either into a LoadProblem
 * through toLoadProblem. executiveViewOf then derives from the results and problems which view
 * applies. The calls themselves throw; only the overview keeps failures as data.
 */
#include "app/ai/assistant/executives.h"

#include "app/core/accounts/account_providers.h"
#include "app/core/accounts/auth_state_provider.h"
#include "app/core/http/api_failure.h"
#include "app/core/records/cursor_page.h"
#include "app/core/records/record_io.h"
#include "app/platform/async/handled_failure.h"
#include "app/platform/async/outcome.h"
#include "app/platform/http/http_types.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>

namespace tarn::ai {

// ExecutivesPage is not in this list because it reads its own JSON below.
TARN_RECORD_DEFINE(ExecutiveStatus)
TARN_RECORD_DEFINE(AssistantLink)
TARN_RECORD_DEFINE(ExecutiveLink)
TARN_RECORD_DEFINE(ExecutiveSettings)

namespace {

constexpr int kExecutivePageLimit = 100;
// With 100 entries a page, listAllExecutives returns at most 20 * 100 = 2000 executives.
constexpr int kExecutivePages = 20;

// Takes the body already parsed if it is an object, else tries the raw bytes. Anything else, such
// as an HTML error page, gives an empty object, so a caller's key lookup finds nothing instead of
// failing.
QJsonObject bodyObject(const platform::Response& r) {
  if (r.data.isObject()) return r.data.toObject();
  const QJsonDocument doc = QJsonDocument::fromJson(r.bytes);
  return doc.isObject() ? doc.object() : QJsonObject();
}

}  // namespace

// Strict reading: one bad item rejects the whole page, and with it the listing that asked for it.
ExecutivesPage ExecutivesPage::fromJson(const QJsonObject& o) {
  const QJsonValue items = o.value(QStringLiteral("items"));
  if (!items.isArray()) throw core::DecodeError("ExecutivesPage: \"items\" is missing or not a list");
  ExecutivesPage page;
  for (const QJsonValue& v : items.toArray()) {
    if (!v.isObject()) throw core::DecodeError("ExecutivesPage: an item is not an object");
    page.items.append(ExecutiveLink::fromJson(v.toObject()));
  }
  // A missing and a null cursor both mean there is no further page; a number or another type is an
  // error.
  const QJsonValue next = o.value(QStringLiteral("next_cursor"));
  if (next.isString())
    page.nextCursor = next.toString();
  else if (!next.isNull() && !next.isUndefined())
    throw core::DecodeError("ExecutivesPage: \"next_cursor\" is not text");
  return page;
}

// No value and an empty list differ: no private callers writes null, an empty list writes []. With
// only the screening set to "all" the body is {"private_callers": null, "screening": "all"}.
QJsonObject ExecutiveSettingsUpdate::toJson() const {
  QJsonObject o;
  o.insert(QStringLiteral("private_callers"),
           privateCallers ? QJsonValue(QJsonArray::fromStringList(*privateCallers)) : QJsonValue(QJsonValue::Null));
  o.insert(QStringLiteral("screening"),
           screening ? QJsonValue(types::toWire(*screening)) : QJsonValue(QJsonValue::Null));
  return o;
}

QCoro::Task<ExecutiveSettings> ExecutivesApi::getSettings() const {
  QCoro::Task<platform::Response> sending =
      send(compose(QStringLiteral("GET"), core::ApiPath(QStringLiteral("me/executive"))));
  const platform::Response reply = co_await std::move(sending);
  co_return ExecutiveSettings::fromJson(objectOf(reply));
}

QCoro::Task<ExecutivesPage> ExecutivesApi::listExecutives(std::optional<QString> cursor) const {
  QCoro::Task<platform::Response> sending = send(
      compose(QStringLiteral("GET"), core::ApiPath(QStringLiteral("me/executives")),
              {{QStringLiteral("cursor"), cursor}, {QStringLiteral("limit"), QString::number(kExecutivePageLimit)}}));
  const platform::Response reply = co_await std::move(sending);
  co_return ExecutivesPage::fromJson(objectOf(reply));
}

// Follows the cursors page by page. If one page fails, the exception drops the pages already
// collected, so the caller gets the full run or a failure.
QCoro::Task<QList<ExecutiveLink>> ExecutivesApi::listAllExecutives() const {
  QList<ExecutiveLink> all;
  std::optional<QString> cursor;
  // The bound ends the loop even if the server keeps handing out cursors.
  for (int page = 0; page < kExecutivePages; ++page) {
    QCoro::Task<ExecutivesPage> listing = listExecutives(cursor);
    const ExecutivesPage got = co_await std::move(listing);
    all.append(got.items);
    // An empty cursor ends the listing like a missing one.
    if (!got.nextCursor || got.nextCursor->isEmpty()) break;
    cursor = got.nextCursor;
  }
  co_return all;
}

QCoro::Task<ExecutiveSettings> ExecutivesApi::updateSettings(ExecutiveSettingsUpdate update) const {
  const QJsonObject body = update.toJson();
  // If-Match "*" matches whatever version the server holds, so the save is not refused because
  // someone else changed the settings in between; the last write wins.
  QCoro::Task<platform::Response> sending =
      send(compose(QStringLiteral("PATCH"), core::ApiPath(QStringLiteral("me/executive")), {},
                   platform::RequestBody(body), {{QStringLiteral("If-Match"), QStringLiteral("*")}}));
  const platform::Response reply = co_await std::move(sending);
  co_return ExecutiveSettings::fromJson(objectOf(reply));
}

// The strings are taken by value because a coroutine's frame must own them across the wait; the
// caller's may be gone by then.
QCoro::Task<void> ExecutivesApi::setExecutiveStatus(QString userId, QString kind) const {
  const QJsonObject body{{QStringLiteral("kind"), kind},
                         {QStringLiteral("status_id"), QJsonValue::Null},
                         {QStringLiteral("temporary"), QJsonValue::Null}};
  QCoro::Task<platform::Response> sending =
      send(compose(QStringLiteral("PATCH"), core::ApiPath(QStringLiteral("me/executives")).id(userId).seg("status"), {},
                   platform::RequestBody(body)));
  (void)co_await std::move(sending);
}

LoadProblem toLoadProblem(std::exception_ptr error) {
  // Tested before std::exception, since only this branch can read the outdated flag and the
  // server's reply.
  if (const auto* e = platform::errorAs<platform::HttpException>(error)) {
    LoadProblem out{core::isServerOutdated(*e), {}};
    if (e->response) {
      const QJsonValue detail = bodyObject(*e->response).value(QStringLiteral("detail"));
      const QString text = detail.isString() ? detail.toString().trimmed() : QString();
      // The server's own detail is used if it is text, not blank and at most 300 characters after
      // trimming. A 500 reply with a detail of 301 characters therefore reads "HTTP 500".
      out.text = !text.isEmpty() && text.size() <= 300 ? text : QStringLiteral("HTTP %1").arg(e->response->statusCode);
    } else {
      // No reply came at all, so the text is the client's message or, failing that, the name of
      // the failure kind.
      out.text = e->message.isEmpty() ? platform::toString(e->kind) : e->message;
    }
    return out;
  }
  if (const auto* e = platform::errorAs<std::exception>(error)) return LoadProblem{false, QString::fromUtf8(e->what())};
  // Reached for a thrown object that does not derive from std::exception.
  return LoadProblem{false, QStringLiteral("unknown failure")};
}

QCoro::Task<ExecutiveOverview> loadExecutiveOverview(const ExecutivesApi& api) {
  ExecutiveOverview out;
  // Both requests are under way together; each failure is kept on its own side.
  QCoro::Task<ExecutiveSettings> settings = api.getSettings();
  // A QCoro task starts running when it is created, so calling both before the first co_await is
  // what makes the loads overlap.
  QCoro::Task<QList<ExecutiveLink>> executives = api.listAllExecutives();
  auto attempt = platform::outcomeOf(std::move(settings));
  // The outcome holds the failure instead of throwing it, so a failed settings load does not cut
  // off the wait for the executives.
  platform::Outcome<ExecutiveSettings> gotSettings = co_await std::move(attempt);
  auto attempt2 = platform::outcomeOf(std::move(executives));
  platform::Outcome<QList<ExecutiveLink>> gotExecutives = co_await std::move(attempt2);
  // Each side ends up with exactly one of result and problem set; executiveViewOf and the screen's
  // getters build on that.
  if (gotSettings)
    out.settings = std::move(gotSettings).value();
  else
    out.settingsProblem = toLoadProblem(gotSettings.failure());
  if (gotExecutives)
    out.executives = std::move(gotExecutives).value();
  else
    out.executivesProblem = toLoadProblem(gotExecutives.failure());
  co_return out;
}

const platform::FutureProvider<ExecutiveOverview> executiveOverviewProvider(
    QStringLiteral("executiveOverviewProvider"), [](platform::Ref& ref) -> QCoro::Task<ExecutiveOverview> {
      // Watching, not just reading, ties the overview to the client: a new client loads the
      // overview again.
      std::shared_ptr<core::ApiClient> api = ref.watch(core::apiClientProvider);
      // This makes the provider itself fail, which the screen shows as "failed" and not as a
      // LoadProblem.
      if (!api) throw std::runtime_error("not signed in");
      QCoro::Task<ExecutiveOverview> loading = loadExecutiveOverview(api->group<ExecutivesApi>());
      ExecutiveOverview data = co_await std::move(loading);
      co_return data;
    });

// The order of the tests matters: one outdated call is enough and outranks the double failure.
ExecutiveView executiveViewOf(const ExecutiveOverview& data) {
  if ((data.settingsProblem && data.settingsProblem->outdated) ||
      (data.executivesProblem && data.executivesProblem->outdated))
    return ExecutiveView::outdated;
  if (data.settingsProblem && data.executivesProblem) return ExecutiveView::fullError;
  const bool noAssistants = !data.settings || data.settings->assistants.isEmpty();
  const bool noExecutives = !data.executives || data.executives->isEmpty();
  // "none" needs both loads to have succeeded. If the settings name no assistants but the
  // executives failed to load, whether there are any is unknown, so the view is the list with its
  // error.
  if (!data.settingsProblem && !data.executivesProblem && noAssistants && noExecutives) return ExecutiveView::none;
  return ExecutiveView::list;
}

}  // namespace tarn::ai
