#include "app/call/public/captions.h"
#include "app/call/captions/device_captions.h"
#include "app/platform/async/handled_failure.h"

#include "app/call/phone/phone_controller.h"
#include "app/core/accounts/account_providers.h"
#include "app/core/accounts/auth_state.h"
#include "app/core/accounts/auth_state_provider.h"
#include "app/core/http/api_client.h"
#include "app/core/http/api_path.h"
#include "app/core/http/cursor_page.h"
#include "app/core/realtime/realtime_providers.h"
#include "app/core/support/clock_providers.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/next_signal.h"
#include "app/platform/async/outcome.h"
#include "app/platform/http/http_types.h"
#include "app/types/enums/enum_traits.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDateTime>
#include <QtCore/QJsonDocument>
#include <QtCore/QLoggingCategory>
#include <QtCore/QMetaObject>
#include <QtCore/QPointer>
#include <QtCore/QVariantMap>

#include <QCoro/QCoroTask>

#include <algorithm>

namespace tarn::call::captions {

namespace {

Q_LOGGING_CATEGORY(lcCaptions, "tarn.call.captions")

constexpr platform::Millis kRetryDelays[] = {platform::Millis(500),  platform::Millis(1000), platform::Millis(2000),
                                             platform::Millis(4000), platform::Millis(8000), platform::Millis(15000)};

std::optional<QString> textOrNone(const QJsonValue& v) {
  return v.isString() ? std::optional<QString>(v.toString()) : std::nullopt;
}

bool requiredFlag(const QJsonObject& o, const char* key) {
  const QJsonValue v = o.value(QLatin1String(key));
  if (!v.isBool()) throw core::DecodeError(std::string("CaptionsOptions: \"") + key + "\" is missing");
  return v.toBool();
}

// What a captions read gave, or nothing when it failed: the call goes on without it, and the
// failure gets a debug line.
template <typename T, typename F>
QCoro::Task<std::optional<T>> givenOrDebugNoted(F step, const char* what) {
  return platform::valueOrTell(std::move(step), [what](const std::exception_ptr& e) {
    qCDebug(lcCaptions).noquote() << what << platform::describeError(e);
  });
}

// A captions write or command the call goes on without; its failure gets a debug line.
template <typename F>
QCoro::Task<void> debugNoted(F step, const char* what) {
  QCoro::Task<bool> running = platform::stepOrTell(std::move(step), [what](const std::exception_ptr& e) {
    qCDebug(lcCaptions).noquote() << what << platform::describeError(e);
  });
  co_await std::move(running);
}

// The status of a failed reply; none when no reply arrived.
std::optional<int> statusOf(const std::exception_ptr& error) {
  const auto* e = platform::errorAs<platform::HttpException>(error);
  if (e && e->response) return e->response->statusCode;
  return std::nullopt;
}

}  // namespace

CaptionsOptions CaptionsOptions::fromJson(const QJsonObject& o) {
  CaptionsOptions out;
  out.onDevice = requiredFlag(o, "on_device");
  out.onDeviceAi = requiredFlag(o, "on_device_ai");
  out.saveTranscript = requiredFlag(o, "save_transcript");
  out.server = requiredFlag(o, "server");
  out.serverAi = requiredFlag(o, "server_ai");
  out.language = textOrNone(o.value(u"language"));
  out.myLanguage = textOrNone(o.value(u"my_language"));
  out.privateMode = o.value(u"private_mode").toBool(false);
  return out;
}

QJsonObject CaptionsOptions::toJson() const {
  return {{QStringLiteral("language"), language ? QJsonValue(*language) : QJsonValue()},
          {QStringLiteral("my_language"), myLanguage ? QJsonValue(*myLanguage) : QJsonValue()},
          {QStringLiteral("on_device"), onDevice},
          {QStringLiteral("on_device_ai"), onDeviceAi},
          {QStringLiteral("private_mode"), privateMode},
          {QStringLiteral("save_transcript"), saveTranscript},
          {QStringLiteral("server"), server},
          {QStringLiteral("server_ai"), serverAi}};
}

CaptionPrefs decodeCaptionPrefs(const std::optional<QString>& stored) {
  CaptionPrefs out;
  if (!stored) return out;
  const QJsonDocument doc = QJsonDocument::fromJson(stored->toUtf8());
  if (!doc.isObject()) return out;
  const QJsonObject o = doc.object();
  const QJsonValue lang = o.value(u"language");
  if (lang.isString() && !lang.toString().isEmpty()) out.language = lang.toString();
  const QJsonValue size = o.value(u"text_size");
  const double d = size.toDouble(-1);
  if (size.isDouble() && d == static_cast<double>(static_cast<int>(d)))
    out.textSize = std::clamp(static_cast<int>(d), 0, 2);
  return out;
}

QString encodeCaptionPrefs(const CaptionPrefs& prefs) {
  QJsonObject o{{QStringLiteral("text_size"), prefs.textSize}};
  if (prefs.language) o.insert(QStringLiteral("language"), *prefs.language);
  return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

QList<CaptionLine> mergeCaptionLine(const QList<CaptionLine>& lines, CaptionLine line) {
  line.text = line.text.trimmed();
  // From the newest back: nearly every line is the newest or revises one of the last few.
  qsizetype at = lines.size();
  for (qsizetype i = lines.size() - 1; i >= 0; --i) {
    const CaptionLine& old = lines[i];
    if (old.seq == line.seq && old.speaker == line.speaker) {
      if (old.isFinal && !line.isFinal) return lines;
      QList<CaptionLine> out = lines;
      if (line.text.isEmpty())
        out.removeAt(i);
      else
        out[i] = line;
      return out;
    }
    if (old.seq < line.seq) break;
    if (old.seq > line.seq) at = i;
  }
  if (line.text.isEmpty()) return lines;
  QList<CaptionLine> out = lines;
  out.insert(at, std::move(line));
  if (out.size() > kMaxCaptionLines) out.remove(0, out.size() - kMaxCaptionLines);
  return out;
}

QList<CaptionLine> finaliseCaptionLines(const QList<CaptionLine>& lines) {
  if (std::all_of(lines.begin(), lines.end(), [](const CaptionLine& l) { return l.isFinal; })) return lines;
  QList<CaptionLine> out;
  out.reserve(lines.size());
  for (const CaptionLine& l : lines) {
    CaptionLine f = l;
    f.isFinal = true;
    out.append(f);
  }
  return out;
}

const QStringList& supportedCaptionLanguages() {
  static const QStringList tags = {QStringLiteral("en-US"), QStringLiteral("en-GB"), QStringLiteral("es-MX"),
                                   QStringLiteral("es-ES"), QStringLiteral("pt-BR"), QStringLiteral("fr-FR"),
                                   QStringLiteral("de-DE"), QStringLiteral("it-IT"), QStringLiteral("ru-RU"),
                                   QStringLiteral("zh-CN"), QStringLiteral("ja-JP")};
  return tags;
}

QString captionLanguageFor(QString tag) {
  tag.replace(u'_', u'-');
  if (tag.contains(u'-') && supportedCaptionLanguages().contains(tag)) return tag;
  static const QHash<QString, QString> byLanguage = {
      {QStringLiteral("en"), QStringLiteral("en-US")}, {QStringLiteral("es"), QStringLiteral("es-MX")},
      {QStringLiteral("pt"), QStringLiteral("pt-BR")}, {QStringLiteral("fr"), QStringLiteral("fr-FR")},
      {QStringLiteral("de"), QStringLiteral("de-DE")}, {QStringLiteral("it"), QStringLiteral("it-IT")},
      {QStringLiteral("ru"), QStringLiteral("ru-RU")}, {QStringLiteral("zh"), QStringLiteral("zh-CN")},
      {QStringLiteral("ja"), QStringLiteral("ja-JP")}};
  return byLanguage.value(tag.section(u'-', 0, 0).toLower(), QStringLiteral("en-US"));
}

QString captionLanguageShortLabel(const QString& tag) {
  static const QHash<QString, QString> labels = {{QStringLiteral("en-US"), QStringLiteral("EN\u00b7US")},
                                                 {QStringLiteral("en-GB"), QStringLiteral("EN\u00b7UK")},
                                                 {QStringLiteral("es-MX"), QStringLiteral("ES\u00b7MX")},
                                                 {QStringLiteral("es-ES"), QStringLiteral("ES\u00b7ES")}};
  return labels.value(tag, tag.section(u'-', 0, 0).toUpper());
}

QString captionLanguageName(const QString& tag) {
  static const QHash<QString, QString> names = {
      {QStringLiteral("en-US"), QStringLiteral("English (US)")},
      {QStringLiteral("en-GB"), QStringLiteral("English (UK)")},
      {QStringLiteral("es-MX"), QString::fromUtf8("Espa\u00f1ol (M\u00e9xico)")},
      {QStringLiteral("es-ES"), QString::fromUtf8("Espa\u00f1ol (Espa\u00f1a)")},
      {QStringLiteral("pt-BR"), QString::fromUtf8("Portugu\u00eas (Brasil)")},
      {QStringLiteral("fr-FR"), QString::fromUtf8("Fran\u00e7ais")},
      {QStringLiteral("de-DE"), QStringLiteral("Deutsch")},
      {QStringLiteral("it-IT"), QStringLiteral("Italiano")},
      {QStringLiteral("ru-RU"), QString::fromUtf8("\u0420\u0443\u0441\u0441\u043a\u0438\u0439")},
      {QStringLiteral("zh-CN"), QString::fromUtf8("\u4e2d\u6587\uff08\u666e\u901a\u8bdd\uff09")},
      {QStringLiteral("ja-JP"), QString::fromUtf8("\u65e5\u672c\u8a9e")}};
  return names.value(tag, tag);
}

CaptionPhase captionPhaseOf(const CaptionsState& s) {
  if (s.on) {
    if (s.reconnecting && s.source != CaptionSource::device) return CaptionPhase::reconnecting;
    if (s.starting) return CaptionPhase::starting;
    if (s.paused) return CaptionPhase::paused;
    return CaptionPhase::listening;
  }
  if (s.restarting) return CaptionPhase::starting;
  if (s.problem) return CaptionPhase::unavailable;
  return CaptionPhase::off;
}

QString captionTranscriptText(const QList<CaptionLine>& lines, const QString& themLabel, const QString& youLabel) {
  QStringList out;
  for (const CaptionLine& l : lines)
    out << (l.speaker == CaptionSpeaker::you ? youLabel : themLabel) + QStringLiteral(": ") + l.text;
  return out.join(u'\n');
}

QString appendToCallNote(const std::optional<QString>& existing, const QString& addition) {
  const QString before = existing.value_or(QString()).trimmed();
  const QString add = addition.trimmed();
  QString out = before.isEmpty() ? add : before + QStringLiteral("\n\n") + add;
  if (out.size() > 2000) {
    out.truncate(2000);
    while (!out.isEmpty() && out.back().isSpace()) out.chop(1);
  }
  return out;
}

std::optional<CaptionLine> captionLineOfEvent(const QJsonObject& data, bool outgoingCall) {
  const QJsonValue seq = data.value(u"seq");
  const QJsonValue channel = data.value(u"channel");
  const QJsonValue text = data.value(u"text");
  const auto isInteger = [](const QJsonValue& v) {
    return v.isDouble() && v.toDouble() == static_cast<double>(static_cast<qint64>(v.toDouble()));
  };
  if (!isInteger(seq) || !isInteger(channel) || !text.isString()) return std::nullopt;
  CaptionLine line;
  line.speaker = outgoingCall == (channel.toInteger() == 0) ? CaptionSpeaker::you : CaptionSpeaker::them;
  line.seq = seq.toInteger();
  line.text = text.toString();
  line.isFinal = data.value(u"is_final").toBool(false);
  line.language = textOrNone(data.value(u"language"));
  return line;
}

double captionBaseSize(int textSize) { return textSize == 2 ? 28 : textSize == 1 ? 22 : 17; }

QList<CaptionRow> captionRows(const QList<CaptionLine>& lines, const QString& youLabel, const QString& themLabel,
                              double base) {
  QList<CaptionRow> rows;
  int group = -1;
  std::optional<CaptionSpeaker> current;
  for (qsizetype i = lines.size() - 1, d = 0; i >= 0; --i, ++d) {
    const CaptionLine& l = lines[i];
    CaptionRow r;
    const bool you = l.speaker == CaptionSpeaker::you;
    if (current != l.speaker) {
      ++group;
      current = l.speaker;
      r.speakerLabel = you ? youLabel : themLabel;
    }
    r.groupKey = QStringLiteral("caption-group-") + QString::number(group);
    r.key = QStringLiteral("caption-") + types::memberName(l.speaker) + u'-' + QString::number(l.seq);
    r.you = you;
    r.text = l.text;
    r.spoken = (you ? youLabel : themLabel) + QStringLiteral(": ") + l.text;
    if (d == 0) {
      r.weight = 500;
      r.size = base * 1.18;
      r.live = l.isFinal;
    } else {
      r.size = base * 0.94;
      r.italic = !l.isFinal;
      r.secondary = !l.isFinal;
      r.opacity = std::clamp(1.0 - (d - 1) * 0.14, 0.5, 1.0) * (d == 1 ? 0.92 : 0.8);
    }
    rows << r;
  }
  return rows;
}

QVariantList captionPickerRows(const QString& current, bool offerAuto, const std::function<QString(QString)>& text) {
  QVariantList rows;
  if (offerAuto)
    rows << QVariantMap{{QStringLiteral("key"), QStringLiteral("call-captions-lang-auto")},
                        {QStringLiteral("tag"), QStringLiteral("auto")},
                        {QStringLiteral("title"), text(QStringLiteral("app.captions.language_auto"))},
                        {QStringLiteral("subtitle"), text(QStringLiteral("app.captions.language_auto_hint"))},
                        {QStringLiteral("selected"), current == u"auto"}};
  for (const QString& tag : supportedCaptionLanguages())
    rows << QVariantMap{{QStringLiteral("key"), QStringLiteral("call-captions-lang-") + tag},
                        {QStringLiteral("tag"), tag},
                        {QStringLiteral("title"), captionLanguageName(tag)},
                        {QStringLiteral("subtitle"), QString()},
                        {QStringLiteral("selected"), current == tag}};
  return rows;
}

// --- REST

class CaptionsApi : public core::RestGroup {
 public:
  using RestGroup::RestGroup;
  QCoro::Task<CaptionsOptions> options() const {
    platform::RequestOptions request =
        compose(QStringLiteral("GET"), core::ApiPath(QStringLiteral("ai/captions/options")));
    QCoro::Task<platform::Response> sending = send(std::move(request));
    const platform::Response reply = co_await std::move(sending);
    co_return CaptionsOptions::fromJson(objectOf(reply));
  }
  // POST ai/captions/calls/{id}/start|stop; answers the reply's announced and saving flags.
  QCoro::Task<QJsonObject> command(QString serverCallId, QString action, std::optional<QString> language) const {
    core::ApiPath path(QStringLiteral("ai/captions/calls"));
    path.id(serverCallId).seg(action);
    QJsonObject body;
    if (language && *language != u"auto") body.insert(QStringLiteral("language"), *language);
    platform::RequestOptions request = compose(QStringLiteral("POST"), path, {}, platform::RequestBody::json(body));
    QCoro::Task<platform::Response> sending = send(std::move(request));
    const platform::Response reply = co_await std::move(sending);
    const QJsonObject o = objectOf(reply);
    for (const char* key : {"active", "announced", "saving", "watching"})
      if (!o.value(QLatin1String(key)).isBool())
        throw core::DecodeError(std::string("LiveCaptionsState: \"") + key + "\" is missing");
    if (!o.value(u"call_id").isString()) throw core::DecodeError("LiveCaptionsState: \"call_id\" is missing");
    if (!o.value(u"viewers").isDouble()) throw core::DecodeError("LiveCaptionsState: \"viewers\" is missing");
    co_return o;
  }
  QCoro::Task<QString> lookup(QString sipCallId) const {
    platform::RequestOptions request =
        compose(QStringLiteral("POST"), core::ApiPath(QStringLiteral("calls/lookup")), {},
                platform::RequestBody::json(QJsonObject{{QStringLiteral("sip_call_id"), sipCallId}}));
    QCoro::Task<platform::Response> sending = send(std::move(request));
    const platform::Response reply = co_await std::move(sending);
    const QJsonValue id = objectOf(reply).value(u"call_id");
    if (!id.isString()) throw core::DecodeError("CallLookup: \"call_id\" is missing");
    co_return id.toString();
  }
  QCoro::Task<void> myLanguage(std::optional<QString> language) const {
    platform::RequestOptions request =
        compose(QStringLiteral("PUT"), core::ApiPath(QStringLiteral("ai/captions/my-language")), {},
                platform::RequestBody::json(
                    QJsonObject{{QStringLiteral("language"), language ? QJsonValue(*language) : QJsonValue()}}));
    QCoro::Task<platform::Response> sending = send(std::move(request));
    co_await std::move(sending);
  }
};

QCoro::Task<CaptionsOptions> fetchCaptionsOptions(std::shared_ptr<core::ApiClient> api) {
  if (!api) throw std::runtime_error("no account");
  QCoro::Task<CaptionsOptions> loading = api->group<CaptionsApi>().options();
  co_return co_await std::move(loading);
}

QCoro::Task<void> putMyCaptionLanguage(std::shared_ptr<core::ApiClient> api, std::optional<QString> language) {
  if (!api) co_return;
  QCoro::Task<void> putting = api->group<CaptionsApi>().myLanguage(std::move(language));
  co_await std::move(putting);
}

bool captionsAvailable(const CaptionsOptions& options) { return options.server; }

namespace {
QCoro::Task<std::optional<QString>> readStoredPrefs(core::AccountStore store) {
  if (!store.store()) co_return std::nullopt;
  QCoro::Task<std::optional<QString>> reading = store.read(store.key(QStringLiteral("caption_prefs")));
  co_return co_await std::move(reading);
}
QCoro::Task<void> writeStoredPrefs(core::AccountStore store, QString text) {
  if (!store.store()) co_return;
  QCoro::Task<void> writing = store.write(store.key(QStringLiteral("caption_prefs")), text);
  co_await std::move(writing);
}
}  // namespace

// --- LiveCaptions

LiveCaptions::LiveCaptions(QString callId, CallDirection direction, CaptionsDeps deps, QObject* parent)
    : QObject(parent), callId_(std::move(callId)), direction_(direction), deps_(std::move(deps)) {
  if (!deps_.timers) deps_.timers = &platform::systemTimers();
}

LiveCaptions::~LiveCaptions() {
  *alive_ = false;
  retryTimer_.cancel();
  stream_.cancel();
  deviceEvents_.cancel();
}

std::shared_ptr<const DeviceCaptionsBridge> LiveCaptions::device() const {
  static const std::shared_ptr<const DeviceCaptionsBridge> none = std::make_shared<DeviceCaptionsBridge>();
  return deps_.device ? deps_.device : none;
}

namespace {

// Detached calls keep the bridge alive on their own.
QCoro::Task<void> stopRecogniser(std::shared_ptr<const DeviceCaptionsBridge> bridge) {
  QCoro::Task<void> stopping = bridge->stop();
  co_await std::move(stopping);
}

QCoro::Task<void> pauseRecogniser(std::shared_ptr<const DeviceCaptionsBridge> bridge, bool paused) {
  QCoro::Task<void> pausing = bridge->setLocalPaused(paused);
  co_await std::move(pausing);
}

}  // namespace

void LiveCaptions::setState(CaptionsState next) {
  if (next == state_) return;
  state_ = std::move(next);
  emit changed();
}

void LiveCaptions::dispose() {
  if (disposed_) return;
  if (state_.source == CaptionSource::device)
    platform::detach(stopRecogniser(device()), QStringLiteral("captions device stop"));
  deviceEvents_.cancel();
  disposed_ = true;
  retryTimer_.cancel();
  stream_.cancel();
  if (connectedWait_) connectedWait_->cancel();
}

QCoro::Task<QString> LiveCaptions::serverCallId() {
  // A copy first: GCC 12 moves from the operand of co_return even when it is a member.
  if (serverCallId_) {
    const QString known = *serverCallId_;
    co_return known;
  }
  std::shared_ptr<core::ApiClient> api = deps_.api ? deps_.api() : nullptr;
  if (!api) throw std::runtime_error("no account");
  const std::shared_ptr<bool> alive = alive_;
  QCoro::Task<QString> looking = api->group<CaptionsApi>().lookup(callId_);
  const QString id = co_await std::move(looking);
  if (*alive) serverCallId_ = id;
  co_return id;
}

void LiveCaptions::beginRun() {
  seqBase_ = maxSeq_ + 1;
  CaptionsState next = state_;
  next.lines = finaliseCaptionLines(next.lines);
  setState(std::move(next));
}

void LiveCaptions::addLine(const CaptionLine& line) {
  CaptionLine stored = line;
  stored.seq = seqBase_ + line.seq;
  maxSeq_ = std::max(maxSeq_, stored.seq);
  if (retryIndex_ > 0 && !line.text.trimmed().isEmpty()) retryIndex_ = 0;
  CaptionsState next = state_;
  next.lines = mergeCaptionLine(next.lines, stored);
  if (line.language) next.detectedLanguage = line.language;
  setState(std::move(next));
}

QCoro::Task<void> LiveCaptions::begin(QString language, CaptionsOptions options, bool preferServer) {
  if (disposed_ || state_.on) co_return;
  retryIndex_ = 0;
  CaptionsState next = state_;
  next.on = true;
  next.starting = true;
  next.language = language;
  next.reconnecting = false;
  next.restarting = false;
  next.paused = paused_;
  next.detectedLanguage.reset();
  next.problem.reset();
  setState(std::move(next));
  // "auto" is the server's to detect; a wish for the server gives way only in private mode.
  const std::shared_ptr<const DeviceCaptionsBridge> bridge = device();
  const bool tryDevice =
      options.onDevice && language != u"auto" && !(preferServer && !options.privateMode) && bridge->available();
  if (tryDevice) {
    const std::shared_ptr<bool> alive = alive_;
    QCoro::Task<bool> asking = bridge->supports(language);
    const bool supported = co_await std::move(asking);
    if (!*alive || disposed_ || !state_.on) co_return;
    if (supported) {
      QCoro::Task<std::optional<CaptionProblem>> starting = startDevice(language);
      const std::optional<CaptionProblem> problem = co_await std::move(starting);
      if (!*alive) co_return;
      if (!problem) co_return;
      if (!options.server || problem == CaptionProblem::permission || disposed_) {
        stopWithProblem(problem);
        co_return;
      }
    }
  }
  if (!options.server) {
    stopWithProblem(options.onDevice ? CaptionProblem::language : CaptionProblem::unavailable);
    co_return;
  }
  QCoro::Task<void> starting = startServer(language);
  co_await std::move(starting);
}

QCoro::Task<std::optional<CaptionProblem>> LiveCaptions::startDevice(QString language) {
  const std::shared_ptr<bool> alive = alive_;
  const std::shared_ptr<const DeviceCaptionsBridge> bridge = device();
  deviceEvents_.cancel();
  beginRun();
  deviceEvents_ = bridge->listen([this, alive](const QVariant& event) {
    if (*alive) onDeviceEvent(event);
  });
  QCoro::Task<std::optional<CaptionProblem>> starting = bridge->start(language);
  const std::optional<CaptionProblem> problem = co_await std::move(starting);
  if (!*alive) co_return CaptionProblem::failed;
  if (problem) {
    deviceEvents_.cancel();
    co_return problem;
  }
  CaptionsState next = state_;
  next.source = CaptionSource::device;
  next.starting = false;
  setState(std::move(next));
  if (muted_ || paused_) platform::detach(pauseRecogniser(device(), true), QStringLiteral("captions pause"));
  co_return std::nullopt;
}

void LiveCaptions::onDeviceEvent(const QVariant& event) {
  if (disposed_ || !state_.on) return;
  const DeviceCaptionEvent e = deviceCaptionEvent(event);
  if (const auto* line = std::get_if<CaptionLine>(&e)) {
    addLine(*line);
  } else if (const auto* problem = std::get_if<CaptionProblem>(&e)) {
    if (*problem == CaptionProblem::failed)
      scheduleRetry();
    else
      platform::detach(stop(*problem), QStringLiteral("captions stop"));
  }
}

QCoro::Task<void> LiveCaptions::startServer(QString language) {
  const std::shared_ptr<bool> alive = alive_;
  QCoro::Task<platform::Outcome<void>> running = platform::outcomeOf([&]() -> QCoro::Task<void> {
    QCoro::Task<QString> looking = serverCallId();
    const QString serverId = co_await std::move(looking);
    if (!*alive || disposed_) co_return;
    stream_.cancel();
    streamLost_ = false;
    sawConnected_ = false;
    connectedWait_ = std::make_shared<platform::CancelSource>();
    const std::shared_ptr<platform::CancelSource> wait = connectedWait_;
    if (deps_.openStream)
      stream_ = deps_.openStream([this, alive](const core::StreamItem<core::TopicEvent>& item) {
        if (*alive) onStreamItem(item);
      });
    if (!sawConnected_) {
      QCoro::Task<bool> waiting = deps_.timers->wait(kFirstConnectWait, wait->token());
      co_await std::move(waiting);
    }
    if (!*alive || disposed_) co_return;
    connectedWait_.reset();
    beginRun();
    std::shared_ptr<core::ApiClient> api = deps_.api ? deps_.api() : nullptr;
    if (!api) throw std::runtime_error("no account");
    QCoro::Task<QJsonObject> starting = api->group<CaptionsApi>().command(serverId, QStringLiteral("start"), language);
    const QJsonObject reply = co_await std::move(starting);
    if (!*alive) co_return;
    if (disposed_ || !state_.on) {
      QCoro::Task<void> stopping = postStop(serverId);
      co_await std::move(stopping);
      co_return;
    }
    CaptionsState next = state_;
    next.announced = reply.value(u"announced").toBool();
    next.saving = reply.value(u"saving").toBool();
    next.source = CaptionSource::server;
    next.reconnecting = false;
    next.starting = false;
    setState(std::move(next));
  });
  const platform::Outcome<void> started = co_await std::move(running);
  if (!started && *alive) onServerError(started.failure(), true);
}

QCoro::Task<void> LiveCaptions::resync() {
  if (disposed_ || !state_.on || !serverCallId_ || !state_.language) co_return;
  const std::shared_ptr<bool> alive = alive_;
  QCoro::Task<platform::Outcome<void>> running = platform::outcomeOf([&]() -> QCoro::Task<void> {
    std::shared_ptr<core::ApiClient> api = deps_.api ? deps_.api() : nullptr;
    if (!api) throw std::runtime_error("no account");
    QCoro::Task<QJsonObject> starting =
        api->group<CaptionsApi>().command(*serverCallId_, QStringLiteral("start"), state_.language);
    co_await std::move(starting);
    if (!*alive || disposed_ || !state_.on) co_return;
    CaptionsState next = state_;
    next.reconnecting = false;
    next.starting = false;
    setState(std::move(next));
  });
  const platform::Outcome<void> resynced = co_await std::move(running);
  if (!resynced && *alive) onServerError(resynced.failure(), false);
}

void LiveCaptions::onStreamItem(const core::StreamItem<core::TopicEvent>& item) {
  if (disposed_) return;
  if (std::holds_alternative<core::StreamConnected>(item)) {
    const bool first = !sawConnected_;
    sawConnected_ = true;
    if (connectedWait_) {
      const std::shared_ptr<platform::CancelSource> wait = connectedWait_;
      connectedWait_.reset();
      wait->cancel();
      return;
    }
    if (!first && streamLost_) {
      streamLost_ = false;
      platform::detach(resync(), QStringLiteral("captions resync"));
    }
    return;
  }
  if (std::holds_alternative<core::StreamDisconnected>(item)) {
    if (!sawConnected_ || !state_.on) return;
    streamLost_ = true;
    CaptionsState next = state_;
    next.reconnecting = true;
    setState(std::move(next));
    return;
  }
  const core::TopicEvent& event = std::get<core::TopicEvent>(item);
  // Only the events of this call; the server sends every call's captions on the one topic.
  if (!serverCallId_ || event.data.value(u"call_id").toString() != *serverCallId_) return;
  if (event.type == u"caption.started") {
    CaptionsState next = state_;
    next.saving = event.data.value(u"saving").toBool(false);
    next.announced = event.data.value(u"announced").toBool(false);
    setState(std::move(next));
  } else if (event.type == u"caption.line") {
    if (!state_.on) return;
    const std::optional<CaptionLine> line = captionLineOfEvent(event.data, direction_ != CallDirection::incoming);
    if (line) addLine(*line);
  } else if (event.type == u"caption.stopped") {
    const QString reason = event.data.value(u"reason").toString();
    if (reason == u"call_ended") {
      stream_.cancel();
      stopWithProblem(std::nullopt);
    } else if (reason == u"error") {
      if (state_.on) scheduleRetry();
    } else {
      stream_.cancel();
      stopWithProblem(CaptionProblem::ended);
    }
  }
}

void LiveCaptions::onServerError(const std::exception_ptr& error, bool firstStart) {
  if (disposed_) return;
  const std::optional<int> status = statusOf(error);
  if (status == 404) {
    serverCallId_.reset();
    if (!firstStart) {
      stream_.cancel();
      stopWithProblem(CaptionProblem::failed);
      return;
    }
  } else if (status == 400 || status == 403 || status == 429 || status == 503) {
    stream_.cancel();
    stopWithProblem(*status == 403 ? CaptionProblem::unavailable : CaptionProblem::failed);
    return;
  }
  if (!state_.source) {
    CaptionsState next = state_;
    next.source = CaptionSource::server;
    setState(std::move(next));
  }
  scheduleRetry();
}

void LiveCaptions::scheduleRetry() {
  if (disposed_ || !state_.on) return;
  if (retryIndex_ >= kRetries) {
    platform::detach(stop(CaptionProblem::failed), QStringLiteral("captions stop"));
    return;
  }
  const platform::Millis delay = kRetryDelays[retryIndex_++];
  CaptionsState next = state_;
  next.reconnecting = state_.source != CaptionSource::device;
  next.lines = finaliseCaptionLines(next.lines);
  setState(std::move(next));
  const std::shared_ptr<bool> alive = alive_;
  retryTimer_ = deps_.timers->singleShot(delay, [this, alive] {
    if (*alive) runPipelineDetached();
  });
}

void LiveCaptions::runPipelineDetached() { platform::detach(runPipeline(), QStringLiteral("captions retry")); }

QCoro::Task<void> LiveCaptions::runPipeline() {
  retryTimer_.cancel();
  if (disposed_ || !state_.on || !state_.language) co_return;
  if (state_.source == CaptionSource::server) {
    QCoro::Task<void> starting = startServer(*state_.language);
    co_await std::move(starting);
    co_return;
  }
  // The device source (or none yet): the recogniser again.
  const std::shared_ptr<bool> alive = alive_;
  const QString language = *state_.language;
  deviceEvents_.cancel();
  QCoro::Task<void> stopping = stopRecogniser(device());
  co_await std::move(stopping);
  if (!*alive || disposed_ || !state_.on) co_return;
  QCoro::Task<std::optional<CaptionProblem>> starting = startDevice(language);
  const std::optional<CaptionProblem> problem = co_await std::move(starting);
  if (!*alive || disposed_) co_return;
  if (!problem) {
    CaptionsState next = state_;
    next.reconnecting = false;
    setState(std::move(next));
  } else if (*problem == CaptionProblem::failed) {
    scheduleRetry();
  } else {
    stopWithProblem(problem);
  }
}

void LiveCaptions::stopWithProblem(std::optional<CaptionProblem> problem, bool restarting) {
  if (disposed_) return;
  retryTimer_.cancel();
  CaptionsState next = state_;
  next.on = false;
  next.starting = false;
  next.source.reset();
  next.detectedLanguage.reset();
  next.lines = finaliseCaptionLines(next.lines);
  next.problem = problem;
  next.announced = false;
  next.saving = false;
  next.reconnecting = false;
  next.paused = paused_;
  next.restarting = restarting;
  setState(std::move(next));
}

QCoro::Task<void> LiveCaptions::postStop(QString serverId) {
  QCoro::Task<void> stopping = debugNoted(
      [&]() -> QCoro::Task<void> {
        std::shared_ptr<core::ApiClient> api = deps_.api ? deps_.api() : nullptr;
        if (!api) co_return;
        QCoro::Task<QJsonObject> sent =
            api->group<CaptionsApi>().command(serverId, QStringLiteral("stop"), std::nullopt);
        co_await std::move(sent);
      },
      "captions stop not confirmed:");
  co_await std::move(stopping);
}

QCoro::Task<void> LiveCaptions::stop(std::optional<CaptionProblem> reason, bool restarting) {
  const bool wasServer = state_.source == CaptionSource::server;
  const bool wasDevice = state_.source == CaptionSource::device;
  stopWithProblem(reason, restarting);
  deviceEvents_.cancel();
  if (wasDevice) platform::detach(stopRecogniser(device()), QStringLiteral("captions device stop"));
  const bool hadStream = stream_.isActive();
  stream_.cancel();
  if (connectedWait_) connectedWait_->cancel();
  if ((hadStream || wasServer) && serverCallId_) {
    QCoro::Task<void> stopping = postStop(*serverCallId_);
    co_await std::move(stopping);
  }
}

void LiveCaptions::setPaused(bool paused, bool muted) {
  const bool wasPaused = paused_;
  const bool wasEffective = muted_ || paused_;
  paused_ = paused;
  muted_ = muted;
  if (state_.paused != paused) {
    CaptionsState next = state_;
    next.paused = paused;
    setState(std::move(next));
  }
  const bool effective = muted || paused;
  if (effective != wasEffective && state_.source == CaptionSource::device)
    platform::detach(pauseRecogniser(device(), effective), QStringLiteral("captions pause"));
  if (wasPaused && !paused && retryTimer_.isActive()) {
    retryTimer_.cancel();
    retryIndex_ = 0;
    runPipelineDetached();
  }
}

void LiveCaptions::clearProblem() {
  if (disposed_ || state_.on || !state_.problem) return;
  CaptionsState next = state_;
  next.problem.reset();
  setState(std::move(next));
}

// --- CaptionsController

CaptionsController::CaptionsController(Parts parts, QObject* parent) : QObject(parent), parts_(std::move(parts)) {
  // The stored text size is known before the first panel shows (loadPrefs ends after a
  // destruction without touching this object).
  platform::detach(
      [](CaptionsController* self) -> QCoro::Task<void> {
        QCoro::Task<CaptionPrefs> loading = self->loadPrefs();
        co_await std::move(loading);
      }(this),
      QStringLiteral("caption prefs"));
}

CaptionsController::~CaptionsController() {
  *alive_ = false;
  for (LiveCaptions* c : std::as_const(captions_)) {
    if (!c->disposed()) platform::detach(c->stop(), QStringLiteral("captions stop"));
    c->dispose();
    c->deleteLater();
  }
  captions_.clear();
}

LiveCaptions* CaptionsController::captionsFor(const CallInfo& call) {
  calls_.insert(call.id, call);
  if (LiveCaptions* existing = captions_.value(call.id)) return existing;
  auto* created = new LiveCaptions(call.id, call.direction, parts_.deps, this);
  captions_.insert(call.id, created);
  const bool paused = call.held || call.remoteHeld || call.state == CallState::held || call.mediaReconnecting;
  created->setPaused(paused, call.muted);
  connect(created, &LiveCaptions::changed, this, &CaptionsController::changed);
  emit changed();
  return created;
}

LiveCaptions* CaptionsController::captionsOf(const QString& callId) const { return captions_.value(callId); }

QCoro::Task<CaptionsOptions> CaptionsController::loadOptions() {
  if (options_) {
    const CaptionsOptions known = *options_;
    co_return known;
  }
  const std::shared_ptr<bool> alive = alive_;
  if (optionsLoading_) {
    co_await platform::nextSignal(this, &CaptionsController::optionsLoaded);
    if (!*alive) co_return CaptionsOptions{};
    const CaptionsOptions known = options_.value_or(CaptionsOptions{});
    co_return known;
  }
  optionsLoading_ = true;
  QCoro::Task<std::optional<CaptionsOptions>> loading = givenOrDebugNoted<CaptionsOptions>(
      [&] { return fetchCaptionsOptions(parts_.deps.api ? parts_.deps.api() : nullptr); },
      "captions options not loaded:");
  const std::optional<CaptionsOptions> loaded = co_await std::move(loading);
  if (!*alive) co_return loaded.value_or(CaptionsOptions{});
  optionsLoading_ = false;
  options_ = loaded;  // a failure is asked again next time
  emit optionsLoaded();
  emit changed();
  co_return loaded.value_or(CaptionsOptions{});
}

QCoro::Task<CaptionPrefs> CaptionsController::loadPrefs() {
  if (prefs_) {
    const CaptionPrefs known = *prefs_;
    co_return known;
  }
  const std::shared_ptr<bool> alive = alive_;
  std::optional<QString> stored;
  if (parts_.readPrefs) {
    QCoro::Task<std::optional<std::optional<QString>>> reading =
        givenOrDebugNoted<std::optional<QString>>(parts_.readPrefs, "caption preferences unreadable:");
    stored = (co_await std::move(reading)).value_or(std::nullopt);
  }
  if (!*alive) co_return CaptionPrefs{};
  if (!prefs_) {
    prefs_ = decodeCaptionPrefs(stored);
    if (textSize_ != prefs_->textSize) {
      textSize_ = prefs_->textSize;
      emit textSizeChanged();
    }
  }
  const CaptionPrefs kept = *prefs_;
  co_return kept;
}

void CaptionsController::savePrefs() {
  if (!parts_.writePrefs || !prefs_) return;
  platform::detach(debugNoted([write = parts_.writePrefs, text = encodeCaptionPrefs(*prefs_)] { return write(text); },
                              "caption preferences not saved:"),
                   QStringLiteral("caption prefs save"));
}

void CaptionsController::setTextSize(int size) {
  size = std::clamp(size, 0, 2);
  if (!prefs_) prefs_ = CaptionPrefs{};
  prefs_->textSize = size;
  savePrefs();
  if (textSize_ == size) return;
  textSize_ = size;
  emit textSizeChanged();
}

QCoro::Task<QString> CaptionsController::resolveLanguage(QString deviceTag) {
  if (myLanguage_) {
    const QString known = *myLanguage_;
    co_return known;
  }
  QCoro::Task<CaptionsOptions> loading = loadOptions();
  const CaptionsOptions options = co_await std::move(loading);
  if (options.myLanguage && !options.myLanguage->isEmpty()) {
    myLanguage_ = options.myLanguage;
    const QString known = *myLanguage_;
    co_return known;
  }
  QCoro::Task<CaptionPrefs> reading = loadPrefs();
  const CaptionPrefs prefs = co_await std::move(reading);
  if (prefs.language) {
    const QString stored = *prefs.language;
    co_return stored;
  }
  co_return options.server ? QStringLiteral("auto") : deviceTag;
}

void CaptionsController::setLanguage(QString tag) {
  myLanguage_ = tag;
  if (!prefs_) prefs_ = CaptionPrefs{};
  prefs_->language = tag == u"auto" ? std::nullopt : std::optional<QString>(tag);
  savePrefs();
  std::shared_ptr<core::ApiClient> api = parts_.deps.api ? parts_.deps.api() : nullptr;
  platform::detach(debugNoted(
                       [api, language = tag == u"auto" ? std::nullopt : std::optional<QString>(tag)] {
                         return putMyCaptionLanguage(api, language);
                       },
                       "caption language not sent:"),
                   QStringLiteral("caption language"));
  emit changed();
}

QCoro::Task<void> CaptionsController::start(CallInfo call, QString language, bool preferServer) {
  // One recogniser serves one call: the others' device captions stop first (their server
  // captions go on).
  for (QPointer<LiveCaptions> other : captions_.values()) {
    if (!other || other->callId() == call.id || other->state().source != CaptionSource::device) continue;
    QCoro::Task<void> stopping = other->stop();
    co_await std::move(stopping);
  }
  LiveCaptions* captions = captionsFor(call);
  QPointer<LiveCaptions> guard(captions);
  QCoro::Task<CaptionsOptions> loading = loadOptions();
  const CaptionsOptions options = co_await std::move(loading);
  if (!guard) co_return;
  QCoro::Task<void> beginning = guard->begin(language, options, preferServer);
  co_await std::move(beginning);
}

QCoro::Task<void> CaptionsController::toggle(CallInfo call, QString deviceTag) {
  LiveCaptions* existing = captionsOf(call.id);
  if (existing && existing->state().on) {
    QCoro::Task<void> stopping = existing->stop();
    co_await std::move(stopping);
    co_return;
  }
  const std::shared_ptr<bool> alive = alive_;
  QCoro::Task<QString> resolving = resolveLanguage(captionLanguageFor(deviceTag));
  const QString language = co_await std::move(resolving);
  if (!*alive) co_return;
  QCoro::Task<void> starting = start(call, language, false);
  co_await std::move(starting);
}

void CaptionsController::syncCalls(const QList<CallInfo>& calls) {
  QHash<QString, CallInfo> live;
  for (const CallInfo& c : calls)
    if (isCallLive(c)) live.insert(c.id, c);
  for (auto it = live.cbegin(); it != live.cend(); ++it) calls_.insert(it.key(), it.value());
  for (auto it = captions_.begin(); it != captions_.end();) {
    LiveCaptions* c = it.value();
    if (!live.contains(it.key())) {
      QList<CaptionLine> kept;
      for (const CaptionLine& l : c->state().lines)
        if (l.isFinal && !l.text.trimmed().isEmpty()) kept << l;
      if (!kept.isEmpty()) {
        const CallInfo info = calls_.value(it.key());
        recent_.removeIf([&](const RecentTranscript& r) { return r.callId == it.key(); });
        recent_.prepend({it.key(), info.remoteNumber, info.startedAt, kept});
        while (recent_.size() > 5) recent_.removeLast();
      }
      if (!c->disposed()) {
        platform::detach(c->stop(), QStringLiteral("captions stop"));
        c->dispose();
      }
      c->deleteLater();
      calls_.remove(it.key());
      it = captions_.erase(it);
      continue;
    }
    const CallInfo& call = live.value(it.key());
    c->setPaused(call.held || call.remoteHeld || call.state == CallState::held || call.mediaReconnecting, call.muted);
    ++it;
  }
  emit changed();
}

std::shared_ptr<CaptionsController> makeCaptionsController(platform::Ref& ref) {
  const bool userSession = ref.watch(
      platform::select(auth::authStateProvider, [](const auth::AuthState& s) { return auth::hasUserSession(s); }));
  if (!userSession) return nullptr;
  std::shared_ptr<core::ApiClient> api = ref.watch(core::apiClientProvider);
  std::shared_ptr<core::EventHub> hub = ref.watch(core::eventHubProvider);
  const core::AccountStore store = ref.watch(core::accountStoreProvider);
  CaptionsController::Parts parts;
  parts.deps.api = [api] { return api; };
  parts.deps.timers = ref.read(core::timersProvider);
  parts.deps.openStream = [hub](std::function<void(const core::StreamItem<core::TopicEvent>&)> onItem) {
    if (!hub) return platform::Subscription();
    return core::openTopicEventStream(*hub, QStringLiteral("caption"), QStringLiteral("caption."), std::move(onItem));
  };
  parts.readPrefs = [store] { return readStoredPrefs(store); };
  parts.writePrefs = [store](QString text) { return writeStoredPrefs(store, std::move(text)); };
  return std::make_shared<CaptionsController>(std::move(parts));
}

const platform::Provider<std::shared_ptr<CaptionsController>> captionsControllerProvider(
    QStringLiteral("captionsController"), [](platform::Ref& ref) -> std::shared_ptr<CaptionsController> {
      std::shared_ptr<CaptionsController> controller = makeCaptionsController(ref);
      if (!controller) return nullptr;
      const std::weak_ptr<CaptionsController> weak = controller;
      // The calls' hold, mute and end reach every call's captions.
      ref.listen(phoneControllerProvider, [weak](const PhoneState* previous, const PhoneState& next) {
        if (previous && previous->calls == next.calls) return;
        const QList<CallInfo> calls = next.calls;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [weak, calls] {
              if (auto c = weak.lock()) c->syncCalls(calls);
            },
            Qt::QueuedConnection);
      });
      return controller;
    });

}  // namespace tarn::call::captions
