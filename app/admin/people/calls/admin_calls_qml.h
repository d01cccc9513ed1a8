#pragma once
// The logs and calls pages' states as QML types.
#include "app/admin/people/calls/admin_call_history_state.h"
#include "app/admin/people/calls/admin_live_calls_state.h"
#include "app/admin/people/calls/admin_online_state.h"
#include "app/admin/people/logs/admin_logs_state.h"

#include <QtQml/qqml.h>
#include <QtQml/qqmlregistration.h>

namespace tarn::admin {

struct AuditDetailType {
  Q_GADGET
  QML_FOREIGN(tarn::admin::AuditDetail)
  QML_VALUE_TYPE(auditDetail)
};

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

class AdminOnlineStateQml : public AdminOnlineState {
  Q_OBJECT
  QML_NAMED_ELEMENT(AdminOnlineState)
 public:
  explicit AdminOnlineStateQml(QObject* parent = nullptr) : AdminOnlineState(parent) {}
};

class LiveCallsStateQml : public LiveCallsState {
  Q_OBJECT
  QML_NAMED_ELEMENT(LiveCallsState)
 public:
  explicit LiveCallsStateQml(QObject* parent = nullptr) : LiveCallsState(parent) {}
};

// Small text helpers of the console's QML.
class AdminTextsQml : public QObject {
  Q_OBJECT
  QML_NAMED_ELEMENT(AdminTexts)
  QML_SINGLETON
 public:
  explicit AdminTextsQml(QObject* parent = nullptr) : QObject(parent) {}
  Q_INVOKABLE QVariantMap causeParts(const QString& code) const { return sipCauseParts(code); }
};

}  // namespace tarn::admin
