/*
 * Defines the phrase records and works out the whole override map to save after one edit.
 */
#include "app/ai/assistant/assistant_phrases.h"

#include "app/core/records/record_io.h"

namespace tarn::ai {

TARN_RECORD_DEFINE(AssistantPhrase)
TARN_RECORD_DEFINE(AssistantPhrases)

QMap<QString, QString> phraseOverrides(const AssistantPhrases& set, const QString& id, const QString& text) {
  QMap<QString, QString> out;
  for (const AssistantPhrase& p : set.phrases)
    if (p.overridden) out.insert(p.id, p.text);
  const QString own = text.trimmed();
  // The edit applies only to an id found in the set; an unknown id leaves the overrides as they
  // were.
  for (const AssistantPhrase& p : set.phrases) {
    if (p.id != id) continue;
    if (!own.isEmpty() && own != p.defaultText)
      out.insert(id, own);
    else
      out.remove(id);
  }
  return out;
}

}  // namespace tarn::ai
