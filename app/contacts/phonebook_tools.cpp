/*
 * Runs the company phonebook's server calls and the page state built on them. The free functions
 * send their requests through one helper that turns HTTP failures into PhonebookToolError; the
 * state's coroutines await them, catch the outcome as a value and publish it through changed().
 * Three flags keep work apart: busy_ for actions, colleaguesSaving_ for the two people files and
 * feedSaving_ for a new feed. Each coroutine that outlives its call holds a copy of alive_ and
 * tests it after waiting, before touching the state again.
 */
#include "app/contacts/phonebook_tools.h"
#include "app/platform/async/handled_failure.h"

#include "app/chat/public/chat_rooms_service.h"
#include "app/contacts/contact_screens.h"
#include "app/core/accounts/account_providers.h"
#include "app/core/directory/colleague_directory.h"
#include "app/core/directory/people_exports.h"
#include "app/core/directory/phonebook.h"
#include "app/core/http/api_client.h"
#include "app/core/records/record_io.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/outcome.h"
#include "app/platform/http/http_types.h"

#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>

#include <cstdio>

namespace tarn::contacts {

TARN_RECORD_DEFINE(PhonebookFeed)

namespace {

// The parameters are taken by value because the coroutine's frame must own them while the request
// is under way; api in particular keeps the client alive until the reply.
QCoro::Task<platform::Response> mapped(std::shared_ptr<core::ApiClient> api, QString method, core::ApiPath path,
                                       core::OptionalPairs query, platform::RequestBody body = {}) {
  core::RestGroup group(api->httpClient(), api->baseUrl());
  std::optional<PhonebookProblem> problem;
  platform::Response reply;
  try {
    QCoro::Task<platform::Response> sending = group.send(group.compose(method, path, query, std::move(body)));
    reply = co_await std::move(sending);
  } catch (const platform::HttpException& e) {
    // Without a response (no connection, for example) the status counts as 0, which maps to
    // generic. Exceptions of other types pass through unchanged.
    problem = phonebookProblemOf(e.response ? e.response->statusCode : 0);
  }
  if (problem) throw PhonebookToolError(*problem);
  co_return reply;
}

}  // namespace

// The message is the same for all kinds and carries no server detail; handlers read problem to
// tell them apart.
PhonebookToolError::PhonebookToolError(PhonebookProblem p)
    : std::runtime_error("phonebook tools: call failed"), problem(p) {}

PhonebookProblem phonebookProblemOf(int status) {
  if (status == 400 || status == 422) return PhonebookProblem::invalid;
  if (status == 401 || status == 403) return PhonebookProblem::forbidden;
  if (status == 409) return PhonebookProblem::busy;
  return PhonebookProblem::generic;
}

QString phonebookProblemText(PhonebookProblem problem) {
  // There is no default branch, so a compiler that checks enum switches can point here when a kind
  // is added. Forbidden and generic share the text of the final return.
  switch (problem) {
    case PhonebookProblem::busy:
      return QStringLiteral("app.phonebook_tools.busy");
    case PhonebookProblem::invalid:
      return QStringLiteral("app.phonebook_tools.invalid");
    case PhonebookProblem::forbidden:
    case PhonebookProblem::generic:
      break;
  }
  return QStringLiteral("app.phonebook_tools.failed");
}

QCoro::Task<PhonebookImportReport> importCompanyCsv(std::shared_ptr<core::ApiClient> api, QString csv, bool dryRun,
                                                    bool skipInvalid) {
  // Both flags are sent in words, so "false" is written out too and the server's own default plays
  // no part.
  const auto flag = [](bool b) { return std::optional<QString>(b ? QStringLiteral("true") : QStringLiteral("false")); };
  const core::OptionalPairs query{{QStringLiteral("dry_run"), flag(dryRun)},
                                  {QStringLiteral("skip_invalid"), flag(skipInvalid)}};
  QCoro::Task<platform::Response> sending =
      mapped(api, QStringLiteral("POST"), core::ApiPath(QStringLiteral("phonebook/import")), query,
             platform::RequestBody::bytes(csv.toUtf8()));
  const platform::Response reply = co_await std::move(sending);
  // A reply that does not fit the report throws core::DecodeError, not PhonebookToolError, so
  // callers have to expect both.
  co_return PhonebookImportReport::fromJson(core::RestGroup::objectOf(reply));
}

bool saveExportTo(const QString& path, const QByteArray& bytes) {
  if (path.isEmpty()) return false;
  const QString tmp = path + QStringLiteral(".tmp");
  QFile file(tmp);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  // write() may only fill a buffer, so a full disk can show first at flush(); both must succeed
  // before the rename. Empty bytes count as written, since 0 equals 0.
  const bool written = file.write(bytes) == bytes.size() && file.flush();
  file.close();
  // The rename comes after close() and only for a complete file, so a failed write leaves whatever
  // stood at the chosen path untouched. On failure the temporary file is removed.
  if (!written || std::rename(QFile::encodeName(tmp).constData(), QFile::encodeName(path).constData()) != 0) {
    QFile::remove(tmp);
    return false;
  }
  return true;
}

QCoro::Task<QList<PhonebookFeed>> listFeeds(std::shared_ptr<core::ApiClient> api) {
  QCoro::Task<platform::Response> sending =
      mapped(api, QStringLiteral("GET"), core::ApiPath(QStringLiteral("phonebook/feeds")), {});
  const platform::Response reply = co_await std::move(sending);
  QList<PhonebookFeed> feeds;
  // toArray() returns its own array by value, which keeps the loop valid after the temporary reply
  // object is gone. An "items" that is absent or no array gives an empty list.
  for (const QJsonValue& v : core::RestGroup::objectOf(reply).value(QStringLiteral("items")).toArray())
    feeds.append(PhonebookFeed::fromJson(v.toObject()));
  co_return feeds;
}

QCoro::Task<QString> createFeed(std::shared_ptr<core::ApiClient> api, QString name, QString vendor) {
  const QJsonObject body{{QStringLiteral("name"), name}, {QStringLiteral("vendor"), vendor}};
  QCoro::Task<platform::Response> sending = mapped(
      api, QStringLiteral("POST"), core::ApiPath(QStringLiteral("phonebook/feeds")), {}, platform::RequestBody(body));
  const platform::Response reply = co_await std::move(sending);
  // Only the path is handed back; the record under "feed" is parsed and dropped, as addFeed reads
  // the whole list again afterwards.
  const QJsonObject created = core::RestGroup::objectOf(reply);
  (void)PhonebookFeed::fromJson(created.value(QStringLiteral("feed")).toObject());
  const QJsonValue path = created.value(QStringLiteral("path"));
  if (!path.isString()) throw core::DecodeError("created feed: \"path\" is missing");
  co_return path.toString();
}

QCoro::Task<void> deleteFeed(std::shared_ptr<core::ApiClient> api, QString id) {
  QCoro::Task<platform::Response> sending =
      mapped(api, QStringLiteral("DELETE"), core::ApiPath(QStringLiteral("phonebook/feeds")).id(id), {});
  (void)co_await std::move(sending);
}

// Rows are identified by the feed's id. The role names are strings that views bind to, so renaming
// one here means renaming it there.
PhonebookToolsState::PhonebookToolsState(QObject* parent)
    : platform::ViewModel(parent),
      feeds_(std::make_unique<platform::KeyedListModel<FeedRow>>(
          [](const FeedRow& r) { return r.id; },
          std::vector<platform::ListRole<FeedRow>>{
              platform::listRole("feedId", &FeedRow::id), platform::listRole("name", &FeedRow::name),
              platform::listRole("vendor", &FeedRow::vendor), platform::listRole("fetchCount", &FeedRow::fetchCount),
              platform::listRole("fetched", &FeedRow::fetched)})),
      csvImport_(new PhonebookCsvImport(*this)) {
  // The import part redraws on this state's changed(), so a change of busy_, for instance, reaches
  // it without a signal of its own.
  connect(this, &PhonebookToolsState::changed, csvImport_, &PhonebookCsvImport::redraw);
}

// The flag is cleared first: coroutines still waiting hold the same shared bool and will return
// without using the destroyed object.
PhonebookToolsState::~PhonebookToolsState() {
  *alive_ = false;
  releaseSubscriptions();
}

void PhonebookToolsState::start() {
  // Shown while the right is still being read; a user without it sees only the notice.
  followPhonebookRight(*this, [this](std::optional<bool> right) {
    // An unset optional does not equal false, so a right not yet known is not a refusal.
    const bool refused = right == false;
    if (refused == refusedRight_) return;
    refusedRight_ = refused;
    emit changed();
  });
  // The list is requested without waiting for the right. A refusal can therefore come from either
  // side, and unavailable() joins the two.
  platform::detach(loadFeeds(), QStringLiteral("[phonebook] feeds"));
}

QCoro::Task<void> PhonebookToolsState::loadFeeds() {
  // Copied into the frame before the first wait, since alive_ itself cannot be read once the state
  // is gone.
  const std::shared_ptr<bool> alive = alive_;
  std::shared_ptr<core::ApiClient> api = container().read(core::apiClientProvider);
  feedsLoading_ = true;
  emit changed();
  QCoro::Task<platform::Outcome<QList<PhonebookFeed>>> loading = platform::outcomeOf([&] { return listFeeds(api); });
  const platform::Outcome<QList<PhonebookFeed>> feeds = co_await std::move(loading);
  const PhonebookToolError* refused = platform::errorAs<PhonebookToolError>(feeds.failure());
  const bool forbidden = refused && refused->problem == PhonebookProblem::forbidden;
  // Only failures that are not PhonebookToolError are noted here, and before the alive test, so
  // they are recorded even when the page has closed.
  if (!feeds && !refused) platform::noteHandledFailure("phonebook", "feeds not loaded", feeds.failure());
  if (!*alive) co_return;
  feedsLoading_ = false;
  // Assigned on each load rather than only set, so a later load that succeeds clears an earlier
  // refusal. A forbidden reply counts as unavailable and not as failed: 403 sets the first flag,
  // 500 the second.
  unavailable_ = forbidden;
  feedsFailed_ = !feeds && !forbidden;
  // After a failed load the rows already shown stay as they were.
  if (feeds) {
    QList<FeedRow> rows;
    for (const PhonebookFeed& f : feeds.value())
      rows.append({f.id, f.name, f.vendor, f.fetchCount, f.lastFetchAt.has_value()});
    // The rows are replaced before changed() is emitted, because feedCount is read again on that
    // signal.
    feeds_->setItems(rows);
  }
  emit changed();
}

// Does not test busy_ itself; a caller must do so first, as exportTo and revokeFeed do. The action
// is a by-value parameter, so it and its captures live in this frame until the work ends, which a
// coroutine lambda with captures depends on.
QCoro::Task<void> PhonebookToolsState::runAction(
    std::function<QCoro::Task<void>(std::shared_ptr<core::ApiClient>)> action) {
  const std::shared_ptr<bool> alive = alive_;
  std::shared_ptr<core::ApiClient> api = container().read(core::apiClientProvider);
  busy_ = true;
  // The results of the previous action go before the new one starts, so an old success or problem
  // is not shown beside it.
  problem_.reset();
  exportedTo_.clear();
  csvImport_->forgetImported();
  emit changed();
  QCoro::Task<platform::Outcome<void>> running = platform::outcomeOf([&] { return action(api); });
  const platform::Outcome<void> ran = co_await std::move(running);
  // Collected in a local first, as the members may be touched only after the alive test below.
  std::optional<PhonebookProblem> problem;
  if (const PhonebookToolError* e = platform::errorAs<PhonebookToolError>(ran.failure())) {
    problem = e->problem;
  } else if (!ran) {
    platform::noteHandledFailure("phonebook", "action failed", ran.failure());
    problem = PhonebookProblem::generic;
  }
  if (!*alive) co_return;
  busy_ = false;
  problem_ = problem;
  emit changed();
}

void PhonebookToolsState::exportTo(const QUrl& file) {
  // A second export while an action runs, or an address that is not a local file, is ignored
  // without a notice.
  if (busy_ || !file.isLocalFile()) return;
  const QString path = file.toLocalFile();
  PhonebookToolsState* self = this;
  const std::shared_ptr<bool> alive = alive_;
  platform::detach(runAction([path, self, alive](std::shared_ptr<core::ApiClient> api) -> QCoro::Task<void> {
                     QCoro::Task<QString> exporting = exportCompanyCsv(api);
                     const QString csv = co_await std::move(exporting);
                     // Exactly the server's text, written only where the user chose.
                     if (!saveExportTo(path, csv.toUtf8())) throw PhonebookToolError(PhonebookProblem::generic);
                     // Tested here as well, because runAction looks at the flag only after the
                     // action has ended. The path is set before runAction emits changed(), so the
                     // view sees it together with the end of busy.
                     if (*alive) self->exportedTo_ = path;
                   }),
                   QStringLiteral("[phonebook] export"));
}

void PhonebookToolsState::exportColleaguesTo(const QUrl& file) {
  // Guarded by colleaguesSaving_ and not by busy_: this export may run beside a server action, but
  // not beside exportPeopleTo, which shares the flag and the result fields.
  if (colleaguesSaving_ || !file.isLocalFile()) return;
  platform::detach(
      saveExport(
          file.toLocalFile(),
          [](platform::ProviderContainer&, QList<DirectoryEntry> colleagues) -> QCoro::Task<std::optional<QByteArray>> {
            // None makes saveExport report a failure, so no file with an empty list is written.
            if (colleagues.isEmpty()) co_return std::nullopt;
            co_return QJsonDocument(buildRecipientsJson(exportPeopleOf(colleagues))).toJson(QJsonDocument::Compact);
          }),
      QStringLiteral("[phonebook] colleague export"));
}

namespace {

// The rooms that are not direct chats and have a title, page by page as the server lists them,
// until the people file's limit (a server that keeps giving pages stops at a bound).
QCoro::Task<QList<std::pair<QString, QString>>> sharedRoomTitles(std::shared_ptr<chat::ChatRoomsService> rooms) {
  // The bound covers a server that gives a new cursor with each page; one that repeats the same
  // cursor is stopped by the test at the end of the loop.
  constexpr int kPagesAtMost = 50;
  QList<std::pair<QString, QString>> out;
  std::optional<QString> cursor;
  for (int page = 0; page < kPagesAtMost; ++page) {
    QCoro::Task<chat::ChatRoomPage> fetching = rooms->fetchRoomsHead(cursor);
    const chat::ChatRoomPage got = co_await std::move(fetching);
    for (const chat::ChatRoom& room : got.rooms)
      if (room.kind != u"direct" && !room.name.trimmed().isEmpty()) out.append({room.id, room.name});
    // Tested after a whole page is added, so the list can end somewhat above the limit: with 10
    // below it and 30 titles on the next page, it ends 20 above.
    if (out.size() >= kExportRoomsLimit || !got.nextCursor || got.nextCursor == cursor) break;
    cursor = got.nextCursor;
  }
  co_return out;
}

}  // namespace

void PhonebookToolsState::exportPeopleTo(const QUrl& file) {
  if (colleaguesSaving_ || !file.isLocalFile()) return;
  platform::detach(
      saveExport(file.toLocalFile(),
                 [](platform::ProviderContainer& c,
                    QList<DirectoryEntry> colleagues) -> QCoro::Task<std::optional<QByteArray>> {
                   QCoro::Task<std::optional<QList<std::pair<QString, QString>>>> reading =
                       platform::valueOrNothing([&] { return sharedRoomTitles(c.read(chat::roomServiceProvider)); },
                                                "phonebook", "people export: rooms not read");
                   const std::optional<QList<std::pair<QString, QString>>> rooms = co_await std::move(reading);
                   // A failed read of the rooms (none) differs from an empty room list: ten
                   // colleagues and no rooms still make a file.
                   if (!rooms || (colleagues.isEmpty() && rooms->isEmpty())) co_return std::nullopt;
                   co_return QJsonDocument(buildPeopleJson(exportPeopleOf(colleagues), *rooms, {}))
                       .toJson(QJsonDocument::Compact);
                 }),
      QStringLiteral("[phonebook] people export"));
}

// Both people files pass through here and differ only in bytesOf, which is kept in this frame
// while its coroutine runs.
QCoro::Task<void> PhonebookToolsState::saveExport(QString path, ExportBytes bytesOf) {
  const std::shared_ptr<bool> alive = alive_;
  platform::ProviderContainer& c = container();
  colleaguesSaving_ = true;
  colleaguesFailed_ = false;
  colleaguesSavedTo_.clear();
  emit changed();
  QCoro::Task<QList<DirectoryEntry>> loading = loadColleaguesOrEmpty(c);
  const QList<DirectoryEntry> colleagues = co_await std::move(loading);
  // Tested after each of the two waits, since the state may go during either.
  if (!*alive) co_return;
  QCoro::Task<std::optional<QByteArray>> making = bytesOf(c, colleagues);
  const std::optional<QByteArray> bytes = co_await std::move(making);
  // This test also comes before the write: when the page closes during the loading, no file
  // appears.
  if (!*alive) co_return;
  colleaguesSaving_ = false;
  // No bytes and a failed write end the same way, in colleaguesFailed_.
  if (bytes && saveExportTo(path, *bytes))
    colleaguesSavedTo_ = path;
  else
    colleaguesFailed_ = true;
  emit changed();
}

void PhonebookToolsState::addFeed(const QString& name, const QString& vendor) {
  const QString trimmed = name.trimmed();
  // A blank name is dropped silently. The flag is set before the request starts, so a second press
  // cannot create a second feed.
  if (trimmed.isEmpty() || feedSaving_) return;
  feedSaving_ = true;
  feedFailed_ = false;
  emit changed();
  const std::shared_ptr<bool> alive = alive_;
  std::shared_ptr<core::ApiClient> api = container().read(core::apiClientProvider);
  // The coroutine lambda captures nothing and takes its values as parameters: parameters are moved
  // into the coroutine's frame, while captures would die with the lambda at the end of this
  // statement.
  platform::detach(
      [](PhonebookToolsState* self, std::shared_ptr<bool> alive, std::shared_ptr<core::ApiClient> api, QString name,
         QString vendor) -> QCoro::Task<void> {
        QCoro::Task<std::optional<QString>> creating =
            platform::valueOrNothing([&] { return createFeed(api, name, vendor); }, "contacts",
                                     "the feed could not be created; the page says so");
        const std::optional<QString> path = co_await std::move(creating);
        if (!*alive) co_return;
        // Cleared before the list is read again, so the form is free while the rows reload, and a
        // failed reload does not count as a failed creation.
        self->feedSaving_ = false;
        self->feedFailed_ = !path;
        emit self->changed();
        if (!path) co_return;
        // The path is passed on by the signal and kept in no member, so a listener must be
        // connected by now to show it.
        emit self->feedCreated(*path);
        QCoro::Task<void> reloading = self->loadFeeds();
        co_await std::move(reloading);
      }(this, alive, api, trimmed, vendor),
      QStringLiteral("[phonebook] feed"));
}

void PhonebookToolsState::revokeFeed(const QString& id) {
  // Shares busy_ with the CSV export, so the two cannot overlap.
  if (busy_) return;
  PhonebookToolsState* self = this;
  const std::shared_ptr<bool> alive = alive_;
  platform::detach(
      [](PhonebookToolsState* self, std::shared_ptr<bool> alive, QString id) -> QCoro::Task<void> {
        // The inner lambda is no coroutine; it only passes id to deleteFeed, whose own frame then
        // holds it.
        QCoro::Task<void> running =
            self->runAction([id](std::shared_ptr<core::ApiClient> api) { return deleteFeed(api, id); });
        co_await std::move(running);
        // The list is read again also when the revocation failed.
        if (*alive) {
          // loadFeeds leaves problem_ alone, so the reason of a failed revocation stays visible
          // while the list is refreshed.
          QCoro::Task<void> reloading = self->loadFeeds();
          co_await std::move(reloading);
        }
      }(self, alive, id),
      QStringLiteral("[phonebook] revoke"));
}

}  // namespace tarn::contacts
