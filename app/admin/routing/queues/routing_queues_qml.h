/*
 * Registers three state classes with QML under the names of their bases, without the Qml suffix.
 * Each subclass adds only the registration and a constructor that hands the parent on, so
 * properties, signals and behaviour come from the base.
 */
#pragma once
// The queues tab's states as QML types.
#include "app/admin/routing/queues/routing_queues_state.h"

#include <QtQml/qqmlregistration.h>

namespace tarn::admin {

class QueuesTabStateQml : public QueuesTabState {
  Q_OBJECT
  QML_NAMED_ELEMENT(QueuesTabState)
 public:
  explicit QueuesTabStateQml(QObject* parent = nullptr) : QueuesTabState(parent) {}
};

class QueueDetailStateQml : public QueueDetailState {
  Q_OBJECT
  QML_NAMED_ELEMENT(QueueDetailState)
 public:
  explicit QueueDetailStateQml(QObject* parent = nullptr) : QueueDetailState(parent) {}
};

class RingGroupDetailStateQml : public RingGroupDetailState {
  Q_OBJECT
  QML_NAMED_ELEMENT(RingGroupDetailState)
 public:
  explicit RingGroupDetailStateQml(QObject* parent = nullptr) : RingGroupDetailState(parent) {}
};

}  // namespace tarn::admin
