/*
 * Holds what the media tab and its lists show, and runs their loads, playback and saves. Calls
 * such as reload() or togglePlay() detach a coroutine that awaits the repository or the player,
 * then writes the members and emits changed so that bound properties are read again. These tasks
 * hold a copy of alive_ and check it after the await, because the object can be destroyed
 * meanwhile. The two paged lists share MediaListState and supply fetch(), audio() and the filters
 * that trigger a reload; a shared busyId_ keeps a play and a save from overlapping.
 */
#include "app/admin/routing/media/routing_media_state.h"

#include "app/admin/media/admin_media_repository.h"
#include "app/platform/async/outcome.h"

#include "app/admin/people/alerts/admin_alerts_state.h"
#include "app/admin/people/console/admin_errors.h"
#include "app/core/accounts/account_providers.h"
#include "app/core/support/clock_providers.h"
#include "app/core/support/file_name.h"
#include "app/platform/async/detach.h"
#include "app/voicemail/public/recordings.h"
#include "app/voicemail/public/voicemail_playback.h"

#include <QtCore/QLocale>
#include <QtCore/QPointer>
#include <QtCore/QStandardPaths>
#include <QtCore/QUrl>

namespace tarn::admin {

// --- the tab

MediaTabState::MediaTabState(QObject* parent) : platform::ViewModel(parent) {}
// The watch callback holds a bare this and writes permissions_, so the subscription ends here,
// while that member still exists.
MediaTabState::~MediaTabState() { releaseSubscriptions(); }

void MediaTabState::start() {
  // A second start() would add a second subscription.
  if (started_) return;
  started_ = true;
  watch(types::permissionsProvider, [this](const types::PermissionState& p) {
    permissions_ = p;
    emit changed();
  });
}

void MediaTabState::choose(const QString& side) {
  // Any text but "recordings" picks voicemail. The choice is stored whatever the rights are;
  // side() weighs it against them on each read.
  recordingsChosen_ = side == u"recordings";
  emit changed();
}

bool MediaTabState::showSwitch() const {
  return permissions_.has(QStringLiteral("voicemail:read")) && permissions_.has(QStringLiteral("recordings:read"));
}

// With both rights, recordingsChosen_ decides. With recordings:read alone the answer is
// "recordings" even if nothing was chosen, with voicemail:read alone it is "voicemail" even if
// recordings were chosen, and with neither it is empty.
QString MediaTabState::side() const {
  const bool voicemail = permissions_.has(QStringLiteral("voicemail:read"));
  if (permissions_.has(QStringLiteral("recordings:read")) && (recordingsChosen_ || !voicemail))
    return QStringLiteral("recordings");
  return voicemail ? QStringLiteral("voicemail") : QString();
}

// --- the mailboxes

MailboxListState::MailboxListState(QObject* parent)
    : platform::ViewModel(parent),
      rows_(std::make_unique<platform::KeyedListModel<MailboxRowView>>(
          [](const MailboxRowView& r) { return r.id; },
          std::vector<platform::ListRole<MailboxRowView>>{platform::listRole("mailboxId", &MailboxRowView::id),
                                                          platform::listRole("number", &MailboxRowView::number),
                                                          platform::listRole("newCount", &MailboxRowView::newCount),
                                                          platform::listRole("oldCount", &MailboxRowView::oldCount),
                                                          platform::listRole("shared", &MailboxRowView::shared),
                                                          platform::listRole("locked", &MailboxRowView::locked)})) {}

// A load in flight shares this flag and reads false after its await, so it returns without
// touching the destroyed members.
MailboxListState::~MailboxListState() { *alive_ = false; }

void MailboxListState::start() {
  if (started_) return;
  started_ = true;
  reload();
}

void MailboxListState::reload() { platform::detach(loadTask(), QStringLiteral("admin mailboxes load")); }

QCoro::Task<void> MailboxListState::loadTask() {
  // A reload asked for during a load is dropped, not queued, and ends without reloaded(). No await
  // lies between this test and setting the flag, so two loads cannot overlap on the event loop.
  if (loading_) co_return;
  const std::shared_ptr<bool> alive = alive_;
  loading_ = true;
  errorKey_.clear();
  emit changed();
  try {
    std::shared_ptr<AdminMediaRepository> repo = container().read(adminMediaRepositoryProvider);
    QCoro::Task<QList<AdminMailboxRow>> loading = repo->fetchMailboxes();
    QList<AdminMailboxRow> rows = co_await std::move(loading);
    if (!*alive) co_return;
    // all_ is replaced only on success. After a failed refresh errorKey_ is set, yet phase() still
    // answers from the old rows.
    all_ = rows;
  } catch (...) {
    if (!*alive) co_return;
    errorKey_ = adminErrorKey(std::current_exception());
  }
  // Success and failure both come through here; if the flag stayed set, the guard at the top would
  // refuse every later reload.
  loading_ = false;
  show();
  emit reloaded();
}

void MailboxListState::setSearch(const QString& text) {
  const QString trimmed = text.trimmed();
  // The trimmed texts are compared, so going from "12" to "12 " does not rebuild the rows.
  if (trimmed == search_) return;
  search_ = trimmed;
  show();
}

// Filters all_ afresh, so a search needs no request and clearing it brings every mailbox back.
// Searching "20" keeps 1200 and 2001 but not 210. A missing newCount becomes -1, to stay distinct
// from a real zero, while a missing oldCount simply becomes 0.
void MailboxListState::show() {
  QList<MailboxRowView> rows;
  if (all_)
    for (const AdminMailboxRow& m : *all_)
      if (search_.isEmpty() || m.number.contains(search_))
        rows.append({m.id, m.number, m.newCount.value_or(-1), m.oldCount.value_or(0), m.shared, m.locked});
  rows_->setItems(rows);
  emit changed();
}

QString MailboxListState::phase() const {
  if (!all_) return errorKey_.isEmpty() ? QStringLiteral("loading") : QStringLiteral("error");
  // rows_ holds the filtered rows, so a search without a match reads as "empty" too, just like a
  // list without mailboxes.
  return rows_->size() == 0 ? QStringLiteral("empty") : QStringLiteral("list");
}

// --- the paged lists

QString mediaDayAndTime(const QDateTime& t) { return formatDayAndTime(t, QLocale()); }

MediaRowView voicemailRowView(const AdminVoicemailRow& row) {
  MediaRowView v;
  v.id = row.id;
  v.title = voicemailCallerTitle(row);
  v.subtitle = mediaDayAndTime(row.receivedAt) + QStringLiteral(" · ") + roundedMinutesAndSeconds(row.durationMs);
  // A transcript of nothing but white space ends up as "", the same as no transcript.
  v.extra = row.transcript.value_or(QString()).trimmed();
  if (row.urgent) {
    v.pill = QStringLiteral("app.admin_more.vm_urgent");
    v.pillTone = QStringLiteral("busy");
  }
  v.accent = row.folder == u"new";
  return v;
}

// Turns a recording into a row. A "stored" one has no pill and can be played; any other status
// gets a pill and cannot.
MediaRowView recordingRowView(const AdminRecordingRow& row) {
  MediaRowView v;
  v.id = row.id;
  // Without known parties the call's id stands in, so the row still has something to tell it by.
  v.title = row.parties.isEmpty() ? row.callId : row.parties.join(QStringLiteral(" ↔ "));
  v.subtitle = mediaDayAndTime(row.startedAt);
  if (row.durationMs) v.subtitle += QStringLiteral(" · ") + roundedMinutesAndSeconds(*row.durationMs);
  // Whatever is neither inbound nor outbound falls to the internal text, an unknown direction
  // included.
  v.subtitleKey = row.direction == u"inbound"    ? QStringLiteral("app.admin_more.dir_inbound")
                  : row.direction == u"outbound" ? QStringLiteral("app.admin_more.dir_outbound")
                                                 : QStringLiteral("app.admin_more.dir_internal");
  // The statuses that have a text of their own. "failed" gives app.admin_more.rec_status_failed in
  // the "missed" tone; a status not listed here, say "queued", gives
  // app.admin_more.rec_status_other in the "neutral" tone, so no key is built from an unknown
  // word.
  static const QStringList known{QStringLiteral("recording"), QStringLiteral("paused"), QStringLiteral("failed"),
                                 QStringLiteral("declined")};
  if (row.status != u"stored") {
    v.pill = QStringLiteral("app.admin_more.rec_status_") +
             (known.contains(row.status) ? row.status : QStringLiteral("other"));
    v.pillTone = row.status == u"failed" ? QStringLiteral("missed") : QStringLiteral("neutral");
  }
  v.legalHold = row.legalHold;
  v.playable = row.status == u"stored";
  return v;
}

MediaListState::MediaListState(QObject* parent)
    : platform::ViewModel(parent),
      rows_(std::make_unique<platform::KeyedListModel<MediaRowView>>(
          [](const MediaRowView& r) { return r.id; },
          std::vector<platform::ListRole<MediaRowView>>{
              platform::listRole("itemId", &MediaRowView::id), platform::listRole("rowTitle", &MediaRowView::title),
              platform::listRole("rowSubtitle", &MediaRowView::subtitle),
              platform::listRole("subtitleKey", &MediaRowView::subtitleKey),
              platform::listRole("extra", &MediaRowView::extra), platform::listRole("pill", &MediaRowView::pill),
              platform::listRole("pillTone", &MediaRowView::pillTone),
              platform::listRole("accent", &MediaRowView::accent),
              platform::listRole("legalHold", &MediaRowView::legalHold),
              platform::listRole("playable", &MediaRowView::playable)})) {
  // The player's loader goes through a QPointer, which turns null when the list is destroyed; a
  // late call then yields empty bytes instead of reaching a dead object.
  QPointer<MediaListState> self(this);
  player_ = std::make_unique<voicemail::VoicemailPlayback>(
      [self](QString id) -> QCoro::Task<QByteArray> {
        if (!self) co_return QByteArray();
        QCoro::Task<QByteArray> reading = self->audio(id);
        co_return co_await std::move(reading);
      },
      voicemail::sharedPlayerOf(this));
  // The end of playback clears the mark.
  connect(player_.get(), &voicemail::VoicemailPlayback::changed, this, [this] {
    // While playTask waits, busyId_ is set and the player may report changes before it has
    // started, so those are ignored. A save sets busyId_ as well; if playback ends during one, the
    // finished handler below still clears the mark, as it does not look at busyId_.
    if (!playingId_.isEmpty() && busyId_.isEmpty() && !player_->playing() && player_->messageId().isEmpty()) {
      playingId_.clear();
      emit changed();
    }
  });
  connect(player_.get(), &voicemail::VoicemailPlayback::finished, this, [this](const QString& id) {
    // The id is compared so that a late signal for an earlier row cannot clear the mark of the one
    // playing now.
    if (playingId_ == id) {
      playingId_.clear();
      emit changed();
    }
  });
}

// The flag drops before the player stops, so a task that resumes from here on sees false and
// leaves the members alone.
MediaListState::~MediaListState() {
  *alive_ = false;
  player_->stop();
}

std::shared_ptr<AdminMediaRepository> MediaListState::repository() {
  return container().read(adminMediaRepositoryProvider);
}

QString MediaListState::phase() const {
  if (!loaded_) return errorKey_.isEmpty() ? QStringLiteral("loading") : QStringLiteral("error");
  return shown_.isEmpty() ? QStringLiteral("empty") : QStringLiteral("list");
}

// Falls back to the download folder, then to the home folder, when none was set. Setting an empty
// folder therefore brings the default back.
QString MediaListState::saveFolder() const {
  if (!saveFolder_.isEmpty()) return saveFolder_;
  const QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
  return downloads.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::HomeLocation) : downloads;
}

