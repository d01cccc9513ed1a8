#include "app/callscreen/captions/captions_panel_state.h"
#include "app/platform/async/handled_failure.h"

#include "app/call/phone/phone_controller.h"
#include "app/callscreen/call_ui_texts.h"
#include "app/core/history/history_api.h"
#include "app/core/http/api_client.h"
#include "app/core/http/api_failure.h"
#include "app/core/l10n/localizer.h"
#include "app/platform/async/detach.h"
#include "app/platform/http/http_types.h"
#include "app/types/enums/enum_traits.h"

#include <QtCore/QDebug>
#include <QtCore/QLocale>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>

#include <algorithm>

namespace tarn::call::captions {

namespace {

constexpr platform::Millis kNoteRetryWaits[] = {platform::Millis(5000), platform::Millis(15000),
                                                platform::Millis(45000)};

std::unique_ptr<platform::KeyedListModel<CaptionRow>> rowModel() {
  using platform::listRole;
  return std::make_unique<platform::KeyedListModel<CaptionRow>>(
      [](const CaptionRow& r) { return r.key; },
      std::vector<platform::ListRole<CaptionRow>>{
          listRole("rowKey", &CaptionRow::key), listRole("groupKey", &CaptionRow::groupKey),
          listRole("speakerLabel", &CaptionRow::speakerLabel), listRole("you", &CaptionRow::you),
          listRole("lineText", &CaptionRow::text), listRole("spoken", &CaptionRow::spoken),
          listRole("size", &CaptionRow::size), listRole("weight", &CaptionRow::weight),
          listRole("italic", &CaptionRow::italic), listRole("secondary", &CaptionRow::secondary),
          listRole("lineOpacity", &CaptionRow::opacity), listRole("live", &CaptionRow::live)});
}

bool isNotFound(const std::exception_ptr& e) {
  const auto* h = platform::errorAs<platform::HttpException>(e);
  return h && h->response && h->response->statusCode == 404;
}

}  // namespace

QString deviceLanguageTag() { return core::currentLocaleTag().value_or(QLocale().name()); }

CaptionsPanelState::CaptionsPanelState(QObject* parent)
    : platform::ViewModel(parent), lines_(rowModel()), language_(new CaptionLanguageChoice(*this)) {
  connect(this, &CaptionsPanelState::changed, language_, &CaptionLanguageChoice::redraw);
}

CaptionsPanelState::~CaptionsPanelState() {
  *alive_ = false;
  disconnect(captionsChanged_);
  disconnect(controllerChanged_);
  disconnect(sizeChanged_);
}

void CaptionsPanelState::setCallId(const QString& id) {
  if (id == callId_) return;
  callId_ = id;
  emit inputChanged();
  attach();
}

std::optional<CallInfo> CaptionsPanelState::call() const {
  auto& c = const_cast<CaptionsPanelState*>(this)->container();
  for (const CallInfo& info : c.read(phoneControllerProvider).calls)
    if (info.id == callId_) return info;
  return std::nullopt;
}

void CaptionsPanelState::attach() {
  if (!started_) {
    started_ = true;
    // Without a sign-in (a call pane shown on its own) there are no captions: the panel stays
    // away and its button hidden.
    try {
      watch(captionsControllerProvider, [this](const std::shared_ptr<CaptionsController>& c) {
        disconnect(controllerChanged_);
        disconnect(sizeChanged_);
        controller_ = c;
        if (c) {
          controllerChanged_ = connect(c.get(), &CaptionsController::changed, this, [this] { refresh(); });
          sizeChanged_ = connect(c.get(), &CaptionsController::textSizeChanged, this, [this] { refresh(); });
          platform::detach(c->loadOptions(), QStringLiteral("captions options"));
        }
        refresh();
      });
    } catch (const std::exception& e) {
      qInfo().noquote() << "[captions] none for this pane:" << e.what();
    }
  }
  refresh();
}

void CaptionsPanelState::refresh() {
  LiveCaptions* now = controller_ && !callId_.isEmpty() ? controller_->captionsOf(callId_) : nullptr;
  if (now != captions_.data()) {
    disconnect(captionsChanged_);
    captions_ = now;
    if (now) captionsChanged_ = connect(now, &LiveCaptions::changed, this, [this] { refresh(); });
  }
  const QList<CaptionLine> lines = captions_ ? captions_->state().lines : QList<CaptionLine>{};
  lines_->setItems(captionRows(lines, text(QStringLiteral("app.captions.you")),
                               text(QStringLiteral("app.captions.them")),
                               captionBaseSize(controller_ ? controller_->textSize() : 0)));
  emit changed();
}

QString CaptionsPanelState::text(const QString& key, const QVariantMap& args) const { return ui::appText(key, args); }

bool CaptionsPanelState::available() const {
  return controller_ && controller_->options() && captionsAvailable(*controller_->options());
}

bool CaptionsPanelState::present() const {
  if (!available() || !captions_) return false;
  const CaptionsState& s = captions_->state();
  return s.on || s.restarting || s.problem.has_value();
}

QString CaptionsPanelState::phase() const {
  return captions_ ? types::memberName(captionPhaseOf(captions_->state())) : QStringLiteral("off");
}

QString CaptionsPanelState::phaseText() const {
  const QString p = phase();
  const QString key = p == u"off" ? QStringLiteral("unavailable") : p;
  return text(QStringLiteral("app.captions.state_") + key);
}

QString CaptionsPanelState::sourceMark() const {
  if (!captions_ || !captions_->state().on || !captions_->state().source) return {};
  return types::memberName(*captions_->state().source);
}

QString CaptionsPanelState::sourceTip() const {
  const QString mark = sourceMark();
  if (mark.isEmpty()) return {};
  return text(mark == u"device" ? QStringLiteral("app.captions.source_device")
                                : QStringLiteral("app.captions.source_server"));
}

std::optional<QString> CaptionsPanelState::requestedLanguage() const {
  if (captions_ && captions_->state().language) return captions_->state().language;
  if (controller_ && controller_->myLanguage()) return controller_->myLanguage();
  return std::nullopt;
}

QString CaptionsPanelState::textSizeLabel() const {
  const int size = controller_ ? controller_->textSize() : 0;
  static const QString names[] = {QStringLiteral("app.captions.size_normal"), QStringLiteral("app.captions.size_large"),
                                  QStringLiteral("app.captions.size_larger")};
  return text(QStringLiteral("app.captions.text_size"), {{QStringLiteral("size"), text(names[size])}});
}

QStringList CaptionsPanelState::notices() const {
  QStringList out;
  if (!captions_ || !captions_->state().on) return out;
  const CaptionsState& s = captions_->state();
  if (s.announced) out << text(QStringLiteral("app.captions.announced"));
  if (s.saving) out << text(QStringLiteral("app.captions.saving"));
  if (s.source == CaptionSource::device && (captions_->muted() || s.paused))
    out << text(QStringLiteral("app.captions.muted"));
  return out;
}

QString CaptionsPanelState::problemText() const {
  if (!captions_ || !captions_->state().problem) return {};
  const std::optional<QString> requested = requestedLanguage();
  const QString name = requested && *requested != u"auto" ? captionLanguageName(*requested) : QString();
  return text(QStringLiteral("app.captions.problem_") + types::memberName(*captions_->state().problem),
              {{QStringLiteral("language"), name}});
}

bool CaptionsPanelState::showRetry() const {
  if (!captions_ || captions_->state().on || !captions_->state().problem) return false;
  const CaptionProblem p = *captions_->state().problem;
  return p == CaptionProblem::failed || p == CaptionProblem::ended;
}

bool CaptionsPanelState::showLines() const { return captions_ && (captions_->state().on || hasLines()); }

QString CaptionsPanelState::placeholder() const {
  const QString p = phase();
  if (p == u"listening") return text(QStringLiteral("app.captions.listening"));
  if (p == u"starting") return text(QStringLiteral("app.captions.starting"));
  return text(QStringLiteral("app.captions.waiting"));
}

bool CaptionsPanelState::saveOffered() const {
  return controller_ && controller_->options() && controller_->options()->saveTranscript;
}

void CaptionsPanelState::say(const QString& key) {
  message_ = key.isEmpty() ? QString() : text(key);
  emit changed();
}

void CaptionsPanelState::toggle() {
  const std::optional<CallInfo> c = call();
  if (!controller_ || !c) return;
  platform::detach(controller_->toggle(*c, deviceLanguageTag()), QStringLiteral("captions toggle"));
}

void CaptionsPanelState::stop() {
  if (captions_ && captions_->state().on) platform::detach(captions_->stop(), QStringLiteral("captions stop"));
}

void CaptionsPanelState::close() {
  if (captions_) captions_->clearProblem();
}

void CaptionsPanelState::retry() {
  const std::optional<CallInfo> c = call();
  if (!controller_ || !c || !showRetry()) return;
  const QString language = captions_->state().language.value_or(captionLanguageFor(deviceLanguageTag()));
  platform::detach(controller_->start(*c, language), QStringLiteral("captions retry"));
}

void CaptionsPanelState::nextTextSize() {
  if (controller_) controller_->setTextSize((controller_->textSize() + 1) % 3);
}

QString CaptionsPanelState::transcript() const {
  return captions_ ? captionTranscriptText(captions_->state().lines, text(QStringLiteral("app.captions.them")),
                                           text(QStringLiteral("app.captions.you")))
                   : QString();
}

void CaptionsPanelState::copy() {
  if (!hasLines()) return;
  if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setText(transcript());
  say(QStringLiteral("app.captions.copied"));
}

void CaptionsPanelState::saveToNote() {
  if (!hasLines() || !saveOffered()) return;
  const QString addition = text(QStringLiteral("app.captions.note_heading")) + u'\n' + transcript();
  say(QStringLiteral("app.captions.saving_notes"));
  const std::shared_ptr<bool> alive = alive_;
  platform::detach(
      [](CaptionsPanelState* self, std::shared_ptr<bool> alive, QString text) -> QCoro::Task<void> {
        QCoro::Task<NoteSave> saving = self->appendToNote(text);
        const NoteSave outcome = co_await std::move(saving);
        if (*alive)
          self->say(outcome == NoteSave::saved      ? QStringLiteral("app.captions.saved_notes")
                    : outcome == NoteSave::savedCut ? QStringLiteral("app.captions.saved_notes_cut")
                                                    : QStringLiteral("app.captions.save_failed"));
      }(this, alive, addition),
      QStringLiteral("captions note"));
}

QCoro::Task<CaptionsPanelState::NoteSave> CaptionsPanelState::appendToNote(QString addition) {
  QPointer<LiveCaptions> captions = captions_;
  std::shared_ptr<CaptionsController> controller = controller_;
  if (!captions || !controller) co_return NoteSave::failed;
  QString serverId;
  try {
    QCoro::Task<QString> looking = captions->serverCallId();
    serverId = co_await std::move(looking);
  } catch (const std::exception&) {
    platform::noteHandledFailure("call.captions", "the note was not saved; the panel says so");
    co_return NoteSave::failed;
  }
  std::shared_ptr<core::ApiClient> api = controller->deps().api ? controller->deps().api() : nullptr;
  platform::TimerService* timers = controller->deps().timers;
  if (!api) co_return NoteSave::failed;
  for (int attempt = 0; attempt < 4; ++attempt) {
    std::exception_ptr failure;
    try {
      recents::CdrApi& cdr = api->group<recents::CdrApi>();
      QCoro::Task<recents::CallNote> reading = cdr.getNote(serverId);
      const recents::CallNote before = co_await std::move(reading);
      const QString body = appendToCallNote(before.body, addition);
      QCoro::Task<recents::CallNote> again = cdr.getNote(serverId);
      const recents::CallNote current = co_await std::move(again);
      QCoro::Task<recents::CallNote> writing = cdr.putNote(body, serverId, core::versionTag(current.version));
      co_await std::move(writing);
      // The addition goes last, trimmed: a note that does not end with it was cut.
      co_return body.endsWith(addition.trimmed()) ? NoteSave::saved : NoteSave::savedCut;
    } catch (...) {
      failure = std::current_exception();
    }
    if (!isNotFound(failure) || attempt == 3) co_return NoteSave::failed;
    QCoro::Task<bool> waiting = timers->wait(kNoteRetryWaits[attempt]);
    co_await std::move(waiting);
  }
  co_return NoteSave::failed;
}

}  // namespace tarn::call::captions
