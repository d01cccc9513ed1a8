#pragma once
// Steps the calls hub's files share: a row's dial and the shell's texts.
// Threading: event loop only.

#include "app/call/phone/call_placer.h"

#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QVariantMap>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>

namespace tarn::recents {

class CallsHubState;

namespace detail {

// Dials the number; a failure is handed to `report` while the screen lives.
QCoro::Task<void> dialRow(std::shared_ptr<CallPlacer> placer, QString number, QPointer<CallsHubState> vm,
                          std::function<void(QString)> report, bool video = false);

// The shell's text of the key (the key itself without a shell).
QString textOf(const QString& key);
QString textWith(const QString& key, const QVariantMap& args);

}  // namespace detail

using detail::dialRow;
using detail::textOf;
using detail::textWith;

}  // namespace tarn::recents