void MediaListState::setSaveFolder(const QString& folder) {
  const QUrl url(folder);
  saveFolder_ = url.isLocalFile() ? url.toLocalFile() : folder;
  emit changed();
}

void MediaListState::reload() { platform::detach(reloadTask(), QStringLiteral("admin media reload")); }

// Starts the list over from its first page. Unlike the mailbox list it does not wait for a running
// load: each call takes a new generation, and only the newest may write its result.
QCoro::Task<void> MediaListState::reloadTask() {
  const std::shared_ptr<bool> alive = alive_;
  const quint64 generation = ++generation_;
  loaded_ = false;
  errorKey_.clear();
  shown_.clear();
  fileNames_.clear();
  // Without a cursor loadMore() does nothing, so no further page can be asked for until the first
  // one has landed.
  nextCursor_.reset();
  rows_->setItems({});
  emit changed();
  std::optional<Page> page;
  std::optional<QString> failure;
  auto attempt = platform::outcomeOf([&] { return fetch(std::nullopt); });
  platform::Outcome<Page> got = co_await std::move(attempt);
  if (got)
    page = std::move(got).value();
  else
    failure = adminErrorKey(got.failure());
  if (!*alive || generation != generation_) co_return;  // a later reload holds the view
  if (page) {
    shown_ = page->rows;
    // rows and fileNames run in parallel by index; value(i) gives an empty name rather than
    // failing should the names be fewer.
    for (int i = 0; i < page->rows.size(); ++i) fileNames_.insert(page->rows[i].id, page->fileNames.value(i));
    nextCursor_ = page->nextCursor;
    loaded_ = true;
  } else {
    errorKey_ = *failure;
  }
  // After a failure shown_ is still empty from the reset above, so the model stays empty and
  // phase() says "error".
  rows_->setItems(shown_);
  emit changed();
  emit reloaded();
}

