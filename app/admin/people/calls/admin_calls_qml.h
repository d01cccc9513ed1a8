#pragma once
// The logs and calls pages' states as QML types.
#include "app/admin/people/calls/admin_call_history_state.h"
#include "app/admin/people/logs/admin_logs_state.h"

#include <QtQml/qqmlregistration.h>

namespace tarn::admin {

class AuditLogStateQml : public AuditLogState {
  Q_OBJECT
  QML_NAMED_ELEMENT(AuditLogState)
 public:
  explicit AuditLogStateQml(QObject* parent = nullptr) : AuditLogState(parent) {}
};

class SipEventDetailStateQml : public SipEventDetailState {
  Q_OBJECT
  QML_NAMED_ELEMENT(SipEventDetailState)
 public:
  explicit SipEventDetailStateQml(QObject* parent = nullptr) : SipEventDetailState(parent) {}
};

class AdminCallHistoryStateQml : public AdminCallHistoryState {
  Q_OBJECT
  QML_NAMED_ELEMENT(AdminCallHistoryState)
 public:
  explicit AdminCallHistoryStateQml(QObject* parent = nullptr) : AdminCallHistoryState(parent) {}
};

class AdminCallDetailStateQml : public AdminCallDetailState {
  Q_OBJECT
  QML_NAMED_ELEMENT(AdminCallDetailState)
 public:
  explicit AdminCallDetailStateQml(QObject* parent = nullptr) : AdminCallDetailState(parent) {}
};

}  // namespace tarn::admin
