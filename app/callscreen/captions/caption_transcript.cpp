/*
 * Copies the caption transcript to the clipboard or appends it to the call's note on the server,
 * and reports the outcome as a message. saveToNote() fixes the text and runs appendToNote() in a
 * detached coroutine, which looks up the server's id for the call and then makes up to four
 * attempts. The panel may close meanwhile: the saving goes on with what it took at the start, and
 * only the message is skipped.
 */
#include "app/callscreen/captions/caption_transcript.h"
#include "app/platform/async/handled_failure.h"

#include "app/callscreen/captions/captions_panel_state.h"
#include "app/core/history/history_api.h"
#include "app/core/http/api_client.h"
#include "app/core/http/api_failure.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/outcome.h"
#include "app/platform/http/http_types.h"

#include <QtCore/QPointer>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>

namespace tarn::call::captions {

namespace {

// One wait between each two of the four attempts, 5 + 15 + 45 = 65 seconds in all, so there is one
// entry fewer than there are attempts.
constexpr platform::Millis kNoteRetryWaits[] = {platform::Millis(5000), platform::Millis(15000),
                                                platform::Millis(45000)};

// An exception of another type, or one without a response, is no 404, and appendToNote() then
// gives up at once.
bool isNotFound(const std::exception_ptr& e) {
  const auto* h = platform::errorAs<platform::HttpException>(e);
  return h && h->response && h->response->statusCode == 404;
}

}  // namespace

CaptionTranscript::CaptionTranscript(CaptionsPanelState& panel) : QObject(&panel), panel_(panel) {}

bool CaptionTranscript::saveOffered() const {
  const auto& controller = panel_.controller();
  return controller && controller->options() && controller->options()->saveTranscript;
}

// An empty key clears the message.
void CaptionTranscript::say(const QString& key) {
  message_ = key.isEmpty() ? QString() : panel_.text(key);
  emit changed();
}

QString CaptionTranscript::transcriptText() const {
  LiveCaptions* captions = panel_.captions();
  return captions ? captionTranscriptText(captions->state().lines, panel_.text(QStringLiteral("app.captions.them")),
                                          panel_.text(QStringLiteral("app.captions.you")))
                  : QString();
}

void CaptionTranscript::copy() {
  // Without lines the clipboard keeps what it held.
  if (!panel_.hasLines()) return;
  if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setText(transcriptText());
  say(QStringLiteral("app.captions.copied"));
}

void CaptionTranscript::saveToNote() {
  if (!panel_.hasLines() || !saveOffered()) return;
  // Taken now, so lines that arrive while the note is being saved are not in it.
  const QString addition = panel_.text(QStringLiteral("app.captions.note_heading")) + u'\n' + transcriptText();
  say(QStringLiteral("app.captions.saving_notes"));
  const std::shared_ptr<bool> alive = panel_.aliveFlag();
  platform::detach(
      [](CaptionTranscript* self, std::shared_ptr<bool> alive, QString text) -> QCoro::Task<void> {
        QCoro::Task<NoteSave> saving = self->appendToNote(text);
        const NoteSave outcome = co_await std::move(saving);
        // The panel's flag covers this object too, as its child; without the test, self could be
        // gone here.
        if (*alive)
          self->say(outcome == NoteSave::saved      ? QStringLiteral("app.captions.saved_notes")
                    : outcome == NoteSave::savedCut ? QStringLiteral("app.captions.saved_notes_cut")
                                                    : QStringLiteral("app.captions.save_failed"));
      }(this, alive, addition),
      QStringLiteral("captions note"));
}

QCoro::Task<CaptionTranscript::NoteSave> CaptionTranscript::appendToNote(QString addition) {
  // What is needed later is held in locals, as the panel may be gone after the first wait.
  QPointer<LiveCaptions> captions = panel_.captions();
  std::shared_ptr<CaptionsController> controller = panel_.controller();
  if (!captions || !controller) co_return NoteSave::failed;
  QString serverId;
  // A failed id lookup ends the save at once; the retries below cover only the note requests.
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
    // The failure is kept as a value, so the loop can examine it and decide whether to go on.
    QCoro::Task<platform::Outcome<NoteSave>> saving = platform::outcomeOf([&]() -> QCoro::Task<NoteSave> {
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
    });
    const platform::Outcome<NoteSave> saved = co_await std::move(saving);
    if (saved) co_return saved.value();
    // Only a 404 gets another try. Attempt 3 must return here, because kNoteRetryWaits ends at
    // index 2.
    if (!isNotFound(saved.failure()) || attempt == 3) co_return NoteSave::failed;
    QCoro::Task<bool> waiting = timers->wait(kNoteRetryWaits[attempt]);
    co_await std::move(waiting);
  }
  co_return NoteSave::failed;
}

}  // namespace tarn::call::captions
