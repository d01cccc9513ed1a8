/*
 * Carries out a voicemail's menu choices, checking each one against the allowed actions before any
 * request starts. A choice that needs the server runs as a detached coroutine. After awaiting, it
 * checks that this object still exists, then updates the screen's message list or emits one of the
 * screen's signals. Deleting and exporting through the app's own dialog take two steps: the screen
 * is asked something, and its answer comes back through confirmDelete or saveExport. Exported
 * audio waits in exportBytes_ between those steps.
 */
#include "app/voicemail/voicemail_message_actions.h"

#include "app/call/phone/call_placer.h"
#include "app/core/history/screened_calls.h"
#include "app/core/l10n/locales.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/handled_failure.h"
#include "app/platform/async/outcome.h"
#include "app/platform/portal/file_chooser.h"
#include "app/voicemail/public/voicemail_playback.h"
#include "app/voicemail/voicemail_screen_state.h"

#include <QtCore/QDebug>
#include <QtCore/QDir>
#include <QtCore/QPointer>
#include <QtCore/QRegularExpression>
#include <QtCore/QStandardPaths>

namespace tarn::voicemail {

namespace {

// The caller's number as the server sent it, when it is one a call can be placed to.
std::optional<QString> dialable(const QString& number) {
  // Separators are stripped before matching because the pattern admits none: "+1 (555) 010-0199"
  // becomes "+15550100199" and passes. An empty number or one with letters gives nullopt.
  QString cleaned = number;
  cleaned.remove(QRegularExpression(QStringLiteral("[\\s().-]")));
  static const QRegularExpression valid(QStringLiteral("^\\+?[0-9*#]{1,32}$"));
  if (!valid.match(cleaned).hasMatch()) return std::nullopt;
  return cleaned;
}

}  // namespace

// The screen is also the QObject parent and deletes this object, which is why the coroutines treat
// a live `self` as leave to use screen_.
VoicemailMessageActions::VoicemailMessageActions(VoicemailScreenState& screen) : QObject(&screen), screen_(screen) {}

void VoicemailMessageActions::onMenu(const QString& messageId, const QString& action) {
  // The message is looked up by id at the moment of the choice, and the action is checked against
  // the current rights, so a menu left open too long cannot start something no longer allowed.
  const std::optional<VoicemailMessage> m = screen_.messages()->messageOf(messageId);
  if (!m || !allowedActions(*m, screen_.rights()).contains(action)) return;
  // "delete" only asks here; the request is sent from confirmDelete. The three folder actions
  // double as the folder name handed to moveTo.
  if (action == u"call")
    dial(m->callerNumber);
  else if (action == u"claim" || action == u"release")
    claimOrRelease(*m, action == u"claim");
  else if (action == u"new" || action == u"old" || action == u"saved")
    moveTo(*m, action, false);
  else if (action == u"transcript")
    showTranscript(*m);
  else if (action == u"export")
    exportMessage(*m);
  else if (action == u"delete")
    emit screen_.deleteAsked(m->id, messageTitle(*m));
}

void VoicemailMessageActions::confirmDelete(const QString& messageId) {
  // Time passes between the question and the answer, so the lookup and the rights check are
  // repeated: the message may be gone or deleting it no longer allowed.
  const std::optional<VoicemailMessage> m = screen_.messages()->messageOf(messageId);
  if (m && allowedActions(*m, screen_.rights()).contains(QStringLiteral("delete"))) deleteMessage(*m);
}

void VoicemailMessageActions::moveTo(const VoicemailMessage& m, const QString& folder, bool quiet) {
  QPointer<VoicemailMessageActions> self(this);
  // The lambda takes parameters and captures nothing. It is a temporary that is gone after this
  // statement, while the coroutine may still be suspended; parameters are copied into the
  // coroutine's frame, captures would dangle. The other detached calls in this class follow the
  // same rule.
  platform::detach(
      [](std::shared_ptr<core::ApiClient> api, QPointer<VoicemailMessageActions> self, VoicemailMessage m,
         QString folder, bool quiet) -> QCoro::Task<void> {
        QCoro::Task<std::optional<VoicemailMessage>> moving =
            platform::valueOrNothing([&] { return api->group<VoicemailApi>().moveToFolder(m.id, folder); }, "voicemail",
                                     "the message was not moved");
        const std::optional<VoicemailMessage> moved = co_await std::move(moving);
        // The screen can close during the await, which turns the QPointer null, so `self` is
        // tested before anything is reached through it.
        if (!self || !self->screen_.messages()->list()) co_return;
        if (!moved) {
          if (!quiet) emit self->screen_.toast(QStringLiteral("app.hub.load_failed"), {});
          co_return;
        }
        const QList<VoicemailMessage>& items = self->screen_.messages()->list()->items();
        // The row is searched for again because the list may have changed during the await. The
        // playing id is also read now: if the quietly moved message is still playing, its row is
        // replaced and stays; if playback has gone on to another one, the row is removed below.
        for (qsizetype i = 0; i < items.size(); ++i)
          if (items[i].id == m.id && quiet && m.id == self->screen_.player()->playingId()) {
            self->screen_.messages()->list()->replaceAt(i, *moved);  // the row being heard stays in view
            co_return;
          }
        self->screen_.messages()->list()->removeWhere([&](const VoicemailMessage& x) { return x.id == m.id; });
        // m is still the copy from before the move, so countMoved gets the message as it was along
        // with its new folder.
        self->screen_.countMoved(m, folder);
      }(screen_.api(), self, m, folder, quiet),
      QStringLiteral("[vm] move"));
}

void VoicemailMessageActions::claimOrRelease(const VoicemailMessage& m, bool claim) {
  QPointer<VoicemailMessageActions> self(this);
  platform::detach(
      [](std::shared_ptr<core::ApiClient> api, QPointer<VoicemailMessageActions> self, VoicemailMessage m,
         bool claim) -> QCoro::Task<void> {
        // The whole outcome is kept, not just a value or nothing, because the reply to the user
        // depends on the kind of failure.
        QCoro::Task<platform::Outcome<VoicemailMessage>> calling = platform::outcomeOf([&] {
          return core::runApiCall<VoicemailMessage>([api, m, claim]() {
            const VoicemailApi& vm = api->group<VoicemailApi>();
            return claim ? vm.claim(m.id) : vm.release(m.id);
          });
        });
        const platform::Outcome<VoicemailMessage> updated = co_await std::move(calling);
        const core::ApiFailure* failure = platform::errorAs<core::ApiFailure>(updated.failure());
        // A failure that is not an ApiFailure is noted here, ahead of the `self` check, so it is
        // recorded even when the screen has closed. It shows no toast.
        if (!updated && !failure)
          platform::noteHandledFailure("voicemail", "the message was not claimed or released", updated.failure());
        if (!self || !self->screen_.messages()->list()) co_return;
        if (updated) {
          const QList<VoicemailMessage>& items = self->screen_.messages()->list()->items();
          for (qsizetype i = 0; i < items.size(); ++i)
            if (items[i].id == m.id) self->screen_.messages()->list()->replaceAt(i, updated.value());
          emit self->screen_.toast(claim ? QStringLiteral("app.vm.claimed") : QStringLiteral("app.vm.released"), {});
          co_return;
        }
        if (!failure) co_return;
        // A conflict while claiming says the claim is taken; a conflict while releasing gives the
        // general failure text. Both reload the list below.
        emit self->screen_.toast(
            claim && failure->conflict ? QStringLiteral("app.vm.claim_taken") : QStringLiteral("app.hub.load_failed"),
            {});
        if (failure->conflict) self->screen_.messages()->open();  // the current claim shows
      }(screen_.api(), self, m, claim),
      QStringLiteral("[vm] claim"));
}

void VoicemailMessageActions::deleteMessage(const VoicemailMessage& m) {
  QPointer<VoicemailMessageActions> self(this);
  platform::detach(
      [](std::shared_ptr<core::ApiClient> api, QPointer<VoicemailMessageActions> self,
         VoicemailMessage m) -> QCoro::Task<void> {
        QCoro::Task<bool> deleting = platform::stepOrNote(
            [&] { return api->group<VoicemailApi>().deleteMessage(m.id); }, "voicemail", "the message was not deleted");
        const bool deleted = co_await std::move(deleting);
        // Playback and the row are left alone until the server has confirmed the delete, so a
        // failed request changes nothing on screen.
        if (!self || !self->screen_.messages()->list()) co_return;
        if (!deleted) {
          emit self->screen_.toast(QStringLiteral("app.hub.load_failed"), {});
          co_return;
        }
        self->screen_.player()->stopIf(m.id);
        self->screen_.messages()->list()->removeWhere([&](const VoicemailMessage& x) { return x.id == m.id; });
        emit self->screen_.toast(QStringLiteral("app.vm.deleted"), {});
      }(screen_.api(), self, m),
      QStringLiteral("[vm] delete"));
}

void VoicemailMessageActions::showTranscript(const VoicemailMessage& m) {
  QPointer<VoicemailMessageActions> self(this);
  platform::detach(
      [](std::shared_ptr<core::ApiClient> api, QPointer<VoicemailMessageActions> self,
         VoicemailMessage m) -> QCoro::Task<void> {
        QCoro::Task<std::optional<std::optional<TranscriptRecord>>> reading =
            platform::valueOrNothing([&] { return fetchVoicemailTranscript(api, m.id); }, "voicemail",
                                     "the transcript was not read; the sheet says so");
        // The two optionals mean different things: an empty outer one is a failed read, an empty
        // inner one is a read that found no transcript.
        const std::optional<std::optional<TranscriptRecord>> read = co_await std::move(reading);
        bool failed = !read;
        std::optional<TranscriptRecord> record = read ? *read : std::nullopt;
        if (!self) co_return;
        // The message says how its transcript went: a route that has none to give, or fails,
        // does not make a failed or unfinished transcript read as a load failure or as none.
        if ((failed || !record) && m.transcriptStatus && *m.transcriptStatus != u"done") {
          record = TranscriptRecord{};
          record->status = *m.transcriptStatus;
          failed = false;
        }
        if (failed) {
          emit self->screen_.toast(QStringLiteral("app.hub.load_failed"), {});
          co_return;
        }
        QVariantMap sheet = transcriptSheet(record, voicemailText, core::currentCaptionLanguageTag());
        const QString callId = m.callId.value_or(QString());
        sheet.insert(QStringLiteral("screeningCallId"), callId);
        emit self->screen_.transcriptReady(sheet);
        // The link comes after the sheet, so a slow assistant never holds the transcript back.
        if (callId.isEmpty()) co_return;
        QCoro::Task<std::optional<recents::ScreenedCall>> finding = recents::screenedCallOfCall(api, callId);
        const std::optional<recents::ScreenedCall> screening = co_await std::move(finding);
        // A route is only built from a screening that was found, so the non-empty check below also
        // guards the dereferences of `screening`.
        const QString route = screening ? recents::screenedCallRoute(screening->id) : QString();
        if (!self || route.isEmpty()) co_return;
        // callId is the same value the sheet got as screeningCallId, so a late link can be matched
        // to the sheet it belongs to.
        emit self->screen_.transcriptScreening(
            callId, QVariantMap{{QStringLiteral("id"), screening->id},
                                {QStringLiteral("subtitle"),
                                 recents::screenedLinkSubtitle(*screening,
                                                               [](const QString& key) { return voicemailText(key); })},
                                {QStringLiteral("route"), route}});
      }(screen_.api(), self, m),
      QStringLiteral("[vm] transcript"));
}

void VoicemailMessageActions::exportMessage(const VoicemailMessage& m) {
  QPointer<VoicemailMessageActions> self(this);
  platform::detach(
      [](std::shared_ptr<core::ApiClient> api, QPointer<VoicemailMessageActions> self,
         VoicemailMessage m) -> QCoro::Task<void> {
        // Fetching and converting share one wrapper, so a failure in either ends in the same empty
        // result and one toast.
        QCoro::Task<std::optional<ExportedAudio>> fetching = platform::valueOrNothing(
            [&]() -> QCoro::Task<ExportedAudio> {
              QCoro::Task<QByteArray> getting = api->group<VoicemailApi>().getAudio(m.id);
              co_return exportedAudio(co_await std::move(getting));
            },
            "voicemail", "the message's audio was not exported");
        const std::optional<ExportedAudio> audio = co_await std::move(fetching);
        if (!self) co_return;
        if (!audio) {
          emit self->screen_.toast(QStringLiteral("app.export.failed"), {});
          co_return;
        }
        // The bytes are stored before any chooser opens, because saveExport takes them from this
        // member whichever one answers.
        self->exportBytes_ = audio->bytes;
        const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        const QString folder = documents.isEmpty() ? QDir::homePath() : documents;
        const QString name = safeFileName(voicemailExportName(m, audio->extension));
        // The desktop's own file chooser where its portal has one; the app's dialog otherwise.
        if (platform::portal::fileChooserOffered()) {
          QCoro::Task<platform::portal::SaveChoice> choosing = platform::portal::chooseSaveFile(
              QDBusConnection::sessionBus(), voicemailText(QStringLiteral("app.export.save")), name, folder);
          const platform::portal::SaveChoice choice = co_await std::move(choosing);
          if (!self) co_return;
          // Cancelling counts as an answer and opens no second dialog. Only a failed chooser falls
          // through, with exportBytes_ still filled for the app's dialog.
          if (choice.outcome != platform::portal::SaveOutcome::failed) {
            self->saveExport(choice.file);  // none when cancelled: dismissed
            co_return;
          }
          qInfo().noquote() << "[vm] the desktop's file chooser failed (" + choice.error + "); the app's dialog asks";
        }
        // This path is only a suggestion; nothing is written until saveExport is called with the
        // chosen file.
        emit self->screen_.exportReady(QUrl::fromLocalFile(QDir(folder).filePath(name)));
      }(screen_.api(), self, m),
      QStringLiteral("[vm] export"));
}

void VoicemailMessageActions::saveExport(const QUrl& file) {
  // The bytes are taken out first, so every exit, dismissal included, leaves the member empty, and
  // a call with no export waiting does nothing.
  const std::optional<QByteArray> bytes = std::exchange(exportBytes_, std::nullopt);
  if (!bytes || file.isEmpty()) return;  // dismissed
  // A URL that is not a local file has no path to write to, so it is reported like a failed write.
  if (!file.isLocalFile() || !saveFileAtomically(file.toLocalFile(), *bytes)) {
    emit screen_.toast(QStringLiteral("app.export.failed"), {});
    return;
  }
  emit screen_.toast(QStringLiteral("app.export.saved"), {});
}

void VoicemailMessageActions::dial(const QString& number) {
  const std::optional<QString> target = dialable(number);
  if (!target) return;
  // No `self` is needed here: the coroutine uses only the placer, which its shared_ptr keeps
  // alive, so the call attempt continues if the screen closes.
  platform::detach(
      [](std::shared_ptr<recents::CallPlacer> placer, QString number) -> QCoro::Task<void> {
        QCoro::Task<bool> dialling = platform::stepOrNote([&] { return placer->dial(number, false); }, "voicemail",
                                                          "the call did not start; the phone's own state says why");
        co_await std::move(dialling);
      }(screen_.container().read(recents::callPlacerProvider), *target),
      QStringLiteral("[vm] call back"));
}

}  // namespace tarn::voicemail
