#pragma once
// The phrases the assistant says to callers: the server's set (each phrase's default and the
// text in force), and the overrides a save sends after one phrase was edited or reset.
// Threading: any.

#include "app/core/records/record.h"

#include <QtCore/QList>
#include <QtCore/QMap>
#include <QtCore/QString>

namespace tarn::ai {

#define TARN_ASSISTANT_PHRASE(F)          \
  F(QString, defaultText, "default_text") \
  F(QString, id, "id")                    \
  F(bool, overridden, "overridden")       \
  F(QString, text, "text")
struct AssistantPhrase {
  TARN_RECORD(AssistantPhrase, TARN_ASSISTANT_PHRASE)
  TARN_RECORD_JSON(AssistantPhrase)
};

#define TARN_ASSISTANT_PHRASES(F)                 \
  F(QString, locale, "locale")                    \
  F(QList<AssistantPhrase>, phrases, "phrases")   \
  F(QList<QString>, placeholders, "placeholders") \
  F(qint64, version, "version")
struct AssistantPhrases {
  TARN_RECORD(AssistantPhrases, TARN_ASSISTANT_PHRASES)
  TARN_RECORD_JSON(AssistantPhrases)
};

// Every own text of the set, with the edited phrase's own text put in (`text` trimmed, not empty
// and not its default) or taken out (a reset, blank or the default text).
QMap<QString, QString> phraseOverrides(const AssistantPhrases& set, const QString& id, const QString& text);

}  // namespace tarn::ai
