/*
 * Turns directory entries and room titles into two JSON documents, using the same id check and
 * name cleaning for both. exportPeopleOf gathers raw values and the two builders do the cleaning,
 * so an ExportPerson may still hold a blank name or a number with punctuation. An entry that does
 * not pass is left out without an error.
 */
#include "app/core/directory/people_exports.h"

#include <QtCore/QJsonArray>
#include <QtCore/QRegularExpression>

namespace tarn::contacts {

// Removed characters leave no gap: "Ann", a tab and "Lee" become "AnnLee".
std::optional<QString> cleanDisplayName(const std::optional<QString>& name) {
  if (!name) return std::nullopt;
  QString kept;
  kept.reserve(name->size());
  for (const QChar c : *name) {
    const char16_t u = c.unicode();
    if (u <= 0x1F || u == 0x7F || u == 0x200E || u == 0x200F || (u >= 0x202A && u <= 0x202E)) continue;
    kept.append(c);
  }
  kept = kept.trimmed();
  if (kept.isEmpty()) return std::nullopt;
  const QList<uint> points = kept.toUcs4();
  // The cut counts code points, not UTF-16 units, so a surrogate pair is not split. The second
  // trim is for a blank left at the cut: 79 letters, a space and more text end up as the 79
  // letters.
  if (points.size() > 80) kept = QString::fromUcs4(reinterpret_cast<const char32_t*>(points.constData()), 80).trimmed();
  return kept;
}

// Different keys can give the same result: "a.b" and "a/b" both become "a_b".
QString sanitizeCacheKey(const QString& key) {
  QString out = key;
  for (QChar& c : out) {
    const char16_t u = c.unicode();
    const bool keep =
        (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '_' || u == '-';
    if (!keep) c = u'_';
  }
  return out.isEmpty() ? QStringLiteral("default") : out;
}

bool isExportableId(const QString& id) {
  static const QRegularExpression kId(QStringLiteral("^[A-Za-z0-9-]{1,64}$"));
  return kId.match(id).hasMatch();
}

// Punctuation goes before the shape is tested, so "(020) 55-01" gives "0205501". A "+" counts only
// in front, and empty text gives none.
std::optional<QString> exportNumber(const QString& number) {
  static const QRegularExpression kDropped(QStringLiteral("[\\s().\\-/]"));
  static const QRegularExpression kShape(QStringLiteral("^\\+?[0-9]{1,32}$"));
  QString n = number;
  n.remove(kDropped);
  if (!kShape.match(n).hasMatch()) return std::nullopt;
  return n;
}

QList<ExportPerson> exportPeopleOf(const QList<DirectoryEntry>& colleagues) {
  QList<ExportPerson> out;
  out.reserve(colleagues.size());
  for (const DirectoryEntry& e : colleagues) {
    QStringList numbers{e.extension};
    if (e.mobile && !e.mobile->isEmpty()) numbers.append(*e.mobile);
    out.append({e.userId, e.name, numbers});
  }
  return out;
}

QJsonObject buildRecipientsJson(const QList<ExportPerson>& people) {
  QJsonArray out;
  for (const ExportPerson& p : people) {
    // The limit counts written people, so skipped ones take no place.
    if (out.size() >= kExportPeopleLimit) break;
    const std::optional<QString> name = cleanDisplayName(p.name);
    if (!isExportableId(p.id) || !name) continue;
    QStringList numbers;
    for (const QString& raw : p.numbers) {
      // Repeats are found after cleaning: "12-34" and "1234" are one number. The cut to four comes
      // last, and a person with no usable number is still written with an empty "x".
      const std::optional<QString> n = exportNumber(raw);
      if (n && !numbers.contains(*n)) numbers.append(*n);
    }
    out.append(QJsonObject{{QStringLiteral("id"), p.id},
                           {QStringLiteral("n"), *name},
                           {QStringLiteral("x"), QJsonArray::fromStringList(numbers.mid(0, 4))}});
  }
  return QJsonObject{{QStringLiteral("v"), 1}, {QStringLiteral("people"), out}};
}

QJsonObject buildPeopleJson(const QList<ExportPerson>& people, const QList<std::pair<QString, QString>>& rooms,
                            const QSet<QString>& withPicture) {
  QJsonObject persons;
  for (const ExportPerson& p : people) {
    if (persons.size() >= kExportPeopleLimit) break;
    const std::optional<QString> name = cleanDisplayName(p.name);
    if (!isExportableId(p.id) || !name) continue;
    // Keyed by id: a repeated id replaces the earlier entry and does not add to the size tested
    // above.
    persons.insert(p.id, QJsonObject{{QStringLiteral("n"), *name}, {QStringLiteral("p"), withPicture.contains(p.id)}});
  }
  QJsonObject titled;
  for (const auto& [id, title] : rooms) {
    if (titled.size() >= kExportRoomsLimit) break;
    const std::optional<QString> t = cleanDisplayName(title);
    if (!isExportableId(id) || !t) continue;
    titled.insert(id, QJsonObject{{QStringLiteral("t"), *t}, {QStringLiteral("g"), true}});
  }
  return QJsonObject{{QStringLiteral("v"), 1}, {QStringLiteral("people"), persons}, {QStringLiteral("rooms"), titled}};
}

const platform::Provider<std::optional<QString>> sharedExportFolderProvider(
    QStringLiteral("sharedExportFolderProvider"), [](platform::Ref&) { return std::optional<QString>(); });

const platform::Provider<bool> recipientsExportEnabledProvider(QStringLiteral("recipientsExportEnabledProvider"),
                                                               [](platform::Ref&) { return false; });

}  // namespace tarn::contacts
