#pragma once
// What screens show of the outbox: how many writes wait and how many failed (the home shell's
// line), the status of one pending message (outboxStatusOf) and the user's retry.
// Threading: event loop only.

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>

#include <optional>

namespace tarn::core {

class OfflineServices;

struct OutboxLineState {
  bool failed = false;
  bool operator==(const OutboxLineState&) const = default;
};

class OutboxStatus : public QObject {
  Q_OBJECT
  Q_PROPERTY(int waiting READ waiting NOTIFY changed)
  Q_PROPERTY(int failed READ failed NOTIFY changed)
 public:
  explicit OutboxStatus(OfflineServices& offline, QObject* parent = nullptr);

  int waiting() const { return waiting_; }  // pending entries
  int failed() const { return failed_; }
  // The line under a message whose id starts with "pending:"; none when no entry carries it.
  std::optional<OutboxLineState> statusOf(const QString& messageId) const;
  Q_INVOKABLE bool isQueued(const QString& messageId) const { return statusOf(messageId).has_value(); }
  Q_INVOKABLE bool isFailed(const QString& messageId) const;
  // Outbox.retry of one entry (by id or placeholder), or of every failed entry.
  Q_INVOKABLE void retry(const QString& idOrPlaceholder);
  Q_INVOKABLE void retryFailed();

 signals:
  void changed();

 private:
  void refresh();
  QPointer<OfflineServices> offline_;
  int waiting_ = 0;
  int failed_ = 0;
};

}  // namespace tarn::core
