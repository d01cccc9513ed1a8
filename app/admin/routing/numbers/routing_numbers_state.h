#pragma once
// The states of the IVR tab and of its numbers section.
//   IvrTabState        the sections the caller has (numbers with "dial_plans:read", greetings
//                      always) and the one shown
//   InboundRoutesState the numbers and where they go; a switch asks the IVR picker (only other
//                      published IVRs can be chosen), then confirmAdminAction, then patches
//                      the route; one switch at a time; a failure leaves the list as it was
// The destination texts need the catalogue: the view hands its lookup in (setTextLookup).
// Threading: event loop only.

#include "app/admin/routing/numbers/routing_numbers.h"
#include "app/admin/routing/queues/routing_queues_state.h"

#include <QtQml/QJSValue>

namespace tarn::admin {

class IvrTabState : public platform::ViewModel {
  Q_OBJECT
  Q_PROPERTY(QString section READ section NOTIFY changed)  // "numbers", "greetings"
  Q_PROPERTY(bool showSwitch READ showSwitch NOTIFY changed)
 public:
  explicit IvrTabState(QObject* parent = nullptr);
  ~IvrTabState() override;
  Q_INVOKABLE void start();
  Q_INVOKABLE void choose(const QString& section);
  QString section() const;
  bool showSwitch() const { return canReadInboundRoutes(permissions_); }

 signals:
  void changed();

 private:
  types::PermissionState permissions_;
  QString selected_;
  bool started_ = false;
};

struct InboundRouteRowView {
  QString id;
  QString title;
  QString subtitle;
  bool off = false;
  bool operator==(const InboundRouteRowView&) const = default;
};

// A row of the IVR picker: an IVR and whether the asked route goes to it now.
struct IvrPickRow {
  QString id;
  QString name;
  bool current = false;
  bool published = false;
  bool operator==(const IvrPickRow&) const = default;
};

class InboundRoutesState : public RoutingPageState {
  Q_OBJECT
  Q_PROPERTY(QString phase READ phase NOTIFY changed)  // "loading", "error", "empty", "list"
  Q_PROPERTY(QString errorKey READ errorKey NOTIFY changed)
  Q_PROPERTY(bool canSwitch READ canSwitch NOTIFY changed)
  Q_PROPERTY(QString switchingId READ switchingId NOTIFY changed)
  Q_PROPERTY(QObject* rows READ rowsObject CONSTANT)
  // The picker: the route asked about ("" none), its name, and its rows (ivrId, ivrName,
  // isCurrent, isPublished; none while no route is asked about).
  Q_PROPERTY(QString pickingId READ pickingId NOTIFY changed)
  Q_PROPERTY(QString pickingName READ pickingName NOTIFY changed)
  Q_PROPERTY(QObject* choices READ choicesObject CONSTANT)

 public:
  explicit InboundRoutesState(QObject* parent = nullptr);
  ~InboundRoutesState() override;

  Q_INVOKABLE void start();
  Q_INVOKABLE void reload();
  Q_INVOKABLE void setTextLookup(const QJSValue& lookup);
  Q_INVOKABLE void startSwitch(const QString& routeId);
  // The picker closed: an IVR's id, or "" without a choice.
  Q_INVOKABLE void answerPick(const QString& ivrId);
  QCoro::Task<void> switchTask(QString routeId);

  QString phase() const;
  QString errorKey() const { return errorKey_; }
  // The caller may switch, there are IVRs, and no switch runs.
  bool canSwitch() const;
  QString switchingId() const { return switchingId_; }
  QObject* rowsObject() { return rows_.get(); }
  platform::KeyedListModel<InboundRouteRowView>& rows() { return *rows_; }
  QString pickingId() const { return pickingId_; }
  QString pickingName() const;
  QObject* choicesObject() { return choices_.get(); }
  const platform::KeyedListModel<IvrPickRow>& choices() const { return *choices_; }

 signals:
  void changed();
  void reloaded();
  void picked(const QString& ivrId);

 private:
  void show();
  void showChoices();
  QString text(const QString& key, const QVariantMap& args) const;
  const InboundRouteRow* routeOf(const QString& id) const;

  std::unique_ptr<platform::KeyedListModel<InboundRouteRowView>> rows_;
  std::unique_ptr<platform::KeyedListModel<IvrPickRow>> choices_;
  types::PermissionState permissions_;
  std::optional<InboundRoutesView> view_;
  QString errorKey_;
  bool reloading_ = false;
  QString switchingId_;
  QString pickingId_;
  QJSValue lookup_;
  bool started_ = false;
};

}  // namespace tarn::admin
