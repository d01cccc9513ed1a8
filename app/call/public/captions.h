#pragma once
// Live captions of a call: the transcript lines and how they merge, the per-call LiveCaptions
// (server source: the call is looked up, the server starts transcribing, lines come as
// "caption." events on the account's events socket) with its retry and recovery rules, and the
// per-account CaptionsController that keeps one LiveCaptions per call and follows the phone's
// calls (pause on hold, discard at the end). The device source is the host's recogniser
// (device_captions.h), tried first for a chosen language where the options allow it; this host
// has none, so its bridge answers "unavailable" and the server captions.
//
// Caption text is plain text from the server; nothing here interprets it.
// Threading: event loop only. Every event, timer or reply that arrives after a stop or after the
// LiveCaptions was discarded changes nothing.

#include "app/call/media/call_info.h"
#include "app/core/realtime/event_hub.h"
#include "app/platform/async/cancel.h"
#include "app/platform/async/clock.h"
#include "app/platform/async/subscription.h"
#include "app/platform/state/provider.h"
#include "app/types/enums/platform_call_enums.h"

#include <QtCore/QDateTime>
#include <QtCore/QHash>
#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariantList>

#include <QCoro/QCoroTask>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace tarn::core {
class ApiClient;
}

namespace tarn::call::captions {

using types::CaptionPhase;
using types::CaptionProblem;
using types::CaptionSource;
using types::CaptionSpeaker;

inline constexpr int kMaxCaptionLines = 400;
inline constexpr platform::Millis kFirstConnectWait{10000};

struct CaptionLine {
  CaptionSpeaker speaker = CaptionSpeaker::them;
  qint64 seq = 0;
  QString text;
  bool isFinal = false;
  std::optional<QString> language;
  bool operator==(const CaptionLine&) const = default;
};

struct CaptionsState {
  bool on = false;
  bool starting = false;
  std::optional<CaptionSource> source;
  std::optional<QString> language;
  std::optional<QString> detectedLanguage;
  QList<CaptionLine> lines;
  std::optional<CaptionProblem> problem;
  bool announced = false;
  bool saving = false;
  bool reconnecting = false;
  bool paused = false;
  bool restarting = false;
  bool operator==(const CaptionsState&) const = default;
};

// GET /api/v1/ai/captions/options; a reply without one of the five flags is refused.
struct CaptionsOptions {
  bool onDevice = true;
  bool server = false;
  bool saveTranscript = false;
  bool onDeviceAi = true;
  bool serverAi = false;
  bool privateMode = false;
  std::optional<QString> language;
  std::optional<QString> myLanguage;
  static CaptionsOptions fromJson(const QJsonObject& o);  // throws DecodeError
  QJsonObject toJson() const;
  bool operator==(const CaptionsOptions&) const = default;
};

struct CaptionPrefs {
  std::optional<QString> language;  // none: automatic
  int textSize = 0;                 // 0 normal, 1 large, 2 larger
  bool operator==(const CaptionPrefs&) const = default;
};
CaptionPrefs decodeCaptionPrefs(const std::optional<QString>& stored);
QString encodeCaptionPrefs(const CaptionPrefs& prefs);

// Stores a line (trimmed) by speaker and seq, the list kept in seq order: a line the server
// sends again, however old, replaces its own; a late partial never replaces a final line; an
// empty text removes its line; at most 400 lines are kept, the lowest seqs dropped first.
QList<CaptionLine> mergeCaptionLine(const QList<CaptionLine>& lines, CaptionLine line);
QList<CaptionLine> finaliseCaptionLines(const QList<CaptionLine>& lines);

const QStringList& supportedCaptionLanguages();
QString captionLanguageFor(QString tag);
QString captionLanguageShortLabel(const QString& tag);
QString captionLanguageName(const QString& tag);
CaptionPhase captionPhaseOf(const CaptionsState& s);
// One line per caption: the speaker's label, ": " and the text.
QString captionTranscriptText(const QList<CaptionLine>& lines, const QString& themLabel, const QString& youLabel);
// The note with the addition after a blank line, cut to 2000 characters.
QString appendToCallNote(const std::optional<QString>& existing, const QString& addition);
// A "caption.line" event's data as a line; none without an integer seq and channel and a text.
// Channel 0 carries the party that placed the call.
std::optional<CaptionLine> captionLineOfEvent(const QJsonObject& data, bool outgoingCall);

// One shown caption line (newest first).
struct CaptionRow {
  QString key;  // "caption-" + speaker + "-" + seq
  QString groupKey;
  QString speakerLabel;  // on the first line of a group, else ""
  bool you = false;
  QString text;
  QString spoken;
  double size = 17;
  int weight = 400;
  bool italic = false;
  bool secondary = false;
  double opacity = 1;
  bool live = false;
  bool operator==(const CaptionRow&) const = default;
};

// The rows for these lines: newest first, groups of one speaker, the style by distance.
QList<CaptionRow> captionRows(const QList<CaptionLine>& lines, const QString& youLabel, const QString& themLabel,
                              double baseSize);
double captionBaseSize(int textSize);

// The picker's entries: {key, tag, title, subtitle, selected}.
QVariantList captionPickerRows(const QString& current, bool offerAuto, const std::function<QString(QString)>& text);

// The REST calls of the captions.
class CaptionsApi;
QCoro::Task<CaptionsOptions> fetchCaptionsOptions(std::shared_ptr<core::ApiClient> api);
QCoro::Task<void> putMyCaptionLanguage(std::shared_ptr<core::ApiClient> api, std::optional<QString> language);

// What a LiveCaptions needs of the account.
class DeviceCaptionsBridge;

struct CaptionsDeps {
  std::function<std::shared_ptr<core::ApiClient>()> api;
  // The host's recogniser; none is one that is not available.
  std::shared_ptr<const DeviceCaptionsBridge> device;
  // Opens the "caption" topic stream on the account's events socket.
  std::function<platform::Subscription(std::function<void(const core::StreamItem<core::TopicEvent>&)>)> openStream;
  platform::TimerService* timers = nullptr;
};

class LiveCaptions : public QObject {
  Q_OBJECT
 public:
  static constexpr int kRetries = 6;
  LiveCaptions(QString callId, CallDirection direction, CaptionsDeps deps, QObject* parent = nullptr);
  ~LiveCaptions() override;

