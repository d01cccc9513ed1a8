/*
 * Turns the captions of one call into the values and rows the QML panel binds to, and passes the
 * user's actions on to the controller or to the call's captions. The first call id set starts one
 * watch on the captions controller. From then on, a change in the controller, its text size or the
 * captions ends in refresh(), which picks the captions object for the current id, rebuilds the
 * rows and emits changed(). The getters compute from that live state instead of keeping copies, so
 * changed() is what makes QML read them again.
 */
#include "app/callscreen/captions/captions_panel_state.h"

#include "app/call/phone/phone_controller.h"
#include "app/callscreen/call_ui_texts.h"
#include "app/core/l10n/localizer.h"
#include "app/platform/async/detach.h"
#include "app/types/enums/enum_traits.h"

#include <QtCore/QDebug>
#include <QtCore/QLocale>

#include <algorithm>

namespace tarn::call::captions {

namespace {

std::unique_ptr<platform::KeyedListModel<CaptionRow>> rowModel() {
  using platform::listRole;
  // The strings are the role names that QML delegates read, and some differ from their field, such
  // as lineText for text and lineOpacity for opacity. The C++ compiler does not notice a delegate
  // that still uses an old name.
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

}  // namespace

QString deviceLanguageTag() { return core::currentLocaleTag().value_or(QLocale().name()); }

CaptionsPanelState::CaptionsPanelState(QObject* parent)
    : platform::ViewModel(parent),
      lines_(rowModel()),
      language_(new CaptionLanguageChoice(*this)),
      transcript_(new CaptionTranscript(*this)) {
  connect(this, &CaptionsPanelState::changed, language_, &CaptionLanguageChoice::redraw);
  // The transcript's properties notify through its own changed signal, so without this forwarding
  // QML would not read saveOffered again when the panel refreshes.
  connect(this, &CaptionsPanelState::changed, transcript_, &CaptionTranscript::redraw);
}

CaptionsPanelState::~CaptionsPanelState() {
  *alive_ = false;
  // Qt would drop these connections itself only in the QObject base destructor, after lines_ and
  // controller_ are gone. Cutting them here keeps refresh() from running on a half-destroyed
  // panel.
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

// Looks the call up afresh in the phone controller's list and returns a copy. There is no value
// once the call has left the list, and toggle() and retry() then do nothing.
std::optional<CallInfo> CaptionsPanelState::call() const {
  auto& c = const_cast<CaptionsPanelState*>(this)->container();
  for (const CallInfo& info : c.read(phoneControllerProvider).calls)
    if (info.id == callId_) return info;
  return std::nullopt;
}

// The watch is set up once; later call ids only refresh. started_ is set before the attempt, so a
// watch that throws is not tried again.
void CaptionsPanelState::attach() {
  if (!started_) {
    started_ = true;
    // Without a sign-in (a call pane shown on its own) there are no captions: the panel stays
    // away and its button hidden.
    try {
      watch(captionsControllerProvider, [this](const std::shared_ptr<CaptionsController>& c) {
        // The old controller may live on with other owners, and its signals would still refresh
        // this panel if they stayed connected.
        disconnect(controllerChanged_);
        disconnect(sizeChanged_);
        controller_ = c;
        if (c) {
          controllerChanged_ = connect(c.get(), &CaptionsController::changed, this, [this] { refresh(); });
          sizeChanged_ = connect(c.get(), &CaptionsController::textSizeChanged, this, [this] { refresh(); });
          // available() stays false until options() has a value, so loading starts for each
          // controller taken over. The task is detached, and the refresh below does not wait for
          // it.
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
  // Reconnects only when the captions object itself changes; otherwise each refresh would add one
  // more connection. captions_ is a QPointer, so it reads as null once its object has been
  // deleted.
  if (now != captions_.data()) {
    disconnect(captionsChanged_);
    captions_ = now;
    if (now) captionsChanged_ = connect(now, &LiveCaptions::changed, this, [this] { refresh(); });
  }
  // Without captions the empty list clears the model. The rows are replaced before changed() goes
  // out, so that hasLines and the model agree when QML reads them.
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

// A restart or a problem keeps the panel up although captions are off: with on false and problem
// failed it stays, with its retry, until close() clears the problem.
bool CaptionsPanelState::present() const {
  if (!available() || !captions_) return false;
  const CaptionsState& s = captions_->state();
  return s.on || s.restarting || s.problem.has_value();
}

QString CaptionsPanelState::phase() const {
  return captions_ ? types::memberName(captionPhaseOf(captions_->state())) : QStringLiteral("off");
}

QString CaptionsPanelState::phaseText() const {
  // The phase is also the end of the text key: "listening" looks up app.captions.state_listening,
  // while "off" is worded by app.captions.state_unavailable.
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

// The language of this call's captions wins over the user's own setting. The result can be "auto",
// which problemText() treats as having no name.
std::optional<QString> CaptionsPanelState::requestedLanguage() const {
  if (captions_ && captions_->state().language) return captions_->state().language;
  if (controller_ && controller_->myLanguage()) return controller_->myLanguage();
  return std::nullopt;
}

QString CaptionsPanelState::textSizeLabel() const {
  const int size = controller_ ? controller_->textSize() : 0;
  // The text size is the index here, from 0 to 2, and nextTextSize() wraps at 3. Another size
  // needs both a name here and a larger modulus there.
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

// Only failed and ended can be retried, and only while captions are off; other problems show their
// text alone.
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

void CaptionsPanelState::toggle() {
  const std::optional<CallInfo> c = call();
  if (!controller_ || !c) return;
  // The task does not come back to this panel, so it needs no alive flag; the outcome arrives
  // through the changed signals.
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
  // showRetry() has already made sure that captions_ is set. The language of the earlier run is
  // used again, and only without one is it derived from the device's.
  const QString language = captions_->state().language.value_or(captionLanguageFor(deviceLanguageTag()));
  platform::detach(controller_->start(*c, language), QStringLiteral("captions retry"));
}

void CaptionsPanelState::nextTextSize() {
  if (controller_) controller_->setTextSize((controller_->textSize() + 1) % 3);
}

}  // namespace tarn::call::captions
