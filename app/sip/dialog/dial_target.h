#pragma once
// Dial targets and the vendor note of an incoming INVITE: the two small text rules the dialog
// layer shares with the call engine. Pure functions.

#include <QtCore/QString>

#include <optional>

namespace tarn::sip {

// A SIP URI for the trimmed text: a full sip:/sips: URI as it is, "user@host" with "sip:" in
// front, a bare number or user name at `domain`. Throws SipFormatError("not a dialable target").
QString normalizeTarget(const QString& text, const QString& domain);

// The x-velk-note value: percent-decoded (UTF-8, "+" stays), control runs folded to one space,
// trimmed, at most 300 code points. None for an absent, empty or malformed value; never throws.
std::optional<QString> decodeCallNote(const std::optional<QString>& value);

}  // namespace tarn::sip
