/*
 * Exposes eSIM data to the screens as properties, with one changed() signal per class for those
 * that vary. The list state keeps ready-made rows in a keyed model, while the page state computes
 * its texts on each read from its record copy, install code, refusals and data override. A method
 * that alters any of these must therefore emit changed() afterwards, or the screen keeps showing
 * the old value. The list needs start() or refresh() and the page needs an id or a record before
 * there is anything to show.
 */
#pragma once
// The states of the eSIM list ("/settings/esims") and of one eSIM's page
// ("/settings/esims/:id"). The page copies the record it was opened with and keeps showing it;
// the install code it fetches lives only in it. Threading: event loop only.

#include "app/extensions/esim/my_esims.h"
#include "app/platform/models/keyed_list_model.h"
#include "app/platform/state/view_model.h"

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariantMap>

#include <memory>
#include <optional>

namespace tarn::extensions {

// Holds values ready for display. Equality compares every field, so two rows are equal exactly
// when they would show the same.
struct MyEsimRow {
  QString id;
  QString title;
  QString kindKey;
  QString number;  // "" when absent or the same as the title
  // When false, dataLeft and dataTotal are empty and dataOff keeps its default, so it says nothing
  // about the eSIM.
  bool hasData = false;
  QString dataLeft;
  QString dataTotal;
  bool dataOff = false;
  // A text key, not finished text. A state the app does not know gets the key for installed, and
  // its tone is then "neutral".
  QString stateKey;
  QString tone;
  bool operator==(const MyEsimRow&) const = default;
};

MyEsimRow myEsimRow(const MyEsim& esim);

// Stays at "loading" until start() or refresh() subscribes it, then follows the provider until it
// is destroyed.
class MyEsimListState : public platform::ViewModel {
  Q_OBJECT
  Q_PROPERTY(QObject* rows READ rowsObject CONSTANT)
  // "loading", "failed", "empty" or "list"
  Q_PROPERTY(QString phase READ phase NOTIFY changed)
  Q_PROPERTY(bool refreshing READ refreshing NOTIFY changed)

 public:
  explicit MyEsimListState(QObject* parent = nullptr);
  ~MyEsimListState() override;

  // The model object is the same for the whole life of this state, which is why the property can
  // be CONSTANT. Only its items change, and rows_ keeps ownership.
  QObject* rowsObject() { return rows_.get(); }
  platform::KeyedListModel<MyEsimRow>& rowList() { return *rows_; }
  QString phase() const { return phase_; }
  bool refreshing() const { return refreshing_; }

  Q_INVOKABLE void start();
  // Loads the list anew; `refreshing` holds until the new value (or its failure) is in.
  Q_INVOKABLE void refresh();

 signals:
  void changed();

 private:
  void show(const platform::AsyncValue<QList<MyEsim>>& value);

  std::unique_ptr<platform::KeyedListModel<MyEsimRow>> rows_;
  // Also tells show() whether a list has already been displayed: in "list" and "empty" it skips
  // loading values, so a reload does not blank the screen.
  QString phase_ = QStringLiteral("loading");
  bool refreshing_ = false;
  bool started_ = false;
};

// Shows one eSIM. The getters that read the record handle its absence themselves, so a screen may
// bind to them before the list has loaded.
class MyEsimDetailState : public platform::ViewModel {
  Q_OBJECT
  Q_PROPERTY(QString esimId READ esimId WRITE setEsimId NOTIFY changed)
  Q_PROPERTY(bool found READ found NOTIFY changed)
  // The list is in and has no eSIM of this id.
  Q_PROPERTY(bool missing READ missing NOTIFY changed)
  Q_PROPERTY(QString title READ title NOTIFY changed)
  Q_PROPERTY(QString kindKey READ kindKey NOTIFY changed)
  Q_PROPERTY(QString stateKey READ stateKey NOTIFY changed)
  Q_PROPERTY(QString number READ number NOTIFY changed)
  Q_PROPERTY(QString extensionNumber READ extensionNumber NOTIFY changed)
  Q_PROPERTY(QString lastSeenKey READ lastSeenKey NOTIFY changed)
  Q_PROPERTY(QString lastSeenDate READ lastSeenDate NOTIFY changed)
  Q_PROPERTY(QString countries READ countries NOTIFY changed)
  Q_PROPERTY(bool hasData READ hasData NOTIFY changed)
  Q_PROPERTY(QString dataLeft READ dataLeft NOTIFY changed)
  Q_PROPERTY(QString dataTotal READ dataTotal NOTIFY changed)
  Q_PROPERTY(bool dataOn READ dataOn NOTIFY changed)
  Q_PROPERTY(QString dataUntil READ dataUntil NOTIFY changed)
  Q_PROPERTY(bool showsDataSwitch READ showsDataSwitch NOTIFY changed)
  Q_PROPERTY(bool dataBusy READ dataBusy NOTIFY changed)
  Q_PROPERTY(QString dataRefusalKey READ dataRefusalKey NOTIFY changed)
  Q_PROPERTY(bool installBusy READ installBusy NOTIFY changed)
  Q_PROPERTY(bool hasCode READ hasCode NOTIFY changed)
  Q_PROPERTY(QString installRefusalKey READ installRefusalKey NOTIFY changed)
  Q_PROPERTY(QString claimUntil READ claimUntil NOTIFY changed)
  Q_PROPERTY(QString activationCode READ activationCode NOTIFY changed)
  Q_PROPERTY(QString qrText READ qrText NOTIFY changed)
  Q_PROPERTY(QString smdpAddress READ smdpAddress NOTIFY changed)
  Q_PROPERTY(QString matchingId READ matchingId NOTIFY changed)

