#include "app/core/accounts/saved_accounts.h"

#include "app/core/records/record_io.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

namespace tarn::core {

namespace {

// Writes a JSON string literal; the stored text keeps the member order the format fixes.
QString quoted(const QString& s) {
  const QByteArray doc = QJsonDocument(QJsonArray{s}).toJson(QJsonDocument::Compact);
  return QString::fromUtf8(doc.mid(1, doc.size() - 2));
}

}  // namespace

TARN_RECORD_DEFINE_TEXT(SavedAccount)
TARN_RECORD_DEFINE_TEXT(AccountList)

SavedAccount SavedAccount::withFields(std::optional<QString> s, std::optional<QString> l,
                                      std::optional<QString> e) const {
  SavedAccount copy = *this;
  if (s) copy.serverUrl = *s;
  if (l) copy.login = *l;
  if (e) copy.extension = *e;
  return copy;
}

QString SavedAccount::toJsonText() const {
  QString out = QStringLiteral("{\"id\":") + quoted(id) + QStringLiteral(",\"s\":") + quoted(serverUrl);
  if (!login.isEmpty()) out += QStringLiteral(",\"l\":") + quoted(login);
  if (!extension.isEmpty()) out += QStringLiteral(",\"e\":") + quoted(extension);
  return out + u'}';
}

AccountList AccountList::fromJson(const std::optional<QString>& text) {
  AccountList list;
  if (!text || text->isEmpty()) return list;
  const QJsonDocument doc = QJsonDocument::fromJson(text->toUtf8());
  if (!doc.isObject()) return list;
  const QJsonObject o = doc.object();
  const QJsonValue accounts = o.value(QStringLiteral("accounts"));
  if (accounts.isArray()) {
    for (const QJsonValue& v : accounts.toArray()) {
      if (!v.isObject()) continue;
      const QJsonObject a = v.toObject();
      const QJsonValue id = a.value(QStringLiteral("id"));
      const QJsonValue s = a.value(QStringLiteral("s"));
      if (!id.isString() || id.toString().isEmpty() || !s.isString()) continue;
      SavedAccount account{id.toString(), s.toString(), {}, {}};
      if (a.value(QStringLiteral("l")).isString()) account.login = a.value(QStringLiteral("l")).toString();
      if (a.value(QStringLiteral("e")).isString()) account.extension = a.value(QStringLiteral("e")).toString();
      list.accounts.append(account);
    }
  }
  auto keptId = [&](const char* key) -> std::optional<QString> {
    const QJsonValue v = o.value(QLatin1String(key));
    if (!v.isString() || !list.find(v.toString())) return std::nullopt;
    return v.toString();
  };
  list.active = keptId("active");
  list.defaultId = keptId("default");
  return list;
}

QString AccountList::toJson() const {
  QString out = QStringLiteral("{\"accounts\":[");
  for (qsizetype i = 0; i < accounts.size(); ++i) {
    if (i) out += u',';
    out += accounts[i].toJsonText();
  }
  out += u']';
  if (active) out += QStringLiteral(",\"active\":") + quoted(*active);
  if (defaultId) out += QStringLiteral(",\"default\":") + quoted(*defaultId);
  return out + u'}';
}

std::optional<SavedAccount> AccountList::find(const std::optional<QString>& id) const {
  if (!id) return std::nullopt;
  for (const SavedAccount& a : accounts)
    if (a.id == *id) return a;
  return std::nullopt;
}

AccountList AccountList::withActive(const QString& id, bool makeDefault) const {
  AccountList copy = *this;
  copy.active = id;
  if (makeDefault) copy.defaultId = id;
  return copy;
}

AccountList AccountList::upsert(const SavedAccount& account) const {
  AccountList copy = *this;
  bool replaced = false;
  for (SavedAccount& a : copy.accounts) {
    if (a.id == account.id) {
      a = account;
      replaced = true;
      break;
    }
  }
  if (!replaced) copy.accounts.append(account);
  if (!copy.defaultId) copy.defaultId = account.id;
  return copy;
}

AccountList AccountList::remove(const QString& id) const {
  AccountList copy = *this;
  copy.accounts.removeIf([&](const SavedAccount& a) { return a.id == id; });
  const std::optional<QString> first =
      copy.accounts.isEmpty() ? std::nullopt : std::optional<QString>(copy.accounts.first().id);
  if (copy.active == id) copy.active = first;
  if (copy.defaultId == id) copy.defaultId = first;
  return copy;
}

std::optional<QString> AccountList::preferredId() const {
  if (defaultId) return defaultId;
  if (active) return active;
  if (!accounts.isEmpty()) return accounts.first().id;
  return std::nullopt;
}

QString AccountList::nextId() const {
  qsizetype n = accounts.size() + 1;
  while (find(QStringLiteral("a%1").arg(n))) ++n;
  return QStringLiteral("a%1").arg(n);
}

QString accountKeyPrefix(const std::optional<QString>& accountId) {
  return accountId ? QStringLiteral("velk.acct.") + *accountId + u'.' : QStringLiteral("velk.");
}

}  // namespace tarn::core
