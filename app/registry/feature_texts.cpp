/*
 * Queues the tables features add and merges them into one layer per language when a text, the keys
 * or the clashes are first asked for. Each public method takes the same lock and the private merge
 * steps rely on it being held, which is why const readers may change the mutable members.
 */
#include "app/registry/feature_texts.h"

#include <mutex>

namespace tarn::shell {

namespace {

// The texts may be merged on a warm-up thread while the event loop asks for one (see
// FeatureTexts::prepare); everything else of a registry stays on one thread.
std::mutex& textsMutex() {
  static std::mutex mutex;
  return mutex;
}

}  // namespace

void FeatureTexts::add(const QString& languageTag, TextTable texts) {
  const std::lock_guard lock(textsMutex());
  pending_.push_back({languageTag, texts, {}});
}

void FeatureTexts::add(const QString& languageTag, const QHash<QString, QString>& texts) {
  const std::lock_guard lock(textsMutex());
  pending_.push_back({languageTag, nullptr, texts});
}

void FeatureTexts::prepare() const {
  const std::lock_guard lock(textsMutex());
  mergePending();
}

// Call with the lock held. Table functions run under it too, and the mutex is not recursive, so a
// table function must not call back into a FeatureTexts.
void FeatureTexts::mergePending() const {
  if (pending_.empty()) return;
  std::vector<PendingTexts> pending;
  // Swapping empties the queue, so each table is merged once; tables added later wait for the next
  // read.
  pending.swap(pending_);
  for (const PendingTexts& p : pending) merge(p.languageTag, p.table ? p.table() : p.texts);
}

void FeatureTexts::merge(const QString& languageTag, const QHash<QString, QString>& texts) const {
  QHash<QString, QString>& layer = texts_[languageTag];
  for (auto it = texts.begin(); it != texts.end(); ++it) {
    const auto known = layer.constFind(it.key());
    // Equal texts given twice are no clash. With different ones the key is noted and the later
    // text wins.
    if (known != layer.constEnd() && *known != it.value()) clashes_.append(languageTag + u' ' + it.key());
    layer.insert(it.key(), it.value());
  }
}

std::optional<QString> FeatureTexts::text(const QString& key, const QString& languageTag) const {
  const std::lock_guard lock(textsMutex());
  mergePending();
  QStringList tags{languageTag};
  const qsizetype dash = languageTag.indexOf(u'-');
  // A tag without a dash adds nothing here: "de" is looked up in "de", then "en".
  if (dash > 0) tags.append(languageTag.left(dash));
  tags.append(QStringLiteral("en"));
  for (const QString& tag : tags) {
    const auto layer = texts_.constFind(tag);
    if (layer == texts_.cend()) continue;
    const auto it = layer->constFind(key);
    if (it != layer->cend()) return *it;
  }
  return std::nullopt;
}

QStringList FeatureTexts::keys() const {
  const std::lock_guard lock(textsMutex());
  mergePending();
  QStringList keys;
  for (const auto& layer : texts_)
    for (auto it = layer.begin(); it != layer.end(); ++it)
      if (!keys.contains(it.key())) keys.append(it.key());
  keys.sort();
  return keys;
}

QStringList FeatureTexts::clashes() const {
  const std::lock_guard lock(textsMutex());
  mergePending();
  return clashes_;
}

}  // namespace tarn::shell
