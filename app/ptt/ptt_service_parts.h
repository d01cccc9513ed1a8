#pragma once
// Steps the push-to-talk service's files share.
// Threading: event loop only.

#include "app/platform/async/detach.h"
#include "app/ptt/ptt_service.h"

#include <QtCore/QDebug>
#include <QtCore/QString>
#include <QtCore/QStringList>

namespace tarn::ptt {

namespace detail {

inline void log(const QString& line) { qInfo().noquote() << line; }

// Stars the channels in `order` (1 for the first) and unstars the rest; whether any changed.
bool starInOrder(QList<PttChannelInfo>& channels, const QStringList& order);

}  // namespace detail

template <typename T>
void PttService::run(QCoro::Task<T> task, const char* what) {
  platform::detach(std::move(task), QStringLiteral("ptt: ") + QLatin1String(what));
}

}  // namespace tarn::ptt
