/*
 * Answers the repository's calls by reading the server. A public method hands guarded() a read
 * function, or a lambda carrying its arguments, and guarded() refuses a missing client and runs
 * the read inside core::guardAdminCall. The read coroutine asks the client for a REST group,
 * awaits one reply or a capped walk over cursor pages, and maps server records to the console's
 * rows. The eSIM read asks two sources and tolerates the failure of one.
 */
#include "app/admin/media/admin_media_repository.h"

#include "app/call/public/call_features_service.h"
#include "app/core/accounts/account_providers.h"
#include "app/core/http/api_failure.h"
#include "app/core/records/cursor_page.h"
#include "app/platform/async/outcome.h"
#include "app/voicemail/public/recordings.h"
#include "app/voicemail/public/voicemail.h"

#include <algorithm>

namespace tarn::admin {

namespace {

// The SMS number walk stops at 5 pages of 200, so 1000 numbers, and the eSIM walks at 20 pages, so
// 4000 orders from one source. Recordings are read one page per call.
constexpr int kPageLimit = 200;
constexpr int kSmsNumberPages = 5;
constexpr int kEsimOrderPages = 20;
constexpr int kMediaPageSize = 50;

using Api = std::shared_ptr<core::ApiClient>;

// One read under the console's guard, so every failure (a missing client too) is an ApiError.
template <typename T, typename Read>
QCoro::Task<T> guarded(const Api& api, Read read) {
  return core::guardAdminCall<T>([api, read]() {
    // Thrown inside the lambda so that a missing client passes through the same guard as a failed
    // read.
    if (!api) throw core::ApiError::timeoutForm();
    return read(api);
  });
}

// Taking api by value keeps a shared_ptr in the coroutine frame, so the client stays alive while
// the walk is suspended; the group is held just by reference. The other reads here do the same.
QCoro::Task<QList<AdminMailboxRow>> readMailboxes(Api api) {
  voicemail::VoicemailApi& boxes = api->group<voicemail::VoicemailApi>();
  auto page = [&boxes](const std::optional<QString>& cursor) { return boxes.listMailboxPage(cursor); };
  QCoro::Task<QList<voicemail::VoicemailBox>> walking =
      core::collectPages<voicemail::VoicemailBox>(page, kMailboxPageCap);
  const QList<voicemail::VoicemailBox> got = co_await std::move(walking);
  QList<AdminMailboxRow> rows;
  for (const voicemail::VoicemailBox& b : got) rows.append(adminMailboxRowOf(b));
  // Numbers compare as text, so "1001" sorts before "200". The sort is stable: mailboxes with
  // equal numbers keep the server's order.
  std::stable_sort(rows.begin(), rows.end(),
                   [](const AdminMailboxRow& a, const AdminMailboxRow& b) { return a.number < b.number; });
  co_return rows;
}

// Reads a single page. To go on, the caller passes the returned nextCursor back in with the same
// mailbox and folder; the rows keep the server's order.
QCoro::Task<AdminVoicemailPage> readVoicemails(Api api, QString mailboxId, std::optional<QString> folder,
                                               std::optional<QString> cursor) {
  QCoro::Task<core::CursorPage<voicemail::VoicemailMessage>> reading =
      api->group<voicemail::VoicemailApi>().listMessagePage(mailboxId, folder, cursor);
  const core::CursorPage<voicemail::VoicemailMessage> got = co_await std::move(reading);
  AdminVoicemailPage page;
  for (const voicemail::VoicemailMessage& m : got.items) page.rows.append(adminVoicemailRowOf(m));
  page.nextCursor = got.nextCursor;
  co_return page;
}

QCoro::Task<AdminRecordingPage> readRecordings(Api api, QDateTime start, std::optional<QString> cursor) {
  QCoro::Task<voicemail::RecordingPage> reading = api->group<voicemail::RecordingsApi>().list(
      QStringLiteral("-started_at"), cursor, {voicemail::recordingsSinceFilter(start)}, kMediaPageSize);
  const voicemail::RecordingPage got = co_await std::move(reading);
  AdminRecordingPage page;
  for (const voicemail::CallRecording& r : got.items) page.rows.append(adminRecordingRowOf(r));
  page.nextCursor = got.nextCursor;
  co_return page;
}

QCoro::Task<QList<SmsNumberRow>> readSmsNumbers(Api api) {
  SmsAdminApi& sms = api->group<SmsAdminApi>();
  auto page = [&sms](const std::optional<QString>& cursor) { return sms.listNumbers(cursor, kPageLimit); };
  QCoro::Task<QList<SmsNumberListing>> walking = core::collectPages<SmsNumberListing>(page, kSmsNumberPages);
  const QList<SmsNumberListing> numbers = co_await std::move(walking);
  QList<SmsNumberRow> rows;
  for (const SmsNumberListing& n : numbers) rows.append({n.id, n.number, n.enabled, n.route.kind, n.label});
  co_return rows;
}

QCoro::Task<SmsUsageView> readSmsUsage(Api api) {
  QCoro::Task<SmsUsageReport> loading = api->group<SmsAdminApi>().usageReport();
  const SmsUsageReport report = co_await std::move(loading);
  co_return smsUsageViewOf(report);
}

QCoro::Task<QList<SmsCapRow>> readSmsCaps(Api api) {
  QCoro::Task<QList<SmsCap>> loading = api->group<SmsAdminApi>().caps();
  const QList<SmsCap> caps = co_await std::move(loading);
  QList<SmsCapRow> rows;
  // Filled by position, so the values must follow SmsCapRow's field order: scope, period and
  // direction are all strings, and a swapped pair would still compile.
  for (const SmsCap& c : caps) rows.append({c.id, c.scope, c.period, c.direction, c.used, c.maxMessages});
  co_return rows;
}

// Every order one eSIM source lists, page after page.
template <typename Order, typename Source>
QCoro::Task<QList<Order>> allEsimOrders(Api api) {
  Source& source = api->group<Source>();
  auto page = [&source](const std::optional<QString>& c) { return source.listOrders(c, kPageLimit); };
  QCoro::Task<QList<Order>> walking = core::collectPages<Order>(page, kEsimOrderPages);
  co_return co_await std::move(walking);
}

QCoro::Task<QList<EsimOrderRow>> readEsimOrders(Api api) {
  // outcomeOf stores a failure instead of letting it leave this coroutine, so the global list is
  // still asked for when the IMS one fails. The walks run one after the other, not side by side.
  auto attempt = platform::outcomeOf([&] { return allEsimOrders<ImsEsimOrder, ImsEsimOrdersApi>(api); });
  const platform::Outcome<QList<ImsEsimOrder>> ims = co_await std::move(attempt);
  auto attempt2 = platform::outcomeOf([&] { return allEsimOrders<GlobalEsimOrder, GlobalEsimOrdersApi>(api); });
  const platform::Outcome<QList<GlobalEsimOrder>> global = co_await std::move(attempt2);
  // Either source alone fills the list; only both failing fails it, with the first one's failure.
  if (!ims && !global) std::rethrow_exception(ims.failure());
  // At most one of these two notes is reached, since a double failure was rethrown above. With IMS
  // failed and three global orders, the list shows those three.
  if (!ims) platform::noteHandledFailure("admin.media", "the eSIM orders show without the IMS ones", ims.failure());
  if (!global)
    platform::noteHandledFailure("admin.media", "the eSIM orders show without the global ones", global.failure());
  QList<EsimOrderRow> rows;
  if (ims)
    for (const ImsEsimOrder& o : ims.value()) rows.append(esimOrderRowOf(o));
  if (global)
    for (const GlobalEsimOrder& o : global.value()) rows.append(esimOrderRowOf(o));
  // Newest first across both sources. IMS rows were appended first and the sort is stable, so they
  // stay ahead at equal times: IMS 10:00 and 09:00 with global 10:00 gives IMS 10:00, global
  // 10:00, IMS 09:00.
  std::stable_sort(rows.begin(), rows.end(),
                   [](const EsimOrderRow& a, const EsimOrderRow& b) { return a.createdAt > b.createdAt; });
  co_return rows;
}

}  // namespace

QCoro::Task<QList<AdminMailboxRow>> AdminMediaRepository::fetchMailboxes() const {
  return guarded<QList<AdminMailboxRow>>(api_, readMailboxes);
}

QCoro::Task<AdminVoicemailPage> AdminMediaRepository::fetchVoicemails(QString mailboxId, std::optional<QString> folder,
                                                                      std::optional<QString> cursor) const {
  // Captured by value, and readVoicemails takes its parameters by value too, so its frame has
  // copies that stay valid after the lambda is gone.
  return guarded<AdminVoicemailPage>(
      api_, [mailboxId, folder, cursor](const Api& api) { return readVoicemails(api, mailboxId, folder, cursor); });
}

QCoro::Task<AdminRecordingPage> AdminMediaRepository::fetchRecordings(QDateTime start,
                                                                      std::optional<QString> cursor) const {
  return guarded<AdminRecordingPage>(api_,
                                     [start, cursor](const Api& api) { return readRecordings(api, start, cursor); });
}

QCoro::Task<QByteArray> AdminMediaRepository::voicemailAudio(QString messageId) const {
  return guarded<QByteArray>(
      api_, [messageId](const Api& api) { return api->group<voicemail::VoicemailApi>().getAudio(messageId); });
}

QCoro::Task<QByteArray> AdminMediaRepository::recordingAudio(QString recordingId) const {
  return guarded<QByteArray>(api_,
                             [recordingId](const Api& api) { return call::downloadRecordingBytes(api, recordingId); });
}

QCoro::Task<QList<SmsNumberRow>> AdminMediaRepository::fetchSmsNumbers() const {
  return guarded<QList<SmsNumberRow>>(api_, readSmsNumbers);
}

QCoro::Task<SmsUsageView> AdminMediaRepository::fetchSmsUsage() const {
  return guarded<SmsUsageView>(api_, readSmsUsage);
}

QCoro::Task<QList<SmsCapRow>> AdminMediaRepository::fetchSmsCaps() const {
  return guarded<QList<SmsCapRow>>(api_, readSmsCaps);
}

QCoro::Task<QList<EsimOrderRow>> AdminMediaRepository::fetchEsimOrders() const {
  return guarded<QList<EsimOrderRow>>(api_, readEsimOrders);
}

// A repository still held after the client changed keeps the old client, because no method
// replaces api_; read the provider again to get the new one.
const platform::Provider<std::shared_ptr<AdminMediaRepository>> adminMediaRepositoryProvider(
    QStringLiteral("adminMediaRepositoryProvider"),
    [](platform::Ref& ref) { return std::make_shared<AdminMediaRepository>(ref.watch(core::apiClientProvider)); });

}  // namespace tarn::admin
