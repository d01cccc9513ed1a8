/*
 * Builds the texts of the call exceptions. For each type one helper makes the text, used both by
 * the constructor for what() and by toString(), so the two cannot drift apart. The SIP engine
 * error is the exception: its message is added to what() alone.
 */
#include "app/call/media/call_errors.h"

#include "app/types/enums/text_form.h"

namespace tarn::call {

using types::TextForm;

namespace {
QString sipEngineText(SipEngineErrorKind kind) { return TextForm(u"SipEngineException").add(kind).str(); }

// With unsupported set and the message "no route", the text ends in " unsupported: no route)";
// with neither, the brackets hold the feature's name alone.
QString callFeatureText(CallFeature feature, bool unsupported, const std::optional<QString>& message) {
  QString out = QStringLiteral("CallFeatureException(") + types::memberName(feature);
  if (unsupported) out += QStringLiteral(" unsupported");
  if (message) out += QStringLiteral(": ") + *message;
  return out + u')';
}

QString handoverText(const std::optional<QString>& code) { return TextForm(u"HandoverException").add(code).str(); }

QString playbackText(PlaybackProblem kind, const std::optional<QString>& detail) {
  return TextForm(u"PlaybackException").add(kind).addOptional(detail).str();
}
}  // namespace

// The message is not kept as a field, so toString() gives the kind without it.
SipEngineException::SipEngineException(SipEngineErrorKind kind, const QString& message)
    : std::runtime_error(
          (sipEngineText(kind) + (message.isEmpty() ? QString() : QStringLiteral(": ") + message)).toStdString()),
      kind_(kind) {}

QString SipEngineException::toString() const { return sipEngineText(kind_); }

// The base class is initialised before the members, so the text is built before message is moved
// away. The code is stored but left out of the text.
CallFeatureException::CallFeatureException(CallFeature feature, bool unsupported, std::optional<QString> message,
                                           std::optional<QString> code)
    : std::runtime_error(callFeatureText(feature, unsupported, message).toStdString()),
      feature_(feature),
      unsupported_(unsupported),
      message_(std::move(message)),
      code_(std::move(code)) {}

QString CallFeatureException::toString() const { return callFeatureText(feature_, unsupported_, message_); }

HandoverException::HandoverException(std::optional<QString> code)
    : std::runtime_error(handoverText(code).toStdString()), code_(std::move(code)) {}

QString HandoverException::toString() const { return handoverText(code_); }

PlaybackException::PlaybackException(PlaybackProblem kind, std::optional<QString> detail)
    : std::runtime_error(playbackText(kind, detail).toStdString()), kind_(kind), detail_(std::move(detail)) {}

QString PlaybackException::toString() const { return playbackText(kind_, detail_); }

}  // namespace tarn::call