void MediaListState::loadMore() {
  if (!nextCursor_ || loadingMore_) return;
  platform::detach(loadMoreTask(), QStringLiteral("admin media load more"));
}

QCoro::Task<void> MediaListState::loadMoreTask() {
  // Tested again because this task is public and can be started without loadMore().
  if (!nextCursor_ || loadingMore_) co_return;
  const std::shared_ptr<bool> alive = alive_;
  // Only read here, not raised: a further page belongs to the current list, and a reload during
  // the await makes the two numbers differ.
  const quint64 generation = generation_;
  loadingMore_ = true;
  emit changed();
  std::optional<Page> page;
  std::optional<QString> failure;
  auto attempt = platform::outcomeOf([&] { return fetch(nextCursor_); });
  platform::Outcome<Page> got = co_await std::move(attempt);
  if (got)
    page = std::move(got).value();
  else
    failure = adminErrorKey(got.failure());
  if (!*alive) co_return;
  if (page && generation == generation_) {
    for (int i = 0; i < page->rows.size(); ++i) {
      // Entries can move between pages while the user scrolls. With A and B shown and a next page
      // of B and C, only C is appended, which keeps the ids unique for the keyed model.
      if (fileNames_.contains(page->rows[i].id)) continue;  // a row the first pages already hold
      shown_.append(page->rows[i]);
      fileNames_.insert(page->rows[i].id, page->fileNames.value(i));
    }
    // The last page brings no cursor, which turns hasMore() false. A failed load leaves the old
    // cursor, so the same page can be asked for again.
    nextCursor_ = page->nextCursor;
    rows_->setItems(shown_);
  }
  if (failure && generation == generation_) emit toast(*failure, {});  // a dropped load says nothing
  // Cleared for a dropped load as well, since reloadTask() leaves this flag alone; otherwise
  // loadMore() would stay blocked.
  loadingMore_ = false;
  emit changed();
}

