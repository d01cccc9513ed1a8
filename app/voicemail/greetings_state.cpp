#include "app/voicemail/greetings_state.h"

#include "app/contacts/public/forwarding_editor.h"  // the user's status (myStatusProvider)
#include "app/core/accounts/account_providers.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/handled_failure.h"
#include "app/platform/async/outcome.h"
#include "app/voicemail/public/greeting_recorder.h"
#include "app/voicemail/public/voicemail_playback.h"

#include <QtCore/QDebug>
#include <QtCore/QFile>
#include <QtCore/QPointer>

namespace tarn::voicemail {

QStringList greetingKinds() {
  return {QStringLiteral("unavailable"), QStringLiteral("busy"), QStringLiteral("away"), QStringLiteral("name")};
}

QString greetingTime(qint64 ms) {
  const qint64 seconds = std::max<qint64>(ms, 0) / 1000;
  return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QString activeGreetingKind(const QString& statusKind, const QHash<QString, Greeting>& greetings) {
  QString kind = QStringLiteral("unavailable");
  if (statusKind == u"dnd")
    kind = QStringLiteral("busy");
  else if (statusKind == u"away" || statusKind == u"lunch" || statusKind == u"business_trip")
    kind = QStringLiteral("away");
  return greetings.contains(kind) ? kind : QStringLiteral("unavailable");
}

namespace {

// The kind of the definition whose id is the current status id; "" while the status loads,
// after it failed, or when no definition has that id.
QString currentStatusKind(const contacts::MyStatusView& view) {
  if (view.loading || view.error || !view.value) return {};
  for (const core::StatusDefinition& d : view.value->statuses)
    if (d.id == view.value->currentStatusId) return d.kind;
  return {};
}

}  // namespace

GreetingsState::GreetingsState(QObject* parent)
    : ViewModel(parent),
      cards_([](const GreetingCard& c) { return c.kind; },
             {platform::listRole("kind", &GreetingCard::kind), platform::listRole("recorded", &GreetingCard::recorded),
              platform::listRole("time", &GreetingCard::time), platform::listRole("active", &GreetingCard::active)}) {
  // Every change may touch a card; the keyed rows tell the views only of cards that differ, so a
  // card's controls stay as they are while the recording's clock ticks.
  connect(this, &GreetingsState::changed, this, &GreetingsState::refreshCards);
  refreshCards();
  ticks_.setInterval(100);
  connect(&ticks_, &QTimer::timeout, this, &GreetingsState::tick);
}

GreetingsState::~GreetingsState() {
  ticks_.stop();
  if (recorder_) recorder_->cancel();  // no recording file stays behind
  if (player_) player_->stop();
}

void GreetingsState::setMailboxId(const QString& id) {
  if (id == mailboxId_) return;
  mailboxId_ = id;
  emit changed();
}

QString GreetingsState::recordingFolder() const { return recorder_ ? recorder_->folder() : QString(); }

QString GreetingsState::phase() const {
  if (!loaded_) return QStringLiteral("loading");
  return loadError_.isEmpty() ? QStringLiteral("ready") : QStringLiteral("failed");
}

void GreetingsState::refreshCards() {
  QList<GreetingCard> out;
  const QString active = activeGreetingKind(statusKind_, greetings_);
  for (const QString& kind : greetingKinds()) {
    const auto it = greetings_.constFind(kind);
    const bool recorded = it != greetings_.constEnd();
    out.append({kind, recorded, recorded ? greetingTime(it->durationMs) : QString(), kind == active});
  }
  cards_.setItems(std::move(out));
}

std::shared_ptr<core::ApiClient> GreetingsState::api() { return container().read(core::apiClientProvider); }

VoicemailPlayback& GreetingsState::player() {
  if (!player_) {
    QPointer<GreetingsState> self(this);
    player_ = std::make_unique<VoicemailPlayback>(
        [self](QString kind) -> QCoro::Task<QByteArray> {
          if (!self) co_return QByteArray();
          if (kind == self->pendingKind_ && self->pending_) co_return *self->pending_;
          std::shared_ptr<core::ApiClient> client = self->api();
          const QString id = self->mailboxId_;
          QCoro::Task<QByteArray> fetching = client->group<VoicemailApi>().getGreeting(id, kind);
          co_return co_await std::move(fetching);
        },
        sharedPlayerOf(this));
    // The kind stops showing as playing once its playback began and then ended (not while its
    // audio is still being fetched).
    connect(player_.get(), &VoicemailPlayback::changed, this, [this] {
      if (playingKind_.isEmpty()) return;
      if (player_->isPlaying(playingKind_)) {
        heardPlaying_ = true;
      } else if (heardPlaying_ && player_->messageId() != playingKind_) {
        heardPlaying_ = false;
        playingKind_.clear();
        emit changed();
      }
    });
    connect(player_.get(), &VoicemailPlayback::finished, this, [this](const QString& kind) {
      if (kind != playingKind_) return;
      heardPlaying_ = false;
      playingKind_.clear();
      emit changed();
    });
  }
  return *player_;
}

void GreetingsState::start() {
  if (started_) return;
  started_ = true;
  watch(contacts::myStatusProvider, [this](const contacts::MyStatusView& view) {
    const QString kind = currentStatusKind(view);
    if (kind == statusKind_) return;
    statusKind_ = kind;
    emit changed();
  });
  load(true);
}

void GreetingsState::retry() { load(true); }

void GreetingsState::load(bool showLoading) {
  if (mailboxId_.isEmpty()) return;
  if (showLoading) {
    loaded_ = false;
    emit changed();
  }
  const quint64 generation = ++loadGeneration_;
  platform::detach(
      [](QPointer<GreetingsState> self, std::shared_ptr<core::ApiClient> client, QString id,
         quint64 generation) -> QCoro::Task<void> {
        QCoro::Task<platform::Outcome<QList<Greeting>>> reading = platform::outcomeOf([&] {
          return core::runApiCall<QList<Greeting>>(
              [client, id] { return client->group<VoicemailApi>().listGreetings(id); });
        });
        const platform::Outcome<QList<Greeting>> list = co_await std::move(reading);
        const auto* refused = platform::errorAs<core::ApiFailure>(list.failure());
        const bool forbidden = refused && refused->forbidden;
        if (!list && !refused) platform::noteHandledFailure("voicemail", "the greetings were not read", list.failure());
        if (!self || generation != self->loadGeneration_) co_return;
        self->loaded_ = true;
        if (list) {
          self->greetings_.clear();
          for (const Greeting& g : list.value()) self->greetings_.insert(g.kind, g);  // a later one wins
          self->loadError_.clear();
        } else {
          self->loadError_ = forbidden ? QStringLiteral("vm.greet.forbidden") : QStringLiteral("vm.greet.failed");
        }
        emit self->changed();
      }(QPointer<GreetingsState>(this), api(), mailboxId_, generation),
      QStringLiteral("[voicemail] greetings"));
}

void GreetingsState::record(const QString& kind) {
  if (recording_ || busy_ || (!pendingKind_.isEmpty() && pendingKind_ != kind)) return;
  if (player_) player_->stop();
  if (!recorder_) {
    recorder_ = std::make_unique<GreetingRecorder>();
    connect(recorder_.get(), &GreetingRecorder::level, this, [this](double v) {
      level_ = v;
      emit levelChanged();
    });
    connect(recorder_.get(), &GreetingRecorder::finished, this, &GreetingsState::onFinished);
  }
  GreetingRecordStart started = GreetingRecordStart::denied;
  try {
    started = recorder_->start(source_);
  } catch (const std::exception& e) {
    qWarning().noquote() << "[voicemail] greeting recorder:" << e.what();
    message_ = QStringLiteral("vm.greet.mic_failed");
    emit changed();
    return;
  }
  if (started == GreetingRecordStart::denied) {
    micDenied_ = true;
    message_ = QStringLiteral("vm.greet.mic_denied");
    emit changed();
    return;
  }
  pendingKind_ = kind;
  recording_ = true;
  pending_.reset();
  elapsedMs_ = 0;
  level_ = 0;
  message_.clear();
  micDenied_ = false;
  playingKind_.clear();
  ticks_.start();
  emit changed();
  emit levelChanged();
}

void GreetingsState::tick() {
  elapsedMs_ += 100;
  emit changed();
  if (elapsedMs_ >= kGreetingLongestMs) stopRecording();
}

void GreetingsState::stopRecording() {
  if (!recording_ || !recorder_) return;
  ticks_.stop();
  recorder_->stop();  // onFinished follows
}

void GreetingsState::onFinished(const std::optional<QByteArray>& wav) {
  if (!recording_) return;
  ticks_.stop();  // also when the recorder failed on its own
  const bool tooShort = elapsedMs_ < kGreetingShortestMs || recorder_->tooShort();
  recording_ = false;
  level_ = 0;
  if (wav && !wav->isEmpty() && !tooShort) {
    pending_ = *wav;
  } else {
    pendingKind_.clear();
    message_ = tooShort ? QStringLiteral("vm.greet.too_short") : QStringLiteral("vm.greet.mic_failed");
  }
  emit changed();
  emit levelChanged();
}

void GreetingsState::togglePlay(const QString& kind) {
  VoicemailPlayback& p = player();
  if (playingKind_ == kind) {
    p.stop();
    playingKind_.clear();
    emit changed();
    return;
  }
  p.stop();
  heardPlaying_ = false;
  playingKind_ = kind;
  emit changed();
  platform::detach(
      [](QPointer<GreetingsState> self, QString kind) -> QCoro::Task<void> {
        QCoro::Task<bool> playing = platform::stepOrNote([&] { return self->player().toggle(kind); }, "voicemail",
                                                         "the greeting did not play; the page says so");
        const bool played = co_await std::move(playing);
        if (!self || played) co_return;
        if (self->playingKind_ == kind) self->playingKind_.clear();
        self->message_ = QStringLiteral("vm.greet.failed");
        emit self->changed();
      }(QPointer<GreetingsState>(this), kind),
      QStringLiteral("[voicemail] greeting playback"));
}

void GreetingsState::save() {
  if (busy_ || !pending_ || pendingKind_.isEmpty()) return;
  store(pendingKind_, *pending_);
}

void GreetingsState::store(const QString& kind, const QByteArray& bytes) {
  busy_ = true;
  message_.clear();
  emit changed();
  platform::detach(
      [](QPointer<GreetingsState> self, std::shared_ptr<core::ApiClient> client, QString id, QString kind,
         QByteArray bytes) -> QCoro::Task<void> {
        QCoro::Task<bool> saving = platform::stepOrNote(
            [&] {
              return core::runApiCall<Greeting>(
                  [client, id, kind, bytes] { return client->group<VoicemailApi>().putGreeting(id, kind, bytes); });
            },
            "voicemail", "the greeting was not stored");
        const bool ok = co_await std::move(saving);
        if (!self) co_return;
        if (ok) {
          if (self->pendingKind_ == kind) {
            self->pendingKind_.clear();
            self->pending_.reset();
          }
          self->message_ = QStringLiteral("vm.greet.saved");
          self->load(false);
        } else {
          self->message_ = QStringLiteral("vm.greet.save_failed");  // a pending recording stays
        }
        self->busy_ = false;
        emit self->changed();
      }(QPointer<GreetingsState>(this), api(), mailboxId_, kind, bytes),
      QStringLiteral("[voicemail] greeting save"));
}

void GreetingsState::discard() {
  if (player_) player_->stop();
  pendingKind_.clear();
  pending_.reset();
  playingKind_.clear();
  emit changed();
}

void GreetingsState::upload(const QString& kind, const QUrl& file) {
  if (file.isEmpty() || busy_ || (!pendingKind_.isEmpty())) return;
  QFile in(file.toLocalFile());
  // Read one byte past the limit, so a larger file is told from one of exactly 5 MiB.
  const QByteArray bytes = in.open(QIODevice::ReadOnly) ? in.read(5 * 1024 * 1024 + 1) : QByteArray();
  if (!isGreetingWav(bytes)) {
    message_ = QStringLiteral("vm.greet.file_bad");
    emit changed();
    return;
  }
  store(kind, bytes);
}

void GreetingsState::reset(const QString& kind) {
  if (busy_) return;
  busy_ = true;
  message_.clear();
  emit changed();
  platform::detach(
      [](QPointer<GreetingsState> self, std::shared_ptr<core::ApiClient> client, QString id,
         QString kind) -> QCoro::Task<void> {
        QCoro::Task<bool> removing = platform::stepOrNote(
            [&] {
              return core::runApiCall<void>(
                  [client, id, kind] { return client->group<VoicemailApi>().deleteGreeting(id, kind); });
            },
            "voicemail", "the greeting was not reset");
        const bool ok = co_await std::move(removing);
        if (!self) co_return;
        self->message_ = ok ? QStringLiteral("vm.greet.reset_done") : QStringLiteral("vm.greet.save_failed");
        if (ok) {
          self->greetings_.remove(kind);
          self->load(false);
        }
        self->busy_ = false;
        emit self->changed();
      }(QPointer<GreetingsState>(this), api(), mailboxId_, kind),
      QStringLiteral("[voicemail] greeting reset"));
}

}  // namespace tarn::voicemail
