/*
 * Serves the captions panel's language button and sheet, and restarts the captions when a language
 * is picked. openSheet() first settles the current language and source, which may take a wait, and
 * only then opens the sheet. choose() acts only on an open sheet, closes it and leaves the restart
 * to a detached coroutine. The captions, controller and call come from the panel and may be
 * missing.
 */
#include "app/callscreen/captions/caption_language_choice.h"

#include "app/callscreen/captions/captions_panel_state.h"
#include "app/platform/async/detach.h"

#include <QtCore/QPointer>

namespace tarn::call::captions {

// As a child of the panel this object goes with it, so panel_ stays valid and the panel's alive
// flag serves for both.
CaptionLanguageChoice::CaptionLanguageChoice(CaptionsPanelState& panel) : QObject(&panel), panel_(panel) {}

std::optional<QString> CaptionLanguageChoice::shown() const {
  std::optional<QString> shown = panel_.captions() ? panel_.captions()->state().detectedLanguage : std::nullopt;
  const std::optional<QString> requested = panel_.requestedLanguage();
  // With nothing detected, a request for "de" is shown as such, while "auto" leaves no language
  // and the callers show the automatic label.
  if (!shown && requested && *requested != u"auto") shown = requested;
  return shown;
}

QString CaptionLanguageChoice::shortName() const {
  const std::optional<QString> language = shown();
  return language ? captionLanguageShortLabel(*language) : panel_.text(QStringLiteral("app.captions.language_auto"));
}

QString CaptionLanguageChoice::tip() const {
  const std::optional<QString> language = shown();
  return language ? captionLanguageName(*language) : panel_.text(QStringLiteral("app.captions.language_auto"));
}

bool CaptionLanguageChoice::switchShown() const {
  const auto& c = panel_.controller();
  return c && c->options() && c->options()->onDevice && c->options()->server;
}

QVariantList CaptionLanguageChoice::rows() const {
  if (!open_) return {};
  const auto& c = panel_.controller();
  // Automatic choice is offered only where there is a server source, because choose() sends "auto"
  // there.
  const bool offerAuto = c && c->options() && c->options()->server;
  return captionPickerRows(current_, offerAuto, [this](const QString& key) { return panel_.text(key); });
}

void CaptionLanguageChoice::openSheet() {
  if (!panel_.controller()) return;
  platform::detach(
      [](CaptionLanguageChoice* self, std::shared_ptr<bool> alive,
         std::shared_ptr<CaptionsController> c) -> QCoro::Task<void> {
        LiveCaptions* captions = self->panel_.captions();
        std::optional<QString> current = captions ? captions->state().language : std::nullopt;
        if (!current) {
          QCoro::Task<QString> resolving = c->resolveLanguage(captionLanguageFor(deviceLanguageTag()));
          const QString resolved = co_await std::move(resolving);
          if (!*alive) co_return;
          current = resolved;
        }
        // Read again, as the captions may have changed or ended during the wait. The switch starts
        // on only if they come from the server, and off when there are none.
        captions = self->panel_.captions();
        self->current_ = *current;
        self->useServer_ = captions && captions->state().source == CaptionSource::server;
        self->open_ = true;
        emit self->changed();
      }(this, panel_.aliveFlag(), panel_.controller()),
      QStringLiteral("captions picker"));
}

void CaptionLanguageChoice::setUseServer(bool on) {
  if (useServer_ == on) return;
  useServer_ = on;
  emit changed();
}

void CaptionLanguageChoice::closeSheet() {
  if (!open_) return;
  open_ = false;
  emit changed();
}

void CaptionLanguageChoice::choose(const QString& tag) {
  // A second tap finds the sheet closed and does not restart the captions again.
  if (!open_) return;
  // "auto" goes to the server whatever the switch says.
  const bool useServer = tag == u"auto" ? true : useServer_;
  open_ = false;
  emit changed();
  const std::optional<CallInfo> c = panel_.call();
  const std::shared_ptr<CaptionsController> controller = panel_.controller();
  if (!controller || !c) return;
  controller->setLanguage(tag);
  platform::detach(
      [](QPointer<LiveCaptions> captions, std::shared_ptr<CaptionsController> controller, CallInfo call, QString tag,
         bool useServer) -> QCoro::Task<void> {
        // The old captions are stopped, and the stop waited for, before the new start. The
        // QPointer is null if they were deleted before this runs.
        if (captions) {
          QCoro::Task<void> stopping = captions->stop(std::nullopt, true);
          co_await std::move(stopping);
        }
        QCoro::Task<void> starting = controller->start(call, tag, useServer);
        co_await std::move(starting);
      }(panel_.captions(), controller, *c, tag, useServer),
      QStringLiteral("captions language"));
}

}  // namespace tarn::call::captions
