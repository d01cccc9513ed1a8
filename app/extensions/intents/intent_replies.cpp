/*
 * Turns already loaded directory, presence and status data into reply items and sentences, and
 * finds single statuses or colleagues. The functions keep no state between calls, and sentences
 * come from the text function the caller passes in. Names are matched and sorted in lower case but
 * returned as they were stored.
 */
#include "app/extensions/intents/intent_replies.h"

#include "app/call/phone/deferred_dialer.h"

#include <algorithm>

namespace tarn::extensions {

namespace {

QVariantMap numberAndName(const QString& number, const QString& name) {
  return {{QStringLiteral("number"), number}, {QStringLiteral("name"), name}};
}

// Names that differ only in case count as equal here, so the stable sorts keep them in their
// incoming order. The comparison goes by character code, not by the rules of a locale.
bool byFoldedName(const QString& a, const QString& b) { return a.toLower() < b.toLower(); }

}  // namespace

bool isAssistantCommand(const QString& command) {
  return command.startsWith(u"assistant") || command == u"deviceDndAssistant";
}

std::optional<QVariantList> matchColleagues(const QList<contacts::DirectoryEntry>& colleagues, const QVariant& query) {
  // An absent or null query passes and becomes the empty string below, which lists everyone who
  // has an extension. A number such as 42 is refused.
  if (query.isValid() && !query.isNull() && query.typeId() != QMetaType::QString) return std::nullopt;
  const QString q = query.toString().trimmed().toLower();
  QList<contacts::DirectoryEntry> kept;
  for (const contacts::DirectoryEntry& c : colleagues) {
    if (c.extension.isEmpty()) continue;
    // The empty query skips the filter. Otherwise either field is enough: " 12 " is trimmed to
    // "12" and matches the extension 3120.
    if (!q.isEmpty() && !c.name.toLower().contains(q) && !c.extension.contains(q)) continue;
    kept.append(c);
  }
  std::stable_sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) { return byFoldedName(a.name, b.name); });
  QVariantList items;
  // The limit is applied after sorting, so a long result keeps the first 50 by name rather than
  // the first 50 of the directory.
  for (qsizetype i = 0; i < kept.size() && i < 50; ++i) items.append(numberAndName(kept[i].extension, kept[i].name));
  return items;
}

QVariantList statusItems(const core::StatusState& state) {
  static const QStringList kKnown{QStringLiteral("available"),     QStringLiteral("away"),
                                  QStringLiteral("dnd"),           QStringLiteral("lunch"),
                                  QStringLiteral("business_trip"), QStringLiteral("custom")};
  QVariantList items;
  for (const core::StatusDefinition& s : state.statuses) {
    QVariantMap item{{QStringLiteral("id"), s.id},
                     {QStringLiteral("name"), s.name},
                     {QStringLiteral("kind"), kKnown.contains(s.kind) ? s.kind : QStringLiteral("custom")}};
    // Other statuses lack this key altogether, so a reader tests for its presence.
    if (s.id == state.currentStatusId) item.insert(QStringLiteral("current"), QStringLiteral("1"));
    items.append(item);
  }
  return items;
}

QString onCallText(const IntentTexts& texts, const QString& localeTag, const QList<contacts::PresenceEntry>& presence,
                   const QList<contacts::DirectoryEntry>& colleagues, const QString& ownUserId) {
  QHash<QString, QString> names;
  for (const contacts::DirectoryEntry& c : colleagues) names.insert(c.userId, c.name);
  QStringList onCall;
  for (const contacts::PresenceEntry& p : presence) {
    // The lookup also filters: someone on a call who is not among the colleagues, or has no name
    // there, yields an empty string and is skipped.
    const QString name = names.value(p.userId);
    if (p.onCall && p.userId != ownUserId && !name.isEmpty()) onCall.append(name);
  }
  if (onCall.isEmpty()) return texts(QStringLiteral("app.siri.on_call_none"), {});
  std::stable_sort(onCall.begin(), onCall.end(), byFoldedName);
  // Only the part before the first "-" or "_" counts, so "zh-Hant" and "zh_TW" both give "zh".
  const QString language = localeTag.section(QRegularExpression(QStringLiteral("[-_]")), 0, 0);
  const QString separator = language == u"zh" || language == u"ja" ? QStringLiteral("\u3001") : QStringLiteral(", ");
  const QString joined = onCall.mid(0, 5).join(separator);
  // The count covers only those not named: with seven people on a call, five are named and the
  // count is 2.
  if (onCall.size() > 5)
    return texts(QStringLiteral("app.siri.on_call_more"),
                 {{QStringLiteral("names"), joined}, {QStringLiteral("count"), onCall.size() - 5}});
  return texts(QStringLiteral("app.siri.on_call_some"), {{QStringLiteral("names"), joined}});
}

IntentReply screenedCallReply(const IntentTexts& texts, const QString& peer, const QString& peerName,
                              const QString& summary) {
  const QString number = peer.trimmed();
  QString name = peerName.trimmed();
  // The order of the fallbacks matters: the number replaces a blank name first, and the withheld
  // text is used only when both are blank.
  if (name.isEmpty()) name = number;
  if (name.isEmpty()) name = texts(QStringLiteral("app.siri.screened_withheld"), {});
  const QString said = summary.trimmed();
  const QString text = said.isEmpty()
                           ? texts(QStringLiteral("app.siri.screened_last_plain"), {{QStringLiteral("name"), name}})
                           : texts(QStringLiteral("app.siri.screened_last"),
                                   {{QStringLiteral("name"), name}, {QStringLiteral("summary"), said}});
  QVariantList items;
  if (!number.isEmpty()) items.append(numberAndName(number, name));
  return {{QStringLiteral("ok"), true}, {QStringLiteral("text"), text}, {QStringLiteral("items"), items}};
}

// The kind is compared as stored, so an unknown kind that statusItems shows as "custom" is not
// found by asking for "custom".
std::optional<core::StatusDefinition> firstStatusOfKind(const core::StatusState& state, const QString& kind) {
  for (const core::StatusDefinition& s : state.statuses)
    if (s.kind == kind) return s;
  return std::nullopt;
}

std::optional<contacts::DirectoryEntry> findColleagueByName(const QList<contacts::DirectoryEntry>& colleagues,
                                                            const QString& name) {
  const QString wanted = name.trimmed().toLower();
  // Every name contains the empty string, so without this check a blank name would select the only
  // dialable colleague.
  if (wanted.isEmpty()) return std::nullopt;
  QList<contacts::DirectoryEntry> exact, partial;
  for (const contacts::DirectoryEntry& c : colleagues) {
    // Filtering before counting means a namesake without a dialable extension does not make the
    // name ambiguous.
    if (!call::cleanDialNumber(c.extension)) continue;
    const QString folded = c.name.toLower();
    if (folded.trimmed() == wanted) exact.append(c);
    if (folded.contains(wanted)) partial.append(c);
  }
  // An exact match is also in the partial list, so it is tried first: "ann" picks "Ann" although
  // "Anna" holds it too. With only "Anna" and "Joanne" there are two partial matches and the
  // answer is none.
  if (exact.size() == 1) return exact.first();
  if (exact.isEmpty() && partial.size() == 1) return partial.first();
  return std::nullopt;
}

}  // namespace tarn::extensions
