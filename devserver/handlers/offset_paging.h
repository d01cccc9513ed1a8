#pragma once
// Cursor paging as the server answers it: "limit" 1..200 (50 when absent), "cursor" "o<offset>"
// from the previous page's "next_cursor"; anything else is a 400. A page is {items, next_cursor},
// the cursor null on the last page.
#include "devserver/dev_server.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>

#include <optional>

namespace tarn::devserver {

// The offset and limit of the request, or the 400 to answer.
inline std::optional<Reply> offsetPaging(const Request& r, int& offset, int& limit) {
  bool ok = true;
  const QString limitText = r.queryValue(QStringLiteral("limit"));
  limit = limitText.isEmpty() ? 50 : limitText.toInt(&ok);
  const QString cursor = r.queryValue(QStringLiteral("cursor"));
  bool cursorOk = true;
  offset = cursor.isEmpty() ? 0 : cursor.startsWith(u'o') ? cursor.mid(1).toInt(&cursorOk) : -1;
  if (!ok || limit < 1 || limit > 200 || !cursorOk || offset < 0)
    return Reply::problem(400, QStringLiteral("VELK-BAD-REQUEST"), QStringLiteral("bad limit or cursor"));
  return std::nullopt;
}

inline Reply offsetPage(const QJsonArray& all, int offset, int limit) {
  QJsonArray items;
  for (qsizetype i = offset; i < all.size() && i < offset + limit; ++i) items.append(all.at(i));
  const qsizetype next = qsizetype(offset) + limit;
  return Reply::json(
      QJsonObject{{"items", items},
                  {"next_cursor", next < all.size() ? QJsonValue(QStringLiteral("o%1").arg(next)) : QJsonValue()}});
}

}  // namespace tarn::devserver
