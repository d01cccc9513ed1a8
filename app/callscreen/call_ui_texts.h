#pragma once
// CallUiTexts: the text lookup of the in-call screens. The server's catalogue wins; without it
// (not loaded, older than the client) a built-in English table keeps the call screens readable,
// and a key in neither shows as itself. Placeholders are filled by plain replacement on the
// built-in path; the one plural text goes through the message formatter first.
// Threading: event loop only.

#include <QtCore/QString>
#include <QtCore/QVariantMap>

#include <functional>
#include <optional>

namespace tarn::call::ui {

class CallUiTexts {
 public:
  // Answers the catalogue's rendered text when the catalogue holds the key, else none.
  using Catalogue = std::function<std::optional<QString>(const QString& key, const QVariantMap& args)>;

  CallUiTexts() = default;
  explicit CallUiTexts(Catalogue catalogue) : catalogue_(std::move(catalogue)) {}

  QString text(const QString& key, const QVariantMap& args = {}) const;

  // The built-in English text of a key, if the table has one.
  static std::optional<QString> builtIn(const QString& key);
  static int builtInCount();

 private:
  Catalogue catalogue_;
};

// The app's text lookup (the shell's catalogue and the features' texts; the key itself for a
// key it does not know), installed by the QML side of the call screens. Without it every key
// shows as itself.
using AppText = std::function<QString(const QString& key, const QVariantMap& args)>;
void installAppText(AppText text);
QString appText(const QString& key, const QVariantMap& args = {});
// The app's lookup as the call texts' catalogue.
CallUiTexts::Catalogue appCatalogue();

}  // namespace tarn::call::ui
