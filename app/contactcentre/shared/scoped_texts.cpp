/*
 * Completes short text keys with their prefix and looks them up through a replaceable function,
 * falling back to the full key.
 */
#include "app/contactcentre/shared/scoped_texts.h"

#include "app/registry/shell_services.h"

namespace tarn::contactcentre {

QString scopedKey(const QString& key) {
  // The dot is part of the test: "app.title" stays as it is, "apply" becomes "app.apply".
  return key.startsWith(QLatin1String("app.")) ? key : QStringLiteral("app.") + key;
}

QString agentKey(const QString& key) { return QStringLiteral("app.agent.") + key; }

ScopedTexts::ScopedTexts()
    : lookup_([](const QString& key, const QVariantMap& args) {
        const shell::ShellServices* app = shell::shellServices();
        return app ? app->text(key, 0, args) : key;
      }) {}

QString ScopedTexts::tr(const QString& key, const QVariantMap& args) const {
  const QString full = scopedKey(key);
  // Calling an empty Lookup would throw, so the full key is returned instead.
  if (!lookup_) return full;
  const QString text = lookup_(full, args);
  return text.isEmpty() ? full : text;
}

QString agentText(const ScopedTexts& texts, const QString& key, const QVariantMap& args) {
  return texts.tr(agentKey(key), args);
}

}  // namespace tarn::contactcentre
