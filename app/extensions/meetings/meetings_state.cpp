/*
 * Loads the user's meetings, turns them into list rows and creates a meeting on request. start()
 * and retry() lead to load(), whose result sets the flags that phase() reads and passes through
 * rebuild() to the row model; a meeting made by meetNow() starts the same load again. Both
 * coroutines hold a copy of the shared alive flag and test it after their await, before touching
 * members. The changed signal tells the page to read the properties anew.
 */
#include "app/extensions/meetings/meetings_state.h"

#include "app/core/accounts/account_providers.h"
#include "app/core/http/api_failure.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/outcome.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>

namespace tarn::extensions {

namespace {

// The server's own explanation of a refusal, when it is short enough to show.
std::optional<QString> problemDetail(const platform::HttpException& e) {
  // No response means the server said nothing that could be shown, so the caller falls back to its
  // own text.
  if (!e.response) return std::nullopt;
  const QJsonObject body =
      e.response->data.isObject() ? e.response->data.toObject() : QJsonDocument::fromJson(e.response->bytes).object();
  // A body that is not JSON, or has no string under "detail", ends up as an empty text here and is
  // refused below. A detail of 300 characters is still shown, one of 301 is not.
  const QString detail = body.value(QStringLiteral("detail")).toString().trimmed();
  if (detail.isEmpty() || detail.size() > 300) return std::nullopt;
  return detail;
}

}  // namespace

QList<MeetingRow> meetingRows(const QList<Meeting>& meetings, const QLocale& locale) {
  QList<MeetingRow> rows;
  for (const Meeting& m : meetings) {
    // The list model is keyed by id, so a meeting without an id is left out and of two with the
    // same id the first one stays.
    if (m.id.isEmpty() || std::any_of(rows.cbegin(), rows.cend(), [&](const MeetingRow& r) { return r.id == m.id; }))
      continue;
    const std::optional<QString> start = meetingStartText(m, locale);
    // When the start cannot be read as a date-time, the row shows startsAt unchanged and -1
    // minutes, even if the meeting has a length.
    rows.append({m.id, m.title, start.value_or(m.startsAt), start ? m.minutes : -1, meetingProviderLabel(m.provider),
                 m.dialIn.isEmpty() ? QString() : m.dialIn.first().number,
                 m.passcode && !m.passcode->isEmpty() ? *m.passcode : QStringLiteral("-")});
  }
  return rows;
}

MeetingsScreenState::MeetingsScreenState(QObject* parent)
    : platform::ViewModel(parent),
      rows_(std::make_unique<platform::KeyedListModel<MeetingRow>>(
          [](const MeetingRow& r) { return r.id; },
          std::vector<platform::ListRole<MeetingRow>>{
              platform::listRole("meetingId", &MeetingRow::id), platform::listRole("title", &MeetingRow::title),
              platform::listRole("when", &MeetingRow::when), platform::listRole("minutes", &MeetingRow::minutes),
              platform::listRole("providerLabel", &MeetingRow::provider),
              platform::listRole("dialNumber", &MeetingRow::dialNumber),
              platform::listRole("passcode", &MeetingRow::passcode)})) {}

// Coroutines still waiting share this flag through their own pointer, so they can see that the
// state is gone and return without using it.
MeetingsScreenState::~MeetingsScreenState() {
  *alive_ = false;
  releaseSubscriptions();
}

QString MeetingsScreenState::phase() const {
  // The order of the tests matters. failed_ stays set while a retry runs, so loading has to win
  // over it; an overview from an earlier load is hidden behind "loading" as well. Before start()
  // there is no overview, which also reads as "loading".
  if (failed_ && !loading_) return QStringLiteral("failed");
  if (!overview_ || loading_) return QStringLiteral("loading");
  if (overview_->unsupported) return QStringLiteral("old");
  if (overview_->meetings.isEmpty())
    return overview_->providers.isEmpty() ? QStringLiteral("noProvider") : QStringLiteral("none");
  return QStringLiteral("list");
}

void MeetingsScreenState::start() {
  if (started_) return;
  started_ = true;
  retry();
}

void MeetingsScreenState::retry() {
  loading_ = true;
  emit changed();
  platform::detach(load(), QStringLiteral("[meetings] load"));
}

QCoro::Task<void> MeetingsScreenState::load() {
  std::shared_ptr<bool> alive = alive_;
  // Each load takes the next number. If retry() runs twice, the first load holds 1 while loads_ is
  // 2, so its late result is dropped and loading_ stays true until the second one ends.
  const int mine = ++loads_;
  std::shared_ptr<core::ApiClient> api = container().read(core::apiClientProvider);
  std::optional<MeetingsOverview> got;
  core::ApiFailure failure;
  QCoro::Task<platform::Outcome<MeetingsOverview>> loading =
      platform::outcomeOf([api] { return loadMeetingsOverview(api); });
  platform::Outcome<MeetingsOverview> loaded = co_await std::move(loading);
  if (loaded) {
    got = std::move(loaded).value();
  } else {
    platform::noteHandledFailure("meetings", "not loaded", loaded.failure());
    // Other kinds of failure leave the ApiFailure as it was constructed.
    if (const auto* http = platform::errorAs<platform::HttpException>(loaded.failure()))
      failure = core::ApiFailure::from(*http);
  }
  // Only the newest load is shown.
  if (!*alive || mine != loads_) co_return;
  loading_ = false;
  failed_ = !got;
  failure_ = {
      {QStringLiteral("forbidden"), failure.forbidden},     {QStringLiteral("outdated"), failure.outdated},
      {QStringLiteral("conflict"), failure.conflict},       {QStringLiteral("unauthorized"), failure.unauthorized},
      {QStringLiteral("unreachable"), failure.unreachable}, {QStringLiteral("routeMissing"), failure.routeMissing}};
  // A failed load keeps the previous overview, so canMeetNow() and the rows still follow the last
  // good one.
  if (got) overview_ = std::move(got);
  rebuild();
}

void MeetingsScreenState::meetNow(const QString& topic) {
  // busy_ is set before the task starts, so a second tap returns here until the first request has
  // ended.
  if (busy_ || !canMeetNow()) return;
  busy_ = true;
  emit changed();
  platform::detach(runMeetNow(topic), QStringLiteral("[meetings] meet now"));
}

QCoro::Task<void> MeetingsScreenState::runMeetNow(QString topic) {
  std::shared_ptr<bool> alive = alive_;
  std::shared_ptr<core::ApiClient> api = container().read(core::apiClientProvider);
  std::optional<Meeting> made;
  std::optional<QString> refusal;
  bool refused = false;
  QCoro::Task<platform::Outcome<Meeting>> creating =
      platform::outcomeOf([&] { return api->group<MeetingsApi>().createMeetingNow(topic); });
  platform::Outcome<Meeting> created = co_await std::move(creating);
  if (created) {
    made = std::move(created).value();
  } else if (const auto* http = platform::errorAs<platform::HttpException>(created.failure())) {
    refused = true;
    refusal = problemDetail(*http);
  } else {
    platform::noteHandledFailure("meetings", "meeting not made", created.failure());
  }
  // The state may have been destroyed during the await; from here on members are used.
  if (!*alive) co_return;
  busy_ = false;
  if (made) {
    // The list is read anew so that it can include the new meeting. The browser opens only if
    // meetingJoinUrl() accepts the address.
    retry();
    if (const std::optional<QString> url = meetingJoinUrl(*made)) emit openMeeting(*url);
  } else if (refused) {
    if (refusal)
      emit toast(*refusal, false);
    else
      emit toast(QStringLiteral("app.meetings.failed"), true);
  }
  emit changed();
}

// The pointer leads into overview_ and is valid only until a load replaces it, so callers use it
// at once and don't keep it.
const Meeting* MeetingsScreenState::meeting(const QString& id) const {
  if (!overview_) return nullptr;
  for (const Meeting& m : overview_->meetings)
    if (m.id == id) return &m;
  return nullptr;
}

QString MeetingsScreenState::joinUrl(const QString& id) const {
  const Meeting* m = meeting(id);
  return m ? meetingJoinUrl(*m).value_or(QString()) : QString();
}

void MeetingsScreenState::copyLink(const QString& id) {
  const Meeting* m = meeting(id);
  if (!m) return;
  if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setText(m->joinUrl);
  emit toast(QStringLiteral("app.meetings.copied"), true);
}

// load() relies on the signal at the end to announce its new flags, so it is sent even when the
// rows stay as they were.
void MeetingsScreenState::rebuild() {
  try {
    rows_->setItems(overview_ ? meetingRows(overview_->meetings, QLocale()) : QList<MeetingRow>());
  } catch (const platform::ListModelError&) {
    // Cannot happen with the rows made unique above; the rows stay.
  }
  emit changed();
}

}  // namespace tarn::extensions
