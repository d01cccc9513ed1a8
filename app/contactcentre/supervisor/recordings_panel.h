#pragma once
// RecordingsPanelState: the console's recordings panel. The 30 newest recordings (loaded once,
// again on retry), the transcript search (two characters at least; a shorter text goes back to
// the recordings), play through the voicemail player and export through "Save as" under a
// cleaned name with the audio's real type, written atomically. At most one recording is busy:
// while it is, every play and export button is disabled. Every notice it sets is an error.
// Threading: event loop only.

#include "app/contactcentre/shared/panel_loader.h"
#include "app/platform/async/alive.h"
#include "app/platform/models/keyed_list_model.h"
#include "app/platform/state/provider.h"
#include "app/platform/state/view_model.h"
#include "app/voicemail/public/recordings.h"

#include <QtQml/qqmlregistration.h>
#include <QtCore/QByteArray>
#include <QtCore/QUrl>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

class QLocale;

namespace tarn::voicemail {
class VoicemailPlayback;
}

namespace tarn::contactcentre {

// The panel's reads over the account's REST client.
class RecordingsPanelService {
 public:
  explicit RecordingsPanelService(std::shared_ptr<core::ApiClient> api) : api_(std::move(api)) {}
  // The first page of 30, newest first.
  QCoro::Task<QList<voicemail::CallRecording>> newest() const;
  QCoro::Task<QList<voicemail::TranscriptHit>> searchTranscripts(QString text) const;
  // Through the recording's download link; the token stays on the account's own server.
  QCoro::Task<QByteArray> downloadRecordingBytes(QString recordingId) const;
  const std::shared_ptr<core::ApiClient>& api() const { return api_; }

 private:
  std::shared_ptr<core::ApiClient> api_;
};
extern const platform::Provider<std::shared_ptr<RecordingsPanelService>> recordingsPanelServiceProvider;

// The parties' labels joined by " · ".
QString recordingPartyLine(const voicemail::CallRecording& r);
// The local start as the locale's short month and day, ", ", its time of day; " · " and the
// duration when known (formatMinutesSeconds).
QString recordingDetailLine(const voicemail::CallRecording& r, const QLocale& locale);
// "recording-<yyyyMMdd>-<HHmm>.<extension>" of the start in UTC.
QString recordingExportName(const voicemail::CallRecording& r, const QString& extension);

struct RecordingRow {
  QString rowKey;  // "rec-<id>" or "hit-<transcript id>"
  QString kind;    // "recording" or "hit"
  QString id;      // the recording's or the transcript's id
  QString recordingId;
  QString title;
  QString subtitle;
  QString summary;
  bool legalHold = false;
  bool playable = false;
  bool operator==(const RecordingRow&) const = default;
};

class RecordingsPanelState : public platform::ViewModel {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(bool provisionedOnly READ provisionedOnly NOTIFY changed)
  Q_PROPERTY(bool hasData READ hasData NOTIFY changed)
  Q_PROPERTY(bool failed READ failed NOTIFY changed)
  Q_PROPERTY(bool showingHits READ showingHits NOTIFY changed)
  Q_PROPERTY(int rowCount READ rowCount NOTIFY changed)
  Q_PROPERTY(QString message READ message NOTIFY changed)
  Q_PROPERTY(bool messageIsError READ messageIsError NOTIFY changed)
  Q_PROPERTY(QString busyId READ busyId NOTIFY changed)
  Q_PROPERTY(bool busyPlaying READ busyPlaying NOTIFY changed)
  Q_PROPERTY(QObject* rows READ rowsObject CONSTANT)

 public:
  explicit RecordingsPanelState(QObject* parent = nullptr);
  ~RecordingsPanelState() override;

  bool provisionedOnly() const { return loader_.provisionedOnly(); }
  bool hasData() const { return recordings_.has_value(); }
  bool failed() const { return loader_.failed(); }
  bool showingHits() const { return hits_.has_value(); }
  int rowCount() const;
  QString message() const { return message_; }
  bool messageIsError() const { return messageIsError_; }
  QString busyId() const { return busy_; }
  bool busyPlaying() const { return !busy_.isEmpty() && !exporting_; }
  QObject* rowsObject() { return rows_.get(); }
  int loads() const { return loader_.loads(); }
  int searches() const { return searches_; }

  Q_INVOKABLE void start();
  Q_INVOKABLE void retry();
  Q_INVOKABLE void search(const QString& text);
  Q_INVOKABLE void play(const QString& recordingId);
  Q_INVOKABLE void exportRecording(const QString& recordingId);
  // The "Save as" answer: the chosen file, or an empty URL when dismissed.
  Q_INVOKABLE void saveExport(const QUrl& file);

 signals:
  void changed();
  // The export's audio is ready: the file chooser opens on this suggestion.
  void exportReady(const QUrl& suggestedFile);

 private:
  QCoro::Task<void> load();
  QCoro::Task<void> runSearch(QString query, quint64 generation);
  QCoro::Task<void> runPlay(QString recordingId);
  QCoro::Task<void> runExport(voicemail::CallRecording recording);
  void showRows();
  void fail(const QString& text);

  std::optional<QList<voicemail::CallRecording>> recordings_;
  std::optional<QList<voicemail::TranscriptHit>> hits_;
  QString message_;
  bool messageIsError_ = false;
  QString busy_;
  bool exporting_ = false;
  std::optional<QByteArray> exportBytes_;  // held only while the file chooser is open
  quint64 searchGeneration_ = 0;
  int searches_ = 0;
  std::unique_ptr<voicemail::VoicemailPlayback> player_;
  std::unique_ptr<platform::KeyedListModel<RecordingRow>> rows_;
  PanelLoader loader_;
  platform::Lifetime lifetime_;
};

}  // namespace tarn::contactcentre
