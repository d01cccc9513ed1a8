#include "app/chat/model/stickers.h"

#include "app/chat/model/chat_record_io.h"

#include <algorithm>

namespace tarn::chat {

namespace {
struct Common {
  QString id;
  ChatGif gif;
  qint64 version = 1;
};

Common readCommon(const QJsonObject& o, const QString& name) {
  Common c;
  const QJsonValue id = o.value(QLatin1String("id"));
  const io::Slot idSlot(name, "id");
  if (id.isUndefined() || id.isNull()) idSlot.fail("is missing");
  c.id = core::records::readText(idSlot, id);
  const QJsonValue gif = o.value(QLatin1String("gif"));
  const io::Slot gifSlot(name, "gif");
  if (gif.isUndefined() || gif.isNull()) gifSlot.fail("is missing");
  c.gif = io::Field<ChatGif>::read(gifSlot, gif);
  const QJsonValue version = o.value(QLatin1String("version"));
  if (!version.isUndefined() && !version.isNull()) c.version = io::readTruncated(io::Slot(name, "version"), version);
  return c;
}

std::optional<ChatTime> lenientTime(const QJsonValue& v) {
  if (!v.isString()) return std::nullopt;
  return ChatTime::parse(v.toString());
}
}  // namespace

MySticker MySticker::fromJson(const QJsonObject& o) {
  Common c = readCommon(o, QStringLiteral("MySticker"));
  return {std::move(c.id), std::move(c.gif), c.version};
}

StickerRef StickerRef::fromJson(const QJsonObject& o) {
  Common c = readCommon(o, QStringLiteral("StickerRef"));
  return {std::move(c.id), std::move(c.gif), c.version, lenientTime(o.value(QLatin1String("favourite_at"))),
          lenientTime(o.value(QLatin1String("last_sent_at")))};
}

void sortNewestFirst(QList<StickerRef>& list, std::optional<ChatTime> StickerRef::*time) {
  const auto at = [time](const StickerRef& s) { return (s.*time) ? (s.*time)->micros() : 0; };
  std::stable_sort(list.begin(), list.end(), [&](const StickerRef& a, const StickerRef& b) { return at(a) > at(b); });
}

}  // namespace tarn::chat
