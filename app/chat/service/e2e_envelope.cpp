#include "app/chat/service/e2e_envelope.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QList>

#include <cmath>

namespace tarn::chat {

namespace {

const QString& marker() {
  static const QString m = QString(QChar(0)) + QStringLiteral("velk-e2e\n");
  return m;
}

QString jsonString(const QString& s) {
  const QByteArray doc = QJsonDocument(QJsonArray{s}).toJson(QJsonDocument::Compact);
  return QString::fromUtf8(doc.mid(1, doc.size() - 2));
}

// At most 120 code points; longer quotes keep 119 and end with "…".
QString shortenQuote(const QString& quote) {
  const QList<uint> cps = quote.toUcs4();
  if (cps.size() <= kE2eQuoteMaxCodePoints) return quote;
  return QString::fromUcs4(reinterpret_cast<const char32_t*>(cps.constData()), kE2eQuoteMaxCodePoints - 1) +
         QChar(0x2026);
}

}  // namespace

QString wrapE2eText(const E2eText& content) {
  if (!content.reply) return content.text;
  const E2eReplyRef& r = *content.reply;
  // Written by hand: the key order is part of the format.
  QString reply = QStringLiteral("{\"id\":") + jsonString(r.id);
  if (r.seq) reply += QStringLiteral(",\"seq\":") + QString::number(*r.seq);
  if (r.author) reply += QStringLiteral(",\"author\":") + jsonString(*r.author);
  if (r.quote && !r.quote->isEmpty()) reply += QStringLiteral(",\"quote\":") + jsonString(*r.quote);
  reply += u'}';
  return marker() + QStringLiteral("{\"v\":1,\"text\":") + jsonString(content.text) + QStringLiteral(",\"reply\":") +
         reply + u'}';
}

E2eText unwrapE2eText(const QString& wire) {
  if (!wire.startsWith(marker())) return {wire, std::nullopt};
  const QString rest = wire.mid(marker().size());
  QJsonParseError error;
  const QJsonDocument doc = QJsonDocument::fromJson(rest.toUtf8(), &error);
  if (error.error != QJsonParseError::NoError || !doc.isObject() ||
      !doc.object().value(QStringLiteral("text")).isString())
    return {rest, std::nullopt};
  const QJsonObject o = doc.object();
  E2eText out{o.value(QStringLiteral("text")).toString(), std::nullopt};
  const QJsonValue replyValue = o.value(QStringLiteral("reply"));
  if (!replyValue.isObject()) return out;
  const QJsonObject reply = replyValue.toObject();
  const QJsonValue id = reply.value(QStringLiteral("id"));
  if (!id.isString() || id.toString().isEmpty()) return out;
  E2eReplyRef ref{id.toString(), std::nullopt, std::nullopt, std::nullopt};
  const QJsonValue seq = reply.value(QStringLiteral("seq"));
  // JSON numbers arrive as doubles; only whole numbers count as integers.
  if (seq.isDouble() && std::isfinite(seq.toDouble()) && std::floor(seq.toDouble()) == seq.toDouble() &&
      std::fabs(seq.toDouble()) < 9007199254740992.0)
    ref.seq = static_cast<qint64>(seq.toDouble());
  if (reply.value(QStringLiteral("author")).isString()) ref.author = reply.value(QStringLiteral("author")).toString();
  if (reply.value(QStringLiteral("quote")).isString())
    ref.quote = shortenQuote(reply.value(QStringLiteral("quote")).toString());
  out.reply = ref;
  return out;
}

}  // namespace tarn::chat
