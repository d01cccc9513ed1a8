/*
 * Drives the greetings list and the recorder sheet. The list copies provider results into a keyed
 * model and plays a greeting by fetching its bytes on demand. The recorder moves from start()
 * through ticks and stop() to finished(), which alone stores a take; listen() and save() then work
 * on that take. Coroutines that outlive a state check a shared alive flag or a QPointer before
 * touching members again. Failures reach the user as message keys, through a toast or messageKey_.
 */
#include "app/admin/routing/greetings/routing_greetings_state.h"

#include "app/admin/people/console/admin_errors.h"
#include "app/core/accounts/account_providers.h"
#include "app/core/state/permission_state.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/handled_failure.h"
#include "app/platform/async/outcome.h"
#include "app/voicemail/public/greeting_recorder.h"
#include "app/voicemail/public/voicemail_playback.h"

#include <QtCore/QLocale>
#include <QtCore/QPointer>

namespace tarn::admin {

namespace {
// One source shared by all recorders and read at each start(), so a changed value applies from the
// next take and lasts until it is set again.
QString& microphoneSource() {
  static QString source = QStringLiteral("pulsesrc");
  return source;
}
}  // namespace

// --- the list

GreetingsState::GreetingsState(QObject* parent)
    : platform::ViewModel(parent),
      rows_(std::make_unique<platform::KeyedListModel<GreetingRowView>>(
          [](const GreetingRowView& r) { return r.id; },
          std::vector<platform::ListRole<GreetingRowView>>{
              platform::listRole("greetingId", &GreetingRowView::id),
              platform::listRole("rowTitle", &GreetingRowView::name),
              platform::listRole("rowSubtitle", &GreetingRowView::subtitle)})) {
  // The loader is a coroutine that the player calls later, so it holds a QPointer and gives empty
  // bytes once the state is gone.
  QPointer<GreetingsState> self(this);
  player_ = std::make_unique<voicemail::VoicemailPlayback>(
      [self](QString id) -> QCoro::Task<QByteArray> {
        if (!self) co_return QByteArray();
        std::shared_ptr<core::ApiClient> api = self->container().read(core::apiClientProvider);
        if (!api) throw core::ApiError::blankForm();
        QCoro::Task<QByteArray> reading = greetingAudio(api, id);
        co_return co_await std::move(reading);
      },
      voicemail::sharedPlayerOf(this));
}

// The flag drops first, so a playTask that resumes later returns before it touches a member. The
// subscriptions go next because their callbacks capture this.
GreetingsState::~GreetingsState() {
  *alive_ = false;
  releaseSubscriptions();
  player_->stop();
}

void GreetingsState::start() {
  // A second call would subscribe both watchers again and rebuild the rows twice per change.
  if (started_) return;
  started_ = true;
  watch(types::permissionsProvider, [this](const types::PermissionState& p) {
    permissions_ = p;
    emit changed();
  });
  watch(greetingsProvider, [this](const platform::AsyncValue<QList<GreetingRow>>& v) {
    // Only a settled success replaces the greetings. During a reload, or after one fails, the
    // previous rows stay in place.
    if (v.hasValue() && !v.isLoading() && !v.hasError()) {
      greetings_ = v.value();
      loaded_ = true;
      errorKey_.clear();
    }
    if (v.hasError() && !v.isLoading()) errorKey_ = adminErrorKey(v.error());
    QList<GreetingRowView> rows;
    for (const GreetingRow& g : greetings_)
      rows.append({g.id, g.name, g.locale + QStringLiteral(" · ") + minutesAndSeconds(g.durationMs)});
    rows_->setItems(rows);
    emit changed();
  });
}

void GreetingsState::reload() { container().invalidate(greetingsProvider); }

bool GreetingsState::canRecord() const { return permissions_.has(QStringLiteral("call_flows:write")); }

// loaded_ never returns to false, so "error" appears only before the first success. A later
// failure leaves the phase at "list" or "empty" and shows only in errorKey. A retry after a first
// failure stays at "error" until it succeeds, since loading does not clear the key.
QString GreetingsState::phase() const {
  if (!loaded_) return errorKey_.isEmpty() ? QStringLiteral("loading") : QStringLiteral("error");
  return greetings_.isEmpty() ? QStringLiteral("empty") : QStringLiteral("list");
}

// An unknown id gives an empty pick, and the recorder's open() takes an empty id as a new
// greeting.
GreetingPick GreetingsState::greeting(const QString& id) const {
  for (const GreetingRow& g : greetings_)
    if (g.id == id) return {g.id, g.name, g.version};
  return {};
}

void GreetingsState::stopPlayback() {
  player_->stop();
  playingId_.clear();
  emit changed();
}

// Success leaves playingId_ set, so after a greeting has played to its end the next tap on it
// clears the mark, and the one after plays it again.
void GreetingsState::togglePlayback(const QString& id) {
  if (!playingId_.isEmpty() && playingId_ == id) {
    stopPlayback();
    return;
  }
  platform::detach(playTask(id), QStringLiteral("admin greeting playback"));
}

QCoro::Task<void> GreetingsState::playTask(QString id) {
  // The frame keeps its own share of the flag, since alive_ itself cannot be read once the state
  // is destroyed.
  const std::shared_ptr<bool> alive = alive_;
  player_->stop();
  playingId_ = id;
  emit changed();
  std::optional<QString> failure;
  auto attempt = platform::outcomeOf([&] { return player_->toggle(id); });
  const platform::Outcome<bool> done = co_await std::move(attempt);
  if (!done) failure = adminErrorKey(done.failure());
  if (!*alive || !failure) co_return;
  // Another greeting may have started meanwhile: if A fails after B was tapped, playingId_ is B
  // and keeps its mark, while A's failure is still shown.
  if (playingId_ == id) playingId_.clear();
  emit changed();
  emit toast(*failure, {});
}

// --- the recorder

void GreetingRecorderState::setSourceForTests(const QString& source) { microphoneSource() = source; }

GreetingRecorderState::GreetingRecorderState(QObject* parent) : RoutingPageState(parent) {
  ticks_.setInterval(int(kGreetingTickMs));
  connect(&ticks_, &QTimer::timeout, this, &GreetingRecorderState::tick);
  QPointer<GreetingRecorderState> self(this);
  // The requested id is ignored: the bytes are those of take_ at the moment the player asks for
  // them.
  player_ = std::make_unique<voicemail::VoicemailPlayback>(
      [self](QString) -> QCoro::Task<QByteArray> { co_return self && self->take_ ? *self->take_ : QByteArray(); },
      voicemail::sharedPlayerOf(this));
}

GreetingRecorderState::~GreetingRecorderState() { close(); }

// Closing first ends a take left running from the previous use, so its finished signal cannot land
// in the newly opened sheet.
void GreetingRecorderState::open(const QString& id, const QString& name, qint64 version) {
  close();
  greetingId_ = id;
  greetingName_ = name;
  greetingVersion_ = version;
  take_.reset();
  messageKey_.clear();
  name_.clear();
  elapsedMs_ = 0;
  level_ = 0;
  saving_ = false;
  emit changed();
}

void GreetingRecorderState::setName(const QString& name) {
  if (name == name_) return;
  name_ = name;
  emit changed();
}

// Disconnecting comes before cancel(): a finished signal sent while cancelling would otherwise run
// finished(), which releases recorder_ and reports a refused microphone.
void GreetingRecorderState::dropRecorder() {
  ticks_.stop();
  if (recorder_) {
    recorder_->disconnect(this);
    recorder_->cancel();
    recorder_.reset();
  }
  recording_ = false;
  stopping_ = false;
}

void GreetingRecorderState::close() {
  dropRecorder();
  player_->stop();
}

void GreetingRecorderState::start() {
  if (recording_ || saving_) return;
  player_->stop();
  dropRecorder();
  recorder_ = std::make_unique<voicemail::GreetingRecorder>();
  try {
    recorder_->start(microphoneSource());
  } catch (const std::exception&) {
    platform::noteHandledFailure("admin.greetings", "the microphone was refused; the recorder says so");
    // No input device, or one that does not open: refused, with its own text.
    recorder_.reset();
    messageKey_ = QStringLiteral("app.admin.ivr_mic_denied");
    emit changed();
    return;
  }
  connect(recorder_.get(), &voicemail::GreetingRecorder::levelDb, this, [this](double db) {
    // Samples that arrive after the take has ended are dropped, so the meter stays at the 0 set by
    // finished().
    if (!recording_) return;
    level_ = greetingLevelOf(db);
    emit changed();
  });
  connect(recorder_.get(), &voicemail::GreetingRecorder::finished, this, &GreetingRecorderState::finished);
  recording_ = true;
  // The earlier take is dropped only once the microphone is open. After a refusal it is still
  // there to hear or save.
  take_.reset();
  elapsedMs_ = 0;
  level_ = 0;
  messageKey_.clear();
  ticks_.start();
  emit changed();
}

void GreetingRecorderState::tick() {
  if (!recording_ || stopping_) return;
  elapsedMs_ += kGreetingTickMs;
  emit changed();
  // Whole seconds are compared: 59900 ms gives 59 and goes on, 60000 ms gives 60 and stops, which
  // is the 600th tick.
  if (elapsedMs_ / 1000 > kGreetingLimitSeconds - 1) stop();
}

void GreetingRecorderState::stop() {
  if (!recording_ || stopping_) return;
  ticks_.stop();
  // Set before the recorder is told to stop, because finished() reads it to tell a requested end
  // from a device failure and may run within that call. recording_ stays true until then.
  stopping_ = true;
  recorder_->stop();
}

// Why the take ended is judged before how long it was, so a device lost after 100 ms reads as
// refused, not as too short. A requested stop after two ticks (200 ms) is too short; after three
// (300 ms) the bytes decide. take_ is filled only in the last branch.
void GreetingRecorderState::finished(const std::optional<QByteArray>& wav) {
  const bool asked = stopping_;
  ticks_.stop();
  recording_ = false;
  stopping_ = false;
  level_ = 0;
  recorder_.release()->deleteLater();  // this call comes from the recorder itself
  if (!asked) {
    // The device ended the take by itself (it failed to open or went away).
    messageKey_ = QStringLiteral("app.admin.ivr_mic_denied");
  } else if (elapsedMs_ < kGreetingTooShortMs) {
    messageKey_ = QStringLiteral("app.admin.ivr_too_short");
  } else if (!wav || wav->isEmpty()) {
    messageKey_ = QStringLiteral("app.admin.ivr_mic_failed");
  } else {
    take_ = *wav;
  }
  emit changed();
}

void GreetingRecorderState::listen() {
  if (!take_ || recording_) return;
  QPointer<GreetingRecorderState> self(this);
  // The pointer is passed as a parameter, which the coroutine frame copies. A capture would live
  // in the temporary lambda and be gone after this statement, while playback may still be
  // suspended.
  platform::detach(
      [](QPointer<GreetingRecorderState> self) -> QCoro::Task<void> {
        try {
          QCoro::Task<bool> playing = self->player_->toggle(QStringLiteral("take"));
          co_await std::move(playing);
        } catch (...) {
          if (self) emit self->toast(adminErrorKey(std::current_exception()), {});
        }
      }(self),
      QStringLiteral("admin greeting take playback"));
}

void GreetingRecorderState::save() {
  if (saving_ || !take_ || recording_) return;
  platform::detach(saveTask(), QStringLiteral("admin greeting save"));
}

// The guards of save() are repeated because this task can also be called directly. A new greeting
// needs a name that is not just spaces; a replacement needs the user's consent instead. saving_ is
// set only after those checks, so a missing name or a declined question leaves the sheet as it
// was.
QCoro::Task<void> GreetingRecorderState::saveTask() {
  if (saving_ || !take_ || recording_) co_return;
  const std::shared_ptr<bool> alive = alive_;
  const QString name = name_.trimmed();
  if (isNew() && name.isEmpty()) {
    messageKey_ = QStringLiteral("app.admin.ivr_name_required");
    emit changed();
    co_return;
  }
  if (!isNew()) {
    QCoro::Task<bool> asking =
        confirm({QStringLiteral("app.admin.ivr_replace_title"), QStringLiteral("app.admin.ivr_replace_message"),
                 QStringLiteral("app.admin.ivr_replace")},
                {{QStringLiteral("name"), greetingName_}});
    const bool go = co_await std::move(asking);
    // The question can stay open longer than the sheet, so the flag is checked before any member
    // is used.
    if (!go || !*alive) co_return;
  }
  player_->stop();
  saving_ = true;
  messageKey_.clear();
  emit changed();
  // The upload works on its own copy, which a later open() that resets take_ does not affect.
  const QByteArray wav = *take_;
  std::optional<QString> failure;
  auto attempt = platform::outcomeOf([&]() -> QCoro::Task<void> {
    std::shared_ptr<core::ApiClient> api = container().read(core::apiClientProvider);
    if (!api) throw core::ApiError::blankForm();
    if (isNew()) {
      // The user does not choose the locale: it comes from the application's default QLocale, so a
      // "pt-PT" setting files the greeting under "pt-BR".
      QCoro::Task<GreetingRow> creating = createGreeting(api, name, greetingLocaleFor(QLocale()), wav);
      co_await std::move(creating);
    } else {
      GreetingRow row;
      row.id = greetingId_;
      row.name = greetingName_;
      // This is the version handed to open(), not one reread now, so the request is conditional on
      // the greeting the user picked.
      row.version = greetingVersion_;
      QCoro::Task<void> replacing = replaceGreetingAudio(api, row, wav);
      co_await std::move(replacing);
    }
  });
  const platform::Outcome<void> done = co_await std::move(attempt);
  if (!done) failure = adminErrorKey(done.failure());
  if (!*alive) co_return;
  saving_ = false;
  if (failure) {
    messageKey_ = *failure;  // the take stays for another try
    emit changed();
    co_return;
  }
  emit changed();
  emit toast(QStringLiteral("app.admin.ivr_saved"), {});
  // Sent last, as nothing here reads the state afterwards. The list is not refreshed by this
  // class; the flag tells the listener that something was saved.
  emit closed(true);
}

}  // namespace tarn::admin
