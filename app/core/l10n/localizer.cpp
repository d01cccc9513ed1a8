#include "app/core/l10n/localizer.h"

#include "app/core/l10n/message_format.h"

#include <stdexcept>

namespace tarn::core {
namespace {

struct ProcessValues {
  std::optional<QString> currentLocaleTag;
  QString extensionLabelTemplate = QStringLiteral("Ext. ") + QChar(kExtensionPlaceholder);
  std::optional<QString> productNameOverride;
};

ProcessValues& values() {
  static ProcessValues v;
  return v;
}

const char* const kHostProperty = "tarnLocalizerHost";

}  // namespace

QString normalizeTextKey(const QString& key) {
  if (!key.startsWith(QLatin1String("app."))) return key;
  QString out;
  out.reserve(key.size());
  bool first = true;
  bool pieceStart = true;
  for (qsizetype k = 4; k < key.size(); ++k) {
    const QChar c = key[k];
    if (c == u'.' || c == u'_') {
      pieceStart = true;
      continue;
    }
    if (pieceStart && !first) {
      out += c.toUpper();
    } else {
      out += c;
    }
    pieceStart = false;
    first = false;
  }
  if (!out.isEmpty() && out[0] >= u'0' && out[0] <= u'9') out.prepend(u'k');
  return out;
}

QString Localizer::text(const QString& key, const QVariantMap& args) const {
  const auto it = messages_.constFind(normalizeTextKey(key));
  if (it == messages_.constEnd()) return key;
  const QString& message = *it;
  if (!args.contains(QStringLiteral("product")) && message.contains(QLatin1String("{product}"))) {
    QVariantMap withProduct = args;
    QString product;
    const auto& override = values().productNameOverride;
    if (override && !override->isEmpty()) {
      product = *override;
    } else if (auto p = messages_.constFind(QStringLiteral("shellProduct")); p != messages_.constEnd()) {
      product = *p;
    } else {
      product = QString::fromLatin1(kBuiltInProductName);
    }
    withProduct.insert(QStringLiteral("product"), product);
    return renderMessage(message, withProduct, tag_);
  }
  return renderMessage(message, args, tag_);
}

bool isLocalizedKey(const Localizer& localizer, const QString& key) {
  return localizer.messages().contains(normalizeTextKey(key));
}

QString textOr(const TextLookup& lookup, const QString& key, const QString& fallback, const QVariantMap& values) {
  if (lookup) {
    QString found = lookup(key, values);
    if (found != key) return found;
  }
  QString out = fallback;
  for (auto it = values.constBegin(); it != values.constEnd(); ++it)
    out.replace(u'{' + it.key() + u'}', it.value().toString());
  return out;
}

void setCurrentLocale(Localizer& localizer, const QString& tag, QHash<QString, QString> messages) {
  localizer.tag_ = tag;
  localizer.messages_ = std::move(messages);
  values().currentLocaleTag = tag;
  const QString label = localizer.text(QStringLiteral("app.phone.ext"),
                                       {{QStringLiteral("number"), QString(QChar(kExtensionPlaceholder))}});
  if (label.contains(QChar(kExtensionPlaceholder))) values().extensionLabelTemplate = label;
}

std::optional<QString> currentLocaleTag() { return values().currentLocaleTag; }
QString extensionLabelTemplate() { return values().extensionLabelTemplate; }
std::optional<QString> productNameOverride() { return values().productNameOverride; }
void setProductNameOverride(std::optional<QString> name) { values().productNameOverride = std::move(name); }

QString applicationTitle(const Localizer& localizer, const QString& flavourLabel) {
  const auto& override = values().productNameOverride;
  QString product;
  if (override && !override->isEmpty()) {
    product = *override;
  } else if (isLocalizedKey(localizer, QStringLiteral("app.shell.product"))) {
    product = localizer.text(QStringLiteral("app.shell.product"));
  } else {
    // A catalogue without the product text must not put its key into the title.
    product = QString::fromLatin1(kBuiltInProductName);
  }
  return (product + u' ' + flavourLabel).trimmed();
}

LocalizerHost::LocalizerHost(QObject* parent) : QObject(parent) {
  if (parent) parent->setProperty(kHostProperty, QVariant::fromValue(static_cast<QObject*>(this)));
}

void LocalizerHost::setLocalizer(std::shared_ptr<const Localizer> localizer) {
  localizer_ = std::move(localizer);
  emit localizerChanged();
}

std::shared_ptr<const Localizer> Localizer::of(const QObject* context) {
  for (const QObject* o = context; o; o = o->parent()) {
    const LocalizerHost* host = qobject_cast<const LocalizerHost*>(o);
    if (!host) host = qobject_cast<const LocalizerHost*>(o->property(kHostProperty).value<QObject*>());
    if (host && host->localizer()) return host->localizer();
  }
  throw std::logic_error("Localizer.of: no Localizer was provided above this view");
}

}  // namespace tarn::core