 public:
  explicit MyEsimDetailState(QObject* parent = nullptr);
  ~MyEsimDetailState() override;

  QString esimId() const { return esimId_; }
  // Takes the record of that id from the loaded list, once.
  void setEsimId(const QString& id);
  // The record itself (tests and callers that hold one).
  void open(const MyEsim& esim);

  bool found() const { return esim_.has_value(); }
  bool missing() const { return !esim_ && settled_; }
  QString title() const { return esim_ ? esimDisplayName(*esim_) : QString(); }
  QString kindKey() const { return esim_ ? esimKindTextKey(esim_->kind) : QString(); }
  QString stateKey() const { return esim_ ? esimStateTextKey(esim_->state) : QString(); }
  QString number() const { return esim_ ? esim_->number.value_or(QString()) : QString(); }
  QString extensionNumber() const { return esim_ ? esim_->extension.number : QString(); }
  QString lastSeenKey() const;
  QString lastSeenDate() const;
  QString countries() const { return esim_ ? esim_->countries.join(QStringLiteral(", ")) : QString(); }
  // The guard for every getter that dereferences esim_->data; a record without data yields empty
  // texts there.
  bool hasData() const { return esim_ && esim_->data; }
  QString dataLeft() const { return hasData() ? formatEsimBytes(esim_->data->remaining()) : QString(); }
  QString dataTotal() const { return hasData() ? formatEsimBytes(esim_->data->total()) : QString(); }
  bool dataOn() const;
  QString dataUntil() const;
  // An eSIM of another kind shows its amounts but no switch. toggleData() applies the same test,
  // so calling it directly does not get past a hidden switch.
  bool showsDataSwitch() const { return hasData() && esimIsSponsored(*esim_); }
  bool dataBusy() const { return dataBusy_; }
  // Cleared when the next attempt starts, so an old refusal does not stand beside a running
  // switch.
  QString dataRefusalKey() const { return dataRefusal_ ? esimDataRefusalTextKey(*dataRefusal_) : QString(); }
  bool installBusy() const { return installBusy_; }
  bool hasCode() const { return installCode_.has_value(); }
  // The refusal shown in place of the get-code button: this page's last one, else the record's.
  QString installRefusalKey() const;
  QString claimUntil() const;
  QString activationCode() const { return installCode_ ? installCode_->activationCode.reveal() : QString(); }
  QString qrText() const;
  QString smdpAddress() const { return installCode_ ? installCode_->smdpAddress : QString(); }
  QString matchingId() const { return installCode_ ? installCode_->matchingId.reveal() : QString(); }

  Q_INVOKABLE void requestCode();
  Q_INVOKABLE void toggleData();
  Q_INVOKABLE void copyCode();

 signals:
  void changed();
  // Carries a text key such as app.myesim.copied, which the receiver has to turn into text.
  void toast(const QString& key);

 private:
  // Both coroutines can outlive this object, so they take their inputs by value and check alive_
  // after waiting.
  QCoro::Task<void> runRequestCode(std::shared_ptr<MyEsimService> service, QString id);
  QCoro::Task<void> runToggleData(std::shared_ptr<MyEsimService> service, QString id, bool enabled);

  QString esimId_;
  // Set from the list or by open() and not cleared afterwards, so found() does not go back to
  // false.
  std::optional<MyEsim> esim_;
  bool settled_ = false;
  // Filled by a successful request and kept until this object is destroyed. While it is set,
  // requestCode() does nothing.
  std::optional<EsimInstallCode> installCode_;
  // Takes precedence over the reason in the record.
  std::optional<EsimInstallRefusal> installRefusal_;
  bool installBusy_ = false;
  bool dataBusy_ = false;
  std::optional<EsimDataRefusal> dataRefusal_;
  // Empty until a switch succeeds on this page. It then stands in for the record's setting, since
  // esim_ is not renewed from the reloaded list.
  std::optional<bool> dataEnabledOverride_;
  // Shared with running coroutines, whose references keep the bool readable after this object is
  // gone. A plain member would vanish with it.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tarn::extensions
