#include "app/chat/model/draft_store.h"
#include "app/platform/async/handled_failure.h"

#include "app/chat/model/account_purgers.h"
#include "app/chat/model/chat_rooms.h"
#include "app/chat/model/message_list.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/outcome.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QLoggingCategory>

namespace tarn::chat {

namespace {
Q_LOGGING_CATEGORY(lcDrafts, "tarn.chat.drafts")

QCoro::Task<void> keepNothing(QJsonObject, QJsonObject) { co_return; }
QCoro::Task<StoredDrafts> nothingStored() { co_return StoredDrafts{}; }
QCoro::Task<void> nothingToPurge() { co_return; }

QByteArray jsonText(const std::optional<QJsonObject>& o) {
  return o ? QJsonDocument(*o).toJson(QJsonDocument::Compact) : QByteArray();
}
}  // namespace

const platform::Provider<DraftPersistence> draftPersistenceProvider(
    QStringLiteral("draftPersistenceProvider"), [](platform::Ref&) {
      return DraftPersistence{[](QJsonObject d, QJsonObject c) { return keepNothing(std::move(d), std::move(c)); },
                              [] { return nothingStored(); }};
    });

QJsonObject draftContextFor(const std::optional<ChatMessage>& replyTarget, const QString& composerText,
                            const QMap<QString, QString>& mentions) {
  QJsonObject context;
  if (replyTarget && !isLocalId(replyTarget->id)) context.insert(QStringLiteral("reply"), replyTarget->toJson());
  if (!composerText.isEmpty() && !mentions.isEmpty()) {
    QJsonObject m;
    for (auto it = mentions.begin(); it != mentions.end(); ++it) m.insert(it.key(), it.value());
    context.insert(QStringLiteral("mentions"), m);
  }
  return context;
}

DraftTexts DraftStore::build(platform::Ref& ref) {
  persistence_ = ref.watch(draftPersistenceProvider);
  timers_ = ref.watch(chatTimersProvider).timers;
  auto step = std::make_shared<platform::Subscription>(
      ref.read(accountDataPurgersProvider)->add([this, alive = alive()]() -> QCoro::Task<void> {
        return alive ? purge() : QCoro::Task<void>(nothingToPurge());
      }));
  ref.onDispose([this, alive = alive(), step] {
    step->cancel();
    if (alive) saveTimer_.cancel();
  });
  return hasState() ? state() : DraftTexts{};
}

QString DraftStore::draft(const QString& key) const {
  const QString* text = state().find(key);
  return text ? *text : QString();
}

void DraftStore::putDraft(const QString& key, const QString& text) {
  const QString cut = text.left(kMaxDraftLength);
  const QString* stored = state().find(key);
  if (cut.isEmpty() ? !stored : (stored && *stored == cut)) return;
  DraftTexts next = state();
  if (cut.isEmpty()) {
    next.remove(key);
  } else {
    next.putNewest(key, cut, kMaxDrafts);
  }
  setState(std::move(next));
  scheduleSave();
}

std::optional<QJsonObject> DraftStore::context(const QString& key) const {
  const QJsonObject* c = contexts_.find(key);
  return c ? std::optional<QJsonObject>(*c) : std::nullopt;
}

void DraftStore::putContext(const QString& key, const QJsonObject& context) {
  const std::optional<QJsonObject> next = context.isEmpty() ? std::nullopt : std::optional<QJsonObject>(context);
  if (jsonText(this->context(key)) == jsonText(next)) return;
  if (next) {
    contexts_.putNewest(key, *next, kMaxDrafts);
  } else {
    contexts_.remove(key);
  }
  scheduleSave();
}

void DraftStore::scheduleSave() {
  dirty_ = true;
  saveTimer_ = timers_->singleShot(kDraftSaveDelay, [this, alive = alive()] {
    if (alive) platform::detach(flush(), QStringLiteral("[chat] drafts save"));
  });
}

QCoro::Task<void> DraftStore::flush() {
  saveTimer_.cancel();
  if (!dirty_) co_return;
  dirty_ = false;
  const platform::AliveGuard alive = this->alive();
  QCoro::Task<platform::Outcome<void>> savedTask =
      platform::outcomeOf([this] { return persistence_.save(state().toJson(), contexts_.toJson()); });
  const platform::Outcome<void> saved = co_await std::move(savedTask);
  if (saved) co_return;
  qCWarning(lcDrafts) << "drafts not saved:" << platform::describeError(saved.failure());
  if (alive) dirty_ = true;
}

QCoro::Task<void> DraftStore::purge() {
  contexts_ = {};
  if (!state().entries.isEmpty()) setState(DraftTexts{});
  dirty_ = true;
  co_await flush();
}

QCoro::Task<void> DraftStore::load() {
  if (loadStarted_) {
    co_await loaded_;
    co_return;
  }
  loadStarted_ = true;
  const platform::AliveGuard alive = this->alive();
  QCoro::Task<StoredDrafts> storedTask =
      platform::valueOr([this] { return persistence_.load(); }, StoredDrafts{}, "chat.model",
                        "stored drafts not read; the room starts without them");
  const StoredDrafts stored = co_await std::move(storedTask);
  if (!alive) co_return;
  adoptStored(stored);
  loaded_.resolve();
}

void DraftStore::adoptStored(const StoredDrafts& stored) {
  DraftTexts next = state();
  DraftTexts merged;
  if (stored.drafts.isObject()) {
    const QJsonObject drafts = stored.drafts.toObject();
    for (auto it = drafts.begin(); it != drafts.end(); ++it) {
      if (!it.value().isString() || it.value().toString().trimmed().isEmpty()) continue;
      if (next.find(it.key())) continue;  // typed in this run: it wins
      merged.entries.append({it.key(), it.value().toString().left(kMaxDraftLength)});
    }
  }
  // Stored drafts are older than the ones typed meanwhile.
  merged.entries.append(next.entries);
  while (merged.entries.size() > kMaxDrafts) merged.entries.removeFirst();
  if (stored.contexts.isObject()) {
    const QJsonObject contexts = stored.contexts.toObject();
    for (auto it = contexts.begin(); it != contexts.end(); ++it) {
      if (!it.value().isObject() || contexts_.find(it.key())) continue;
      contexts_.entries.prepend({it.key(), it.value().toObject()});
    }
    while (contexts_.entries.size() > kMaxDrafts) contexts_.entries.removeFirst();
  }
  if (!(merged == next)) setState(std::move(merged));
}

const platform::NotifierProvider<DraftStore> draftStoreProvider(QStringLiteral("draftStoreProvider"));

}  // namespace tarn::chat
