#pragma once
// Cursor paging as the server answers it: "limit" 1..most (200 unless a route says less; the
// route's default when absent, or a 400 for a route that needs one), "cursor" "o<offset>" from
// the previous page's "next_cursor"; anything else is a 400. A page is {items, next_cursor},
// the cursor null on the last page.
#include "devserver/dev_server.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>

#include <optional>

namespace tarn::devserver {

struct PagingRule {
  int defaultLimit = 50;  // 0: the limit must be given
  int most = 200;
};

// The offset and limit of the request, or the 400 to answer.
inline std::optional<Reply> offsetPaging(const Request& r, int& offset, int& limit, PagingRule rule = {}) {
  bool ok = true;
  const QString limitText = r.queryValue(QStringLiteral("limit"));
  limit = limitText.isEmpty() && rule.defaultLimit > 0 ? rule.defaultLimit : limitText.toInt(&ok);
  const QString cursor = r.queryValue(QStringLiteral("cursor"));
  bool cursorOk = true;
  offset = cursor.isEmpty() ? 0 : cursor.startsWith(u'o') ? cursor.mid(1).toInt(&cursorOk) : -1;
  if (!ok || limit < 1 || limit > rule.most || !cursorOk || offset < 0)
    return Reply::problem(400, QStringLiteral("VELK-BAD-REQUEST"),
                          QStringLiteral("limit must be 1 to %1 and the cursor one this server gave").arg(rule.most));
  return std::nullopt;
}

// The page at `offset`; `more` gives it a next cursor even past the end (a list that never ends).
inline QJsonObject offsetPageObject(const QJsonArray& all, int offset, int limit, bool more = false) {
  QJsonArray items;
  for (qsizetype i = offset; i < all.size() && i < offset + limit; ++i) items.append(all.at(i));
  const qsizetype next = qsizetype(offset) + limit;
  return QJsonObject{
      {"items", items},
      {"next_cursor", more || next < all.size() ? QJsonValue(QStringLiteral("o%1").arg(next)) : QJsonValue()}};
}

inline Reply offsetPage(const QJsonArray& all, int offset, int limit, bool more = false) {
  return Reply::json(offsetPageObject(all, offset, limit, more));
}

// The page of the request, or its 400.
inline std::optional<QJsonObject> requestedPage(const Request& r, const QJsonArray& all, PagingRule rule = {},
                                                bool more = false) {
  int offset = 0, limit = 0;
  if (offsetPaging(r, offset, limit, rule)) return std::nullopt;
  return offsetPageObject(all, offset, limit, more);
}

}  // namespace tarn::devserver