  const QString& callId() const { return callId_; }
  const CaptionsState& state() const { return state_; }
  bool disposed() const { return disposed_; }
  bool retryPending() const { return retryTimer_.isActive(); }
  int retryIndex() const { return retryIndex_; }
  const std::optional<QString>& knownServerCallId() const { return serverCallId_; }
  bool muted() const { return muted_; }

  // Looks the call up once and keeps the server's id; throws on failure.
  QCoro::Task<QString> serverCallId();
  QCoro::Task<void> begin(QString language, CaptionsOptions options, bool preferServer);
  QCoro::Task<void> stop(std::optional<CaptionProblem> reason = std::nullopt, bool restarting = false);
  void setPaused(bool paused, bool muted);
  void clearProblem();
  void dispose();

  // The steps the rules name, public for the tests that drive them.
  void addLine(const CaptionLine& line);
  void onStreamItem(const core::StreamItem<core::TopicEvent>& item);
  void onServerError(const std::exception_ptr& error, bool firstStart);
  void scheduleRetry();
  void stopWithProblem(std::optional<CaptionProblem> problem, bool restarting = false);
  void beginRun();

 signals:
  void changed();

 private:
  void setState(CaptionsState next);
  QCoro::Task<void> startServer(QString language);
  // None once the recogniser runs; else its problem, and nothing of it is left running.
  QCoro::Task<std::optional<CaptionProblem>> startDevice(QString language);
  void onDeviceEvent(const QVariant& event);
  std::shared_ptr<const DeviceCaptionsBridge> device() const;
  QCoro::Task<void> resync();
  QCoro::Task<void> runPipeline();
  void runPipelineDetached();
  QCoro::Task<void> postStop(QString serverId);

  QString callId_;
  CallDirection direction_;
  CaptionsDeps deps_;
  CaptionsState state_;
  std::optional<QString> serverCallId_;
  bool disposed_ = false;
  platform::Timer retryTimer_;
  int retryIndex_ = 0;
  qint64 seqBase_ = 0;
  qint64 maxSeq_ = -1;
  bool streamLost_ = false;
  bool sawConnected_ = false;
  bool muted_ = false;
  bool paused_ = false;
  platform::Subscription stream_;
  platform::Subscription deviceEvents_;
  std::shared_ptr<platform::CancelSource> connectedWait_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// One per account: the captions of every call, the options and preferences, the text size and
// the recent transcripts.
struct RecentTranscript {
  QString callId;
  QString remoteNumber;
  QDateTime startedAt;
  QList<CaptionLine> lines;
};

class CaptionsController : public QObject {
  Q_OBJECT
 public:
  struct Parts {
    CaptionsDeps deps;
    std::function<QCoro::Task<std::optional<QString>>()> readPrefs;
    std::function<QCoro::Task<void>(QString)> writePrefs;
  };
  explicit CaptionsController(Parts parts, QObject* parent = nullptr);
  ~CaptionsController() override;

  LiveCaptions* captionsFor(const CallInfo& call);
  LiveCaptions* captionsOf(const QString& callId) const;
  // One load at a time, kept; a failure gives the defaults and is asked again next time.
  QCoro::Task<CaptionsOptions> loadOptions();
  const std::optional<CaptionsOptions>& options() const { return options_; }
  QCoro::Task<CaptionPrefs> loadPrefs();
  int textSize() const { return textSize_; }
  void setTextSize(int size);
  const std::optional<QString>& myLanguage() const { return myLanguage_; }
  // The language captions start in: my language, the server's, the stored one, else "auto"
  // when the server captions, else the device's.
  QCoro::Task<QString> resolveLanguage(QString deviceTag);
  void setLanguage(QString tag);
  QCoro::Task<void> start(CallInfo call, QString language, bool preferServer = false);
  QCoro::Task<void> toggle(CallInfo call, QString deviceTag);
  void syncCalls(const QList<CallInfo>& calls);
  const QList<RecentTranscript>& recentTranscripts() const { return recent_; }
  CaptionsDeps& deps() { return parts_.deps; }

 signals:
  void changed();
  void textSizeChanged();
  void optionsLoaded();

 private:
  void savePrefs();
  Parts parts_;
  QHash<QString, CallInfo> calls_;
  QHash<QString, LiveCaptions*> captions_;
  QList<RecentTranscript> recent_;
  std::optional<CaptionsOptions> options_;
  bool optionsLoading_ = false;
  std::optional<CaptionPrefs> prefs_;
  int textSize_ = 0;
  std::optional<QString> myLanguage_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The active account's controller; none without a user session. makeCaptionsController builds
// one from the account's providers without following the phone (the provider adds that).
std::shared_ptr<CaptionsController> makeCaptionsController(platform::Ref& ref);
extern const platform::Provider<std::shared_ptr<CaptionsController>> captionsControllerProvider;
// The captions buttons show only while the server captions (this host has no recogniser).
bool captionsAvailable(const CaptionsOptions& options);

}  // namespace tarn::call::captions