// Ignored while a play or a save is under way. The playing row stops at once; any other row starts
// through playTask(), which stops the current one first.
void MediaListState::togglePlay(const QString& id) {
  if (!busyId_.isEmpty()) return;
  if (!playingId_.isEmpty() && playingId_ == id) {
    player_->stop();
    playingId_.clear();
    busyId_.clear();
    emit changed();
    return;
  }
  platform::detach(playTask(id), QStringLiteral("admin media play"));
}

QCoro::Task<void> MediaListState::playTask(QString id) {
  const std::shared_ptr<bool> alive = alive_;
  player_->stop();
  playingId_.clear();
  // Marks the row as busy until the player answers. playingId_ is set only after that, so a row is
  // not shown as playing while its audio is still being fetched.
  busyId_ = id;
  emit changed();
  std::optional<QString> failure;
  bool started = false;
  auto attempt = platform::outcomeOf([&] { return player_->toggle(id); });
  platform::Outcome<bool> got = co_await std::move(attempt);
  if (got)
    started = std::move(got).value();
  else
    failure = adminErrorKey(got.failure());
  if (!*alive) co_return;
  busyId_.clear();
  // A start that failed or was refused leaves no row marked.
  playingId_ = started ? id : QString();
  emit changed();
  if (failure) emit toast(*failure, {});
}

void MediaListState::save(const QString& id, const QUrl& folder) {
  // fileNames_ holds exactly the loaded rows, so an id that a reload has removed is ignored.
  if (!busyId_.isEmpty() || !fileNames_.contains(id)) return;
  // The chosen folder is remembered and becomes the default for the next save.
  if (folder.isLocalFile()) setSaveFolder(folder.toLocalFile());
  platform::detach(saveTask(id, saveFolder()), QStringLiteral("admin media save"));
}

