#pragma once
// ScopedTexts: the text lookup a view takes once, for its short keys. tr() puts "app." in front
// of a key that does not begin with it (the test is on the beginning only); agentText() looks
// under "app.agent.". A missing text shows the looked-up key, as the run's catalogue does.
// Threading: event loop only.

#include <QtCore/QString>
#include <QtCore/QVariantMap>

#include <functional>

namespace tarn::contactcentre {

// "app." + key unless the key begins with "app.".
QString scopedKey(const QString& key);
// "app.agent." + key.
QString agentKey(const QString& key);

class ScopedTexts {
 public:
  using Lookup = std::function<QString(const QString& fullKey, const QVariantMap& args)>;
  // The run's catalogue (the key itself without a running shell).
  ScopedTexts();
  explicit ScopedTexts(Lookup lookup) : lookup_(std::move(lookup)) {}
  QString tr(const QString& key, const QVariantMap& args = {}) const;

 private:
  Lookup lookup_;
};

QString agentText(const ScopedTexts& texts, const QString& key, const QVariantMap& args = {});

}  // namespace tarn::contactcentre
