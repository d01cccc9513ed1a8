#pragma once
// The texts features bring for keys the shipped catalogue does not have yet, a part of
// FeatureRegistry (registry.texts()): tables by language tag, merged on first read, and the keys
// two registrations gave different texts.
// Threading: filled before the event loop starts; the tables may be merged on a warm-up thread
// (prepare) while the event loop reads texts.

#include <QtCore/QHash>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>
#include <vector>

namespace tarn::shell {

class FeatureTexts {
 public:
  // By language tag ("en" is the fallback for every language). A table given as a function is
  // built when a text is first asked for, not while the program loads (features register
  // before main()).
  using TextTable = QHash<QString, QString> (*)();
  void add(const QString& languageTag, TextTable texts);
  void add(const QString& languageTag, const QHash<QString, QString>& texts);
  // Builds and merges the tables given so far; safe on another thread while the event loop reads
  // texts (the app's start does it on a warm-up thread).
  void prepare() const;
  // The feature text of a key for a language ("de-CH" looks in "de-CH", "de", then "en").
  std::optional<QString> text(const QString& key, const QString& languageTag) const;
  QStringList keys() const;
  // "<language> <key>" for each key that two registrations gave different texts: which one shows
  // would depend on the order features happen to register in.
  QStringList clashes() const;

 private:
  // Tables not merged yet, in registration order (merged on the first read of the texts).
  struct PendingTexts {
    QString languageTag;
    TextTable table = nullptr;
    QHash<QString, QString> texts;
  };
  void mergePending() const;
  void merge(const QString& languageTag, const QHash<QString, QString>& texts) const;
  mutable std::vector<PendingTexts> pending_;
  mutable QHash<QString, QHash<QString, QString>> texts_;  // language tag -> key -> text
  mutable QStringList clashes_;
};

}  // namespace tarn::shell
