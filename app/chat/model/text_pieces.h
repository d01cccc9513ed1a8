#pragma once
// Pieces of a message body as the conversation views draw them: mention pieces (an "@" and a
// mentioned name), link pieces (text with an optional target) and styled spans of card text.
// Immutable values with value equality and a text form.

#include "app/types/enums/value_record.h"

#include <QtCore/QString>
#include <QtCore/QUrl>

#include <optional>

namespace tarn::chat {

// Text of a body, split at mentions.
struct MentionPiece {
  QString text;
  bool mention = false;

  QString toString() const;  // "MentionSegment(@Ops Desk, true)"
  auto fields() const { return std::tie(text, mention); }
  TARN_VALUE_RECORD(MentionPiece)
};
using MentionSegment = MentionPiece;

// Text of a body, split at web addresses, e-mail addresses and phone numbers.
struct LinkPiece {
  QString text;
  std::optional<QUrl> target;  // none for plain text

  QString toString() const;  // "LinkSegment(www.example.org, https://www.example.org)"
  auto fields() const { return std::tie(text, target); }
  TARN_VALUE_RECORD(LinkPiece)
};
using LinkSegment = LinkPiece;

// One stretch of styled card text.
struct MdSpan {
  QString text;
  bool bold = false;
  bool italic = false;
  bool code = false;

  QString toString() const;  // "bi(text)": a letter for each flag set, then the text
  auto fields() const { return std::tie(text, bold, italic, code); }
  TARN_VALUE_RECORD(MdSpan)
};

}  // namespace tarn::chat
