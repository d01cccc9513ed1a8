#include "app/chat/model/text_pieces.h"

#include "app/types/enums/text_form.h"

namespace tarn::chat {

using types::TextForm;

QString MentionPiece::toString() const { return TextForm(u"MentionSegment").add(text).add(mention).str(); }

QString LinkPiece::toString() const {
  return TextForm(u"LinkSegment").add(text).add(target ? target->toString() : QStringLiteral("null")).str();
}

QString MdSpan::toString() const { return types::styledRunText(bold, italic, code, text); }

}  // namespace tarn::chat
