#pragma once
// CursorPage<T>: one page of a list the server hands out in pieces: {"items": [...],
// "next_cursor": text or null}. T needs `static T fromJson(const QJsonObject&)` (throwing on
// bad input) and `QJsonObject toJson() const`. A page with no items and a cursor does not end
// a walk.
//   collectPages(read, maxPages, &cut)  reads from no cursor on, following next_cursor until it
//                                       is absent or empty or maxPages were read; `cut` is set
//                                       when the cap stopped a list that had more. A failing
//                                       page fails the whole walk.
//   collectPages20(read)                the same, at most 20 pages

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QString>

#include <QCoro/QCoroTask>

#include <optional>
#include <stdexcept>

namespace tarn::core {

struct DecodeError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

template <typename T>
struct CursorPage {
  QList<T> items;
  std::optional<QString> nextCursor;

  static CursorPage fromJson(const QJsonValue& body) {
    if (!body.isObject()) throw DecodeError("page: the reply is not a JSON object");
    const QJsonObject o = body.toObject();
    const QJsonValue items = o.value(QStringLiteral("items"));
    if (!items.isArray()) throw DecodeError("page: \"items\" is missing or not a list");
    CursorPage page;
    for (const QJsonValue& v : items.toArray()) {
      if (!v.isObject()) throw DecodeError("page: an item is not a JSON object");
      page.items.append(T::fromJson(v.toObject()));
    }
    const QJsonValue next = o.value(QStringLiteral("next_cursor"));
    if (next.isString())
      page.nextCursor = next.toString();
    else if (!next.isNull() && !next.isUndefined())
      throw DecodeError("page: \"next_cursor\" is not text");
    return page;
  }

  QJsonObject toJson() const {
    QJsonArray list;
    for (const T& item : items) list.append(item.toJson());
    return QJsonObject{
        {QStringLiteral("items"), list},
        {QStringLiteral("next_cursor"), nextCursor ? QJsonValue(*nextCursor) : QJsonValue(QJsonValue::Null)}};
  }
};

template <typename T, typename Read>
QCoro::Task<QList<T>> collectPages(Read read, int maxPages, bool* cut = nullptr) {
  QList<T> all;
  std::optional<QString> cursor;
  for (int page = 0; page < maxPages; ++page) {
    QCoro::Task<CursorPage<T>> reading = read(cursor);
    CursorPage<T> got = co_await std::move(reading);
    all.append(std::move(got.items));
    if (!got.nextCursor || got.nextCursor->isEmpty()) co_return all;
    cursor = std::move(got.nextCursor);
  }
  if (cut) *cut = true;
  co_return all;
}

template <typename T, typename Read>
QCoro::Task<QList<T>> collectPages20(Read read) {
  QCoro::Task<QList<T>> walking = collectPages<T>(std::move(read), 20);
  co_return co_await std::move(walking);
}

}  // namespace tarn::core
