/*
 * Reads optional facts from the headers of an INVITE into one plain struct. Each field is filled
 * independently, so a header that does not fit leaves its own field empty and the others
 * untouched.
 */
#include "app/sip/dialog/incoming_invite_facts.h"

#include "app/sip/dialog/dial_target.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QStringList>

namespace tarn::sip {

namespace {

std::optional<QString> vendorUuid(const std::optional<QString>& value) {
  static const QRegularExpression uuid(
      QStringLiteral("^[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}$"));
  if (!value) return std::nullopt;
  const QString v = value->trimmed();
  if (!uuid.match(v).hasMatch()) return std::nullopt;
  return v.toLower();
}

}  // namespace

IncomingInviteFacts readIncomingInviteFacts(const SipMessage& invite) {
  IncomingInviteFacts f;
  f.callUuid = vendorUuid(invite.header(u"x-velk-call-uuid"));
  f.screenedId = vendorUuid(invite.header(u"x-velk-screened"));
  f.note = decodeCallNote(invite.header(u"x-velk-note"));
  f.autoAnswer = isAutoAnswerRequested(invite);
  f.verstat = parseVerstat(invite);
  return f;
}

bool isAutoAnswerRequested(const SipMessage& invite) {
  if (invite.headerValues(u"alert-info").join(u',').toLower().contains(u"info=alert-autoanswer")) return true;
  // The lookahead accepts "answer-after=0" but not "answer-after=05"; the header text is
  // lower-cased before matching.
  static const QRegularExpression after(QStringLiteral("answer-after=0(?![0-9])"));
  if (after.match(invite.headerValues(u"call-info").join(u',').toLower()).hasMatch()) return true;
  const auto mode = invite.header(u"answer-mode");
  return mode && mode->trimmed().toLower() == u"auto";
}

std::optional<QString> parseVerstat(const SipMessage& invite) {
  // The parameter must stand in the user part, before the "@": "<sip:100;verstat=Passed@host>"
  // gives "Passed", with its case kept.
  static const QRegularExpression re(QStringLiteral("sips?:[^@>]*;verstat=([A-Za-z0-9\\-]+)[^@>]*@"),
                                     QRegularExpression::CaseInsensitiveOption);
  // P-Asserted-Identity, when present, is the only source: if it has no verstat, From is not
  // tried.
  const auto source =
      invite.header(u"p-asserted-identity") ? invite.header(u"p-asserted-identity") : invite.header(u"from");
  if (!source) return std::nullopt;
  const auto m = re.match(*source);
  if (!m.hasMatch()) return std::nullopt;
  return m.captured(1);
}

}  // namespace tarn::sip
