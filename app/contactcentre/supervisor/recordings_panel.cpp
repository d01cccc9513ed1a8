/*
 * Shows one list that holds either the newest recordings or the transcript hits, and plays or
 * exports a recording. showRows() picks the source: hits_ wins while it is set, and resetting it
 * brings the recordings back without a new request. Play and export share busy_ and so exclude
 * each other, while searches run freely and are told apart by a generation number. Export has two
 * halves: runExport() fetches the audio and emits exportReady with a suggested file, then
 * saveExport() writes the held bytes to the file chosen. The panel's coroutines test a lifetime
 * guard after awaiting, before they touch members.
 */
#include "app/contactcentre/supervisor/recordings_panel.h"

#include "app/call/public/call_features_service.h"
#include "app/contactcentre/shared/scoped_texts.h"
#include "app/contactcentre/supervisor/report_records.h"
#include "app/contactcentre/supervisor/supervisor_console.h"
#include "app/core/accounts/account_providers.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/outcome.h"
#include "app/voicemail/public/voicemail.h"
#include "app/voicemail/public/voicemail_playback.h"

#include <QtCore/QDebug>
#include <QtCore/QDir>
#include <QtCore/QLocale>
#include <QtCore/QStandardPaths>

namespace tarn::contactcentre {

using voicemail::CallRecording;
using voicemail::TranscriptHit;

// Reads api_ through this, so a caller holds its shared_ptr to the service until the await is
// done. Only the items of the one page are handed on.
QCoro::Task<QList<CallRecording>> RecordingsPanelService::newest() const {
  QCoro::Task<voicemail::RecordingPage> reading =
      api_->group<voicemail::RecordingsApi>().list(QStringLiteral("-started_at"), std::nullopt, {}, 30);
  co_return (co_await std::move(reading)).items;
}

QCoro::Task<QList<TranscriptHit>> RecordingsPanelService::searchTranscripts(QString text) const {
  QCoro::Task<QList<TranscriptHit>> reading = api_->group<voicemail::TranscriptsApi>().search(std::move(text), 30);
  co_return co_await std::move(reading);
}

// Play and export both fetch through here, so they get a recording's audio the same way.
QCoro::Task<QByteArray> RecordingsPanelService::downloadRecordingBytes(QString recordingId) const {
  QCoro::Task<QByteArray> fetching = call::downloadRecordingBytes(api_, std::move(recordingId));
  co_return co_await std::move(fetching);
}

const platform::Provider<std::shared_ptr<RecordingsPanelService>> recordingsPanelServiceProvider(
    QStringLiteral("recordingsPanelServiceProvider"),
    [](platform::Ref& ref) { return std::make_shared<RecordingsPanelService>(ref.watch(core::apiClientProvider)); });

// A recording without parties gives an empty line.
QString recordingPartyLine(const CallRecording& r) {
  QStringList labels;
  for (const voicemail::RecordingParty& p : r.parties) labels.append(p.label());
  return labels.join(QStringLiteral(" · "));
}

QString recordingDetailLine(const CallRecording& r, const QLocale& locale) {
  const QDateTime local = r.startedAt.toLocalTime();
  // The locale's order of day and month, without the year.
  const QString shortDate = locale.dateFormat(QLocale::ShortFormat);
  // Compares where the day and the month stand in the pattern: "dd/MM/yyyy" has d at 0 and M at 3,
  // so the day leads; "M/d/yy" has M at 0 and d at 2, so the month does.
  const bool dayFirst = shortDate.indexOf(u'd') < shortDate.indexOf(u'M');
  QString line = locale.toString(local.date(), dayFirst ? QStringLiteral("d MMM") : QStringLiteral("MMM d")) +
                 QStringLiteral(", ") + locale.toString(local.time(), QLocale::ShortFormat);
  // Tests whether a duration is present, not its size, so a known duration of 0 is still shown.
  if (r.durationMs) line += QStringLiteral(" · ") + formatMinutesSeconds(*r.durationMs);
  return line;
}

// UTC makes the name independent of the machine's time zone. The padding keeps the digits in fixed
// places: month 3, day 5 at 9:07 gives "0305-0907" after the year. Each arg() fills the lowest
// marker left, so the calls must stay in this order.
QString recordingExportName(const CallRecording& r, const QString& extension) {
  const QDateTime utc = r.startedAt.toUTC();
  return QStringLiteral("recording-%1%2%3-%4%5.%6")
      .arg(utc.date().year())
      .arg(utc.date().month(), 2, 10, QLatin1Char('0'))
      .arg(utc.date().day(), 2, 10, QLatin1Char('0'))
      .arg(utc.time().hour(), 2, 10, QLatin1Char('0'))
      .arg(utc.time().minute(), 2, 10, QLatin1Char('0'))
      .arg(extension);
}

// The "rec-" and "hit-" prefixes of rowKey keep a recording and a transcript with equal ids apart
// when the list switches source. The loader gets no tick callback, in line with start(), which
// passes no interval.
RecordingsPanelState::RecordingsPanelState(QObject* parent)
    : platform::ViewModel(parent),
      rows_(std::make_unique<platform::KeyedListModel<RecordingRow>>(
          [](const RecordingRow& r) { return r.rowKey; },
          std::vector<platform::ListRole<RecordingRow>>{platform::listRole("rowKey", &RecordingRow::rowKey),
                                                        platform::listRole("kind", &RecordingRow::kind),
                                                        platform::listRole("itemId", &RecordingRow::id),
                                                        platform::listRole("recordingId", &RecordingRow::recordingId),
                                                        platform::listRole("title", &RecordingRow::title),
                                                        platform::listRole("subtitle", &RecordingRow::subtitle),
                                                        platform::listRole("summary", &RecordingRow::summary),
                                                        platform::listRole("legalHold", &RecordingRow::legalHold),
                                                        platform::listRole("playable", &RecordingRow::playable)})),
      loader_(*this, QStringLiteral("[supervisor] recordings"),
              {[this] { return load(); }, [this] { return recordings_.has_value(); }, [this] { emit changed(); }}) {}

// A search, a download or a load may still be awaited here; ending the guards makes it return
// before it reaches a destroyed member.
RecordingsPanelState::~RecordingsPanelState() { lifetime_.end(); }

// Follows the same choice as showRows(): a search without hits counts 0, not the number of
// recordings behind it.
int RecordingsPanelState::rowCount() const {
  if (hits_) return int(hits_->size());
  return recordings_ ? int(recordings_->size()) : 0;
}

// Loads once: no timer.
void RecordingsPanelState::start() { loader_.start(std::nullopt); }

void RecordingsPanelState::retry() { loader_.retry(); }

QCoro::Task<void> RecordingsPanelState::load() {
  const platform::AliveGuard alive = lifetime_.guard();
  const std::shared_ptr<RecordingsPanelService> service = container().read(recordingsPanelServiceProvider);
  std::optional<QList<CallRecording>> got;
  auto attempt = platform::valueOrNothing([&] { return service->newest(); }, "supervisor", "recordings not read");
  got = co_await std::move(attempt);
  // The guard comes first because loader_ dies with the panel. got is dereferenced next, so
  // finish() has to answer false when nothing was read.
  if (!alive || !loader_.finish(got.has_value())) co_return;
  recordings_ = std::move(*got);
  // If hits are on show, they stay; the recordings just loaded appear once the search is cleared.
  showRows();
}

void RecordingsPanelState::showRows() {
  QList<RecordingRow> rows;
  if (hits_) {
    for (const TranscriptHit& h : *hits_) {
      RecordingRow r;
      r.rowKey = QStringLiteral("hit-") + h.transcriptId;
      r.kind = QStringLiteral("hit");
      r.id = h.transcriptId;
      // A hit without a recording gets an empty id, which play() ignores.
      r.recordingId = h.recordingId.value_or(QString());
      r.title = h.snippet;
      r.summary = h.summary.value_or(QString());
      rows.append(r);
    }
  } else if (recordings_) {
    const QLocale locale;
    for (const CallRecording& c : *recordings_) {
      RecordingRow r;
      r.rowKey = QStringLiteral("rec-") + c.id;
      r.kind = QStringLiteral("recording");
      r.id = c.id;
      r.recordingId = c.id;
      r.title = recordingPartyLine(c);
      r.subtitle = recordingDetailLine(c, locale);
      r.legalHold = c.legalHold;
      r.playable = c.playable();
      rows.append(r);
    }
  }
  try {
    rows_->setItems(rows);
  } catch (const platform::ListModelError& e) {
    qInfo().noquote() << "[supervisor] recordings not shown:" << e.what();  // a repeated id
  }
  emit changed();
}

// Does not emit changed; the callers do so once their other fields are settled, so the bindings
// see one consistent state.
void RecordingsPanelState::fail(const QString& text) {
  message_ = text;
  messageIsError_ = true;
}

void RecordingsPanelState::search(const QString& text) {
  const QString query = text.trimmed();
  // Raised before the length check, so clearing the field also voids a running search. Otherwise
  // its late answer would bring the hits back over the recordings.
  const quint64 generation = ++searchGeneration_;  // an older answer no longer applies
  // The length is that of the trimmed text: " a " counts as 1 and sends nothing. The rows are
  // rebuilt only if hits were on show.
  if (query.size() < 2) {
    if (hits_) {
      hits_.reset();
      showRows();
    }
    return;
  }
  ++searches_;
  platform::detach(runSearch(query, generation), QStringLiteral("[supervisor] transcript search"));
}

QCoro::Task<void> RecordingsPanelState::runSearch(QString query, quint64 generation) {
  const platform::AliveGuard alive = lifetime_.guard();
  const std::shared_ptr<RecordingsPanelService> service = container().read(recordingsPanelServiceProvider);
  std::optional<QList<TranscriptHit>> got;
  auto attempt = platform::valueOrNothing([&] { return service->searchTranscripts(query); }, "supervisor",
                                          "transcript search failed");
  got = co_await std::move(attempt);
  // With "ab" as generation 1 and "abc" as 2, an answer to "ab" that arrives last finds 1 against
  // 2 and is dropped, and so is its failure.
  if (!alive || generation != searchGeneration_) co_return;
  // Earlier hits or the recordings stay in the list; only the message changes.
  if (!got) {
    fail(supervisorText(QStringLiteral("rec_failed")));
    emit changed();
    co_return;
  }
  hits_ = std::move(*got);
  message_.clear();
  showRows();
}

void RecordingsPanelState::play(const QString& recordingId) {
  if (!busy_.isEmpty() || recordingId.isEmpty()) return;
  // Set before the coroutine starts, so another play or export is refused from now on. With
  // exporting_ false, busyPlaying() reports true.
  busy_ = recordingId;
  exporting_ = false;
  message_.clear();
  emit changed();
  platform::detach(runPlay(recordingId), QStringLiteral("[supervisor] recording play"));
}

QCoro::Task<void> RecordingsPanelState::runPlay(QString recordingId) {
  const platform::AliveGuard alive = lifetime_.guard();
  // Built at the first play and kept, so later toggles reach the same player. The callback holds
  // its own shared_ptr to the service, as it is called after this block has ended.
  if (!player_) {
    const std::shared_ptr<RecordingsPanelService> service = container().read(recordingsPanelServiceProvider);
    player_ = std::make_unique<voicemail::VoicemailPlayback>(
        [service](QString id) { return service->downloadRecordingBytes(std::move(id)); },
        voicemail::sharedPlayerOf(this));
  }
  // outcomeOf keeps the exception, which is needed below to choose the text; valueOrNothing would
  // leave only an empty result.
  QCoro::Task<platform::Outcome<bool>> playing = platform::outcomeOf([&] { return player_->toggle(recordingId); });
  const platform::Outcome<bool> played = co_await std::move(playing);
  if (!alive) co_return;
  if (const std::exception_ptr& failure = played.failure()) {
    const ScopedTexts texts;
    const std::optional<QString> text = voicemail::playbackFailureText(
        [&texts](const QString& key, const QVariantMap& args) { return texts.tr(key, args); }, failure);
    fail(text.value_or(supervisorText(QStringLiteral("rec_failed"))));
  }
  // Reached after success and failure alike, otherwise the panel would stay busy for good.
  busy_.clear();
  emit changed();
}

// Looks in the loaded recordings only, so an id known just from a hit does nothing here, and
// neither does a recording that is not playable.
void RecordingsPanelState::exportRecording(const QString& recordingId) {
  if (!busy_.isEmpty() || !recordings_) return;
  for (const CallRecording& c : *recordings_) {
    if (c.id != recordingId || !c.playable()) continue;
    busy_ = recordingId;
    exporting_ = true;
    message_.clear();
    emit changed();
    platform::detach(runExport(c), QStringLiteral("[supervisor] recording export"));
    return;
  }
}

// The recording is a copy, because a retry may replace recordings_ while the download runs, and
// its id and start time are still needed afterwards.
QCoro::Task<void> RecordingsPanelState::runExport(CallRecording recording) {
  const platform::AliveGuard alive = lifetime_.guard();
  const std::shared_ptr<RecordingsPanelService> service = container().read(recordingsPanelServiceProvider);
  // A failure of the download or of exportedAudio() ends the same way, with audio empty and one
  // failure text.
  auto attempt = platform::valueOrNothing(
      [&]() -> QCoro::Task<voicemail::ExportedAudio> {
        QCoro::Task<QByteArray> fetching = service->downloadRecordingBytes(recording.id);
        // Named by what the bytes are; bytes that are no audio are not saved at all.
        co_return voicemail::exportedAudio(co_await std::move(fetching));
      },
      "supervisor", "recording not exported");
  const std::optional<voicemail::ExportedAudio> audio = co_await std::move(attempt);
  if (!alive) co_return;
  busy_.clear();
  exporting_ = false;
  if (!audio) {
    fail(ScopedTexts().tr(QStringLiteral("app.export.failed")));
    emit changed();
    co_return;
  }
  // Stored before exportReady is emitted, since the handler may answer with saveExport() straight
  // away.
  exportBytes_ = audio->bytes;
  emit changed();
  // An empty location means there is no documents folder to offer, and the home folder is
  // suggested instead.
  const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  emit exportReady(
      QUrl::fromLocalFile(QDir(folder.isEmpty() ? QDir::homePath() : folder)
                              .filePath(voicemail::safeFileName(recordingExportName(recording, audio->extension)))));
}

void RecordingsPanelState::saveExport(const QUrl& file) {
  // Takes the bytes out whatever the answer is, so a dismissed export does not keep the audio in
  // memory and a second call finds nothing to write. After a failed write the recording has to be
  // exported again.
  const std::optional<QByteArray> bytes = std::exchange(exportBytes_, std::nullopt);
  if (!bytes || file.isEmpty()) return;  // dismissed
  // A URL that is not a local file counts as a failed export and is never turned into a path.
  if (!file.isLocalFile() || !voicemail::saveFileAtomically(file.toLocalFile(), *bytes)) {
    fail(ScopedTexts().tr(QStringLiteral("app.export.failed")));
    emit changed();
  }
}

}  // namespace tarn::contactcentre