QCoro::Task<void> MediaListState::saveTask(QString id, QString folder) {
  const std::shared_ptr<bool> alive = alive_;
  // Read before the await, because a reload during the download empties fileNames_.
  const QString name = fileNames_.value(id);
  busyId_ = id;
  emit changed();
  std::optional<QString> failure;
  std::optional<QString> path;
  auto attempt = platform::outcomeOf([&]() -> QCoro::Task<void> {
    QCoro::Task<QByteArray> reading = audio(id);
    const QByteArray bytes = co_await std::move(reading);
    // A reply that is no audio (a proxy's page, say) throws here instead of landing as a file;
    // the name takes the extension of what the bytes really are.
    const voicemail::ExportedAudio exported = voicemail::exportedAudio(bytes);
    // Swaps the last extension only: "a.b.mp3" with wav bytes becomes "a.b.wav". With no dot, or
    // only a leading one, the whole name is kept and the extension added.
    const qsizetype dot = name.lastIndexOf(u'.');
    const QString named = (dot > 0 ? name.left(dot) : name) + u'.' + exported.extension;
    path = core::writeNewFileAtomically(folder, named, exported.bytes);
    // A write that fails without throwing leaves path empty and gets its own text; whatever throws
    // is turned into a key by adminErrorKey() below.
    if (!path) failure = QStringLiteral("app.admin_more.save_failed");
  });
  const platform::Outcome<void> done = co_await std::move(attempt);
  if (!done) failure = adminErrorKey(done.failure());
  if (!*alive) co_return;
  busyId_.clear();
  // From here on no failure means that path has a value, which the last toast relies on.
  if (path) lastSaved_ = *path;
  emit changed();
  if (failure)
    emit toast(*failure, {});
  else
    emit toast(QStringLiteral("app.admin_more.saved_to"), {{QStringLiteral("path"), *path}});
}

// --- a mailbox's messages

VoicemailAdminListState::VoicemailAdminListState(QObject* parent) : MediaListState(parent) {}

// Reloads even for the mailbox already open, and keeps the folder filter. The changed signal that
// announces the new id comes from reloadTask().
void VoicemailAdminListState::open(const QString& mailboxId) {
  mailboxId_ = mailboxId;
  reload();
}

void VoicemailAdminListState::setFolder(const QString& folder) {
  // An unknown folder name counts as "", which is all folders.
  const QString next = folder == u"new" || folder == u"old" || folder == u"saved" ? folder : QString();
  if (next == folder_) return;
  folder_ = next;
  reload();
}

QCoro::Task<MediaListState::Page> VoicemailAdminListState::fetch(std::optional<QString> cursor) {
  std::shared_ptr<AdminMediaRepository> repo = repository();
  // The empty filter travels as nullopt, so the request names no folder instead of an empty one.
  QCoro::Task<AdminVoicemailPage> fetching =
      repo->fetchVoicemails(mailboxId_, folder_.isEmpty() ? std::nullopt : std::optional(folder_), cursor);
  const AdminVoicemailPage got = co_await std::move(fetching);
  Page page;
  for (const AdminVoicemailRow& r : got.rows) {
    // Row and file name are appended together, because MediaListState pairs them by index.
    page.rows.append(voicemailRowView(r));
    page.fileNames.append(voicemailFileName(r));
  }
  page.nextCursor = got.nextCursor;
  co_return page;
}

QCoro::Task<QByteArray> VoicemailAdminListState::audio(QString id) {
  std::shared_ptr<AdminMediaRepository> repo = repository();
  QCoro::Task<QByteArray> reading = repo->voicemailAudio(id);
  co_return co_await std::move(reading);
}

// --- the recordings

AdminRecordingsListState::AdminRecordingsListState(QObject* parent) : MediaListState(parent) {}

void AdminRecordingsListState::start() {
  if (started_) return;
  started_ = true;
  reload();
}

void AdminRecordingsListState::setPeriod(const QString& period) {
  const std::optional<types::AdminPeriod> p = types::fromName<types::AdminPeriod>(period);
  // An unknown name is ignored and the period stays, and choosing the current period again does
  // not reload.
  if (!p || *p == period_) return;
  period_ = *p;
  reload();
}

QCoro::Task<MediaListState::Page> AdminRecordingsListState::fetch(std::optional<QString> cursor) {
  std::shared_ptr<AdminMediaRepository> repo = repository();
  // Worked out on each fetch from the clock provider, so a reload follows the current time instead
  // of the time the page was opened.
  const QDateTime start = voicemail::recordingsRangeStart(period_, container().read(core::clockProvider)->now());
  QCoro::Task<AdminRecordingPage> fetching = repo->fetchRecordings(start, cursor);
  const AdminRecordingPage got = co_await std::move(fetching);
  Page page;
  for (const AdminRecordingRow& r : got.rows) {
    page.rows.append(recordingRowView(r));
    page.fileNames.append(recordingFileName(r));
  }
  page.nextCursor = got.nextCursor;
  co_return page;
}

QCoro::Task<QByteArray> AdminRecordingsListState::audio(QString id) {
  std::shared_ptr<AdminMediaRepository> repo = repository();
  QCoro::Task<QByteArray> reading = repo->recordingAudio(id);
  co_return co_await std::move(reading);
}

}  // namespace tarn::admin
