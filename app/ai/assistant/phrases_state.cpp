/*
 * Loads the assistant's phrases, shows them as rows and saves one edited phrase at a time. load()
 * fetches the set into set_; edit() keeps a copy of it, and finish() closes the editor and hands
 * that copy to put(), which sends the change and replaces set_ with the server's reply. Each emit
 * of changed also refills the row model. The coroutines check the shared alive_ flag after
 * waiting, since the screen may be closed by then.
 */
#include "app/ai/assistant/phrases_state.h"

#include "app/ai/assistant/assistant_api.h"
#include "app/ai/public/assistant_controller.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/outcome.h"
#include "app/platform/http/http_types.h"
#include "app/platform/models/first_of_each_key.h"

#include <QtCore/QStringList>

namespace tarn::ai {

AssistantPhrasesState::AssistantPhrasesState(QObject* parent)
    : ViewModel(parent),
      phrases_([](const AssistantPhrase& p) { return p.id; },
               {platform::listRole("phraseId", &AssistantPhrase::id),
                platform::listRole("phraseText", &AssistantPhrase::text),
                platform::listRole("overridden", &AssistantPhrase::overridden),
                platform::listRole("defaultText", &AssistantPhrase::defaultText)}) {
  // Connected first, in the constructor, so it runs before handlers connected later: when they see
  // changed, the model already holds the new rows.
  connect(this, &AssistantPhrasesState::changed, this, [this] {
    // A phrase the server lists twice is shown once.
    phrases_.setItems(platform::firstOfEachKey(set_ ? set_->phrases : QList<AssistantPhrase>{}, &AssistantPhrase::id));
  });
}
AssistantPhrasesState::~AssistantPhrasesState() { *alive_ = false; }

QString AssistantPhrasesState::phase() const {
  if (failed_) return QStringLiteral("failed");
  return set_ ? QStringLiteral("ready") : QStringLiteral("loading");
}

QString AssistantPhrasesState::placeholders() const {
  QStringList names;
  // Shows each name in braces: "name" and "time" give "{name}, {time}".
  if (set_)
    for (const QString& n : set_->placeholders) names << QLatin1Char('{') + n + QLatin1Char('}');
  return names.join(QStringLiteral(", "));
}

// Reads the copy held by edit(), not set_, so an earlier save that finishes meanwhile does not
// change the text under the user's hands. The map is empty when no edit is open or the id is not
// in the copy.
QVariantMap AssistantPhrasesState::editing() const {
  if (!editing_ || !heldForEdit_) return {};
  for (const AssistantPhrase& p : heldForEdit_->phrases)
    if (p.id == *editing_)
      return {{QStringLiteral("id"), p.id},
              {QStringLiteral("text"), p.text},
              {QStringLiteral("defaultText"), p.defaultText}};
  return {};
}

void AssistantPhrasesState::load() {
  if (set_) return;  // loaded once per opening
  platform::detach(fetch(), QStringLiteral("[assistant] phrases"));
}

QCoro::Task<void> AssistantPhrasesState::fetch() {
  const std::shared_ptr<bool> alive = alive_;
  auto attempt = platform::valueOr(
      [&]() -> QCoro::Task<std::optional<AssistantPhrases>> {
        std::shared_ptr<AssistantRepository> repo = container().read(assistantRepositoryProvider);
        // A missing account takes the same path as a failed request: valueOr turns the exception
        // into no value, and the phase becomes "failed".
        if (!repo) throw std::runtime_error("no account");
        QCoro::Task<AssistantPhrases> loading = repo->phrases();
        co_return co_await std::move(loading);
      },
      std::optional<AssistantPhrases>(), "assistant", "phrases not loaded");
  std::optional<AssistantPhrases> got = co_await std::move(attempt);
  if (!*alive) co_return;
  if (got)
    set_ = std::move(got);
  else
    failed_ = true;
  emit changed();
}

void AssistantPhrasesState::edit(const QString& id) {
  if (!set_) return;
  editing_ = id;
  // The copy keeps the version the user is looking at. put() sends that version, which lets the
  // server notice a change made since the editor opened.
  heldForEdit_ = set_;
  emit editingChanged();
}

void AssistantPhrasesState::cancel() {
  editing_.reset();
  heldForEdit_.reset();
  emit editingChanged();
}

void AssistantPhrasesState::finish(const QString& text) {
  if (!editing_ || !heldForEdit_) return;
  // Both copies must be made before cancel(), which clears the originals.
  const QString id = *editing_;
  AssistantPhrases held = *heldForEdit_;
  cancel();
  platform::detach(put(std::move(held), id, text), QStringLiteral("[assistant] save phrase"));
}

QCoro::Task<void> AssistantPhrasesState::put(AssistantPhrases held, QString id, QString text) {
  const std::shared_ptr<bool> alive = alive_;
  // Fetched before the first wait, because container() must not be called on this object once it
  // may be gone.
  platform::ProviderContainer& c = container();
  std::optional<AssistantPhrases> saved;
  std::optional<int> status;
  try {
    std::shared_ptr<AssistantRepository> repo = c.read(assistantRepositoryProvider);
    if (!repo) throw std::runtime_error("no account");
    // Version, overrides and locale all come from the held copy, so they belong together even if
    // set_ has been replaced.
    QCoro::Task<AssistantPhrases> saving = repo->putPhrases(held.version, phraseOverrides(held, id, text), held.locale);
    saved = co_await std::move(saving);
  } catch (const platform::HttpException& e) {
    // Stays empty when the request got no reply, and an empty status does not equal 412 below.
    if (e.response) status = e.response->statusCode;
  } catch (const std::exception& e) {
    qInfo().noquote() << "[assistant] phrase not saved:" << e.what();
  }
  // A saved phrase reloads the assistant controller even if this screen was closed during the
  // save, which is why the alive check comes after it.
  if (saved) {
    QCoro::Task<void> reloading = c.readNotifier(assistantControllerProvider).reload();
    co_await std::move(reloading);
  }
  if (!*alive) co_return;
  if (!saved) {
    // 412 is HTTP's Precondition Failed: the version sent is no longer the current one.
    emit notice(status == 412 ? QStringLiteral("app.assistant.rules_stale")
                              : QStringLiteral("app.assistant.phrase_invalid"));
    co_return;
  }
  // The next edit() starts from this reply and so carries its version.
  set_ = std::move(saved);
  emit changed();
}

}  // namespace tarn::ai
