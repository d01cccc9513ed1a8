#pragma once
// The merged text catalogue of one language and the process-wide values tied to it.
// Threading: everything here is used on the UI event loop; a Localizer is immutable once
// published and is shared as std::shared_ptr<const Localizer>.

#include <QtCore/QHash>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QVariantMap>

#include <functional>
#include <memory>
#include <optional>

namespace tarn::core {

// Catalogue key of a text key: "app.chat_x.e2e_notice" -> "chatXE2eNotice"; keys outside
// "app." are returned unchanged.
QString normalizeTextKey(const QString& key);

inline constexpr char16_t kExtensionPlaceholder = u'\u0001';
inline constexpr const char* kBuiltInProductName = "TarnPhone";

class Localizer {
 public:
  Localizer() = default;

  const QString& tag() const { return tag_; }
  const QHash<QString, QString>& messages() const { return messages_; }

  // Rendered text of a key; a missing key gives the key itself.
  QString text(const QString& key, const QVariantMap& args = {}) const;

  // The Localizer the view layer loaded, looked up from a context object (itself or an
  // ancestor holding a LocalizerHost). Throws std::logic_error when none was provided.
  static std::shared_ptr<const Localizer> of(const QObject* context);

 private:
  friend void setCurrentLocale(Localizer& localizer, const QString& tag, QHash<QString, QString> messages);
  QString tag_;
  QHash<QString, QString> messages_;
};

bool isLocalizedKey(const Localizer& localizer, const QString& key);

// A text lookup that answers the key itself for a key its catalogue does not hold, as
// Localizer::text and the shell's text do.
using TextLookup = std::function<QString(const QString& key, const QVariantMap& values)>;
// The catalogue's text of the key with its named values; without one (or without a lookup) the
// English fallback with every "{name}" replaced by that value's text, other placeholders kept.
QString textOr(const TextLookup& lookup, const QString& key, const QString& fallback, const QVariantMap& values = {});

// Fills the Localizer and publishes it: currentLocaleTag and extensionLabelTemplate follow it.
void setCurrentLocale(Localizer& localizer, const QString& tag, QHash<QString, QString> messages);

// Process-wide values (UI event loop only).
std::optional<QString> currentLocaleTag();
QString extensionLabelTemplate();
std::optional<QString> productNameOverride();
void setProductNameOverride(std::optional<QString> name);

// Window and task-switcher title: product name, a blank and the flavour label, trimmed.
QString applicationTitle(const Localizer& localizer, const QString& flavourLabel);

// Holds the view layer's current Localizer for the objects below it (see Localizer::of).
class LocalizerHost : public QObject {
  Q_OBJECT
 public:
  explicit LocalizerHost(QObject* parent = nullptr);
  std::shared_ptr<const Localizer> localizer() const { return localizer_; }
  void setLocalizer(std::shared_ptr<const Localizer> localizer);

 signals:
  void localizerChanged();

 private:
  std::shared_ptr<const Localizer> localizer_;
};

}  // namespace tarn::core
