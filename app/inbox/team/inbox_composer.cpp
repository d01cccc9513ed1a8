/*
 * Turns the raw text, file names and attachment records of the composer and message list into
 * small values that a caller can show or act on. A slash command goes from slashQueryOf to
 * slashSuggestions or resolveSlash, then the chosen body goes through fillPlaceholders and
 * appliedReplyText. The media functions stand apart from that path and decide by capability, size,
 * MIME type and name. The order of the checks matters, since the first one that holds gives the
 * answer. The only state kept between calls is constant: compiled patterns and a lookup table.
 */
#include "app/inbox/team/inbox_composer.h"

#include "app/chat/public/file_kinds.h"

#include <QtCore/QRegularExpression>

#include <algorithm>

namespace tarn::inbox {

qsizetype channelLimit(const QString& channelKind) { return channelKind == u"whatsapp" ? 65536 : 4096; }

std::optional<CounterText> counterText(const QString& channelKind, qsizetype length) {
  const qsizetype limit = channelLimit(channelKind);
  // The count here is the number of 4096-long parts, rounded up: 4097 gives 8192 / 4096 = 2, and
  // 8193 gives 3. max stays 0 because this line shows no limit.
  if (channelKind == u"whatsapp" && length > 4096)
    return CounterText{QStringLiteral("app.convo.wa_split"), (length + 4095) / 4096, 0};
  // Starts at nine tenths of the limit, rounded up: for 4096 that is 36873 / 10 = 3687. WhatsApp
  // texts never get this line, as the split line above takes them first.
  if (length >= (limit * 9 + 9) / 10) return CounterText{QStringLiteral("app.convo.chars_of"), length, limit};
  return std::nullopt;
}

std::optional<QString> slashQueryOf(const QString& text) {
  static const QRegularExpression re(QStringLiteral("^/([a-z0-9_-]*)$"), QRegularExpression::CaseInsensitiveOption);
  const QRegularExpressionMatch m = re.match(text);
  if (!m.hasMatch()) return std::nullopt;
  return m.captured(1).toLower();
}

QList<QuickReply> slashSuggestions(const QList<QuickReply>& saved, const QString& query) {
  QList<QuickReply> out;
  // An empty query, from a lone "/", is a prefix of every shortcut, so all quick replies that have
  // one qualify.
  for (const QuickReply& r : saved)
    if (r.kind == u"quick_reply" && r.shortcut && r.shortcut->startsWith(query)) out.append(r);
  // The comparator dereferences shortcut without a test, which relies on the filter above. Being
  // stable, the sort keeps replies with equal shortcuts in saved order.
  std::stable_sort(out.begin(), out.end(), [](const QuickReply& a, const QuickReply& b) {
    return a.shortcut->size() != b.shortcut->size() ? a.shortcut->size() < b.shortcut->size()
                                                    : *a.shortcut < *b.shortcut;
  });
  if (out.size() > 6) out.resize(6);
  return out;
}

std::optional<QuickReply> resolveSlash(const QList<QuickReply>& saved, const QString& text) {
  const std::optional<QString> query = slashQueryOf(text);
  if (!query) return std::nullopt;
  for (const QuickReply& r : saved)
    if (r.kind == u"quick_reply" && r.shortcut == *query) return r;
  // A lone "/" also lands here and picks the reply with the shortest shortcut.
  const QList<QuickReply> s = slashSuggestions(saved, *query);
  if (s.isEmpty()) return std::nullopt;
  return s.first();
}

// Goes over the body once, copying the text between matches. Inserted names are not scanned again,
// so a contact called "{{agent}}" stays as it is.
QString fillPlaceholders(const QString& body, const QString& agent, const QString& contact) {
  static const QRegularExpression re(QStringLiteral(R"(\{\{\s*(contact|agent)\s*\}\})"));
  QString out;
  qsizetype last = 0;
  for (QRegularExpressionMatchIterator it = re.globalMatch(body); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    out += body.mid(last, m.capturedStart() - last);
    out += m.captured(1) == u"contact" ? contact : agent;
    last = m.capturedEnd();
  }
  return out + body.mid(last);
}

// Matches any name between the braces, known or not, and keeps the blanks inside, so "{{x}}" and
// "{{ x }}" count as two.
QStringList unfilledPlaceholders(const QString& text) {
  static const QRegularExpression re(QStringLiteral(R"(\{\{[^}]*\}\})"));
  QStringList out;
  for (QRegularExpressionMatchIterator it = re.globalMatch(text); it.hasNext();) {
    const QString m = it.next().captured(0);
    if (!out.contains(m)) out.append(m);
  }
  return out;
}

// A slash command or blank text is replaced. Other text keeps its start, loses its trailing blanks
// and gets the reply on a new line: "Hello  " and "Bye" give "Hello\nBye".
QString appliedReplyText(const QString& current, const QString& filled) {
  if (slashQueryOf(current) || current.trimmed().isEmpty()) return filled;
  QString kept = current;
  while (!kept.isEmpty() && kept.back().isSpace()) kept.chop(1);
  return kept + u'\n' + filled;
}

QString mediaKindOfFileName(const QString& name) {
  // Only the part after the last dot counts: "a.tar.gz" is judged by "gz" and becomes a document,
  // as does a name without a dot.
  const qsizetype dot = name.lastIndexOf(u'.');
  const QString ext = dot < 0 ? QString() : name.mid(dot + 1).toLower();
  if (QStringList{"jpg", "jpeg", "png", "gif", "webp", "heic", "heif"}.contains(ext)) return QStringLiteral("photo");
  if (QStringList{"mp4", "mov", "m4v", "webm", "3gp"}.contains(ext)) return QStringLiteral("video");
  if (QStringList{"mp3", "m4a", "aac", "ogg", "oga", "opus", "wav", "amr"}.contains(ext))
    return QStringLiteral("audio");
  return QStringLiteral("document");
}

InboxMediaPlan mediaPlan(const std::optional<InboxMediaCapabilities>& caps, const QString& kind) {
  // Capabilities that are not known yet count as permission, here and in canAttachMedia.
  if (!caps || caps->mediaKinds.contains(kind)) return InboxMediaPlan::file;
  return caps->linkFallback ? InboxMediaPlan::link : InboxMediaPlan::refuse;
}

bool canAttachMedia(const std::optional<InboxMediaCapabilities>& caps) {
  return !caps || !caps->mediaKinds.isEmpty() || caps->linkFallback;
}

MessageMedia messageMediaOf(const std::optional<InboxAttachment>& a) {
  if (!a) return MessageMedia::none;
  // A missing size counts as 0, so it passes the size checks. An image above 5 MiB, or a video or
  // audio above 16 MiB, falls through to document.
  const qint64 size = a->sizeBytes.value_or(0);
  const QString type = a->contentType.value_or(QString()).toLower();
  const QString name = a->fileName.value_or(QString());
  if (size <= 5242880 && chat::media::isImageFile(name, a->contentType.value_or(QString()))) return MessageMedia::image;
  // The file name is consulted only when there is no content type; a declared type that is not
  // video outweighs the extension.
  if (size <= 16777216 &&
      (a->kind == u"video" || type.startsWith(u"video/") || (type.isEmpty() && chat::media::isVideoFileName(name))))
    return MessageMedia::video;
  if (size <= 16777216 && (a->kind == u"audio" || a->kind == u"voice" || type.startsWith(u"audio/")))
    return MessageMedia::audio;
  return MessageMedia::document;
}

// A declared audio type wins, trimmed and lower-cased. Otherwise the name's ending decides, so
// "clip.OGA" sent as application/octet-stream plays as audio/ogg.
QString audioMimeTypeOf(const InboxAttachment& a) {
  const QString type = a.contentType.value_or(QString()).trimmed().toLower();
  if (type.startsWith(u"audio/")) return type;
  const QString name = a.fileName.value_or(QString()).toLower();
  static const QList<std::pair<QString, QString>> byEnd{
      {".mp3", "audio/mpeg"}, {".m4a", "audio/mp4"}, {".aac", "audio/mp4"}, {".wav", "audio/wav"},
      {".ogg", "audio/ogg"},  {".oga", "audio/ogg"}, {".opus", "audio/ogg"}};
  for (const auto& [end, mime] : byEnd)
    if (name.endsWith(end)) return mime;
  return QStringLiteral("audio/mpeg");
}

// The comparison is case-sensitive, and a status outside these groups gets no tick.
QString deliveryOf(const QString& status) {
  if (QStringList{"queued", "sending", "pending", "accepted"}.contains(status)) return QStringLiteral("pending");
  if (status == u"sent") return QStringLiteral("sent");
  if (status == u"delivered") return QStringLiteral("delivered");
  if (status == u"read" || status == u"seen") return QStringLiteral("read");
  if (QStringList{"failed", "undelivered", "rejected"}.contains(status)) return QStringLiteral("failed");
  return {};
}

}  // namespace tarn::inbox
