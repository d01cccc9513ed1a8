#pragma once
// The forwarding page's editors for QML (ForwardingPage.qml, route "/settings/forwarding"): the
// user's statuses, which one is selected and making it current, and the status calls with their
// notice. Its parts: the selected status's form (ForwardingStatusForm, state.form), the quick
// presets with the mobile number (ForwardingPresets, state.presets), temporary forwarding
// (ForwardingTemporary, state.temporary) and the office-hours link on its own page
// (ForwardingOfficeLink, state.office, with withOfficeLink), shown once both the statuses and the
// link have loaded.
// A change of the status list or of the current status starts the editor again; unsaved edits
// of the selected status stay while only its contents change.
// Threading: event loop only.

#include "app/contacts/public/forwarding_editor.h"
#include "app/platform/models/keyed_list_model.h"
#include "app/platform/state/view_model.h"
#include "app/recents/forwarding_choice.h"
#include "app/recents/forwarding_office_link.h"
#include "app/recents/forwarding_presets.h"
#include "app/recents/forwarding_status_form.h"
#include "app/recents/forwarding_temporary.h"

#include <QtQml/qqmlregistration.h>
#include <QtCore/QObject>
#include <QtCore/QString>

#include <functional>
#include <memory>
#include <optional>

namespace tarn::recents {

class ForwardingEditorScreenState : public platform::ViewModel {
  Q_OBJECT
  QML_ELEMENT
  // Whether the office-hours link is read with the statuses (its own page); the forwarding page
  // reads only the statuses.
  Q_PROPERTY(bool withOfficeLink READ withOfficeLink WRITE setWithOfficeLink NOTIFY changed)
  // The account is signed in for this device's phone only: nothing is read, the page says so.
  Q_PROPERTY(bool signInNeeded READ signInNeeded NOTIFY changed)
  Q_PROPERTY(bool loading READ loading NOTIFY changed)
  Q_PROPERTY(bool loadFailed READ loadFailed NOTIFY changed)
  Q_PROPERTY(bool ready READ ready NOTIFY changed)
  // Loaded, but the user has no status to edit.
  Q_PROPERTY(bool empty READ empty NOTIFY changed)
  Q_PROPERTY(QString currentStatusId READ currentStatusId NOTIFY changed)
  // The notice under the form (a text key, "" for none) and its tone ("success" or "danger").
  Q_PROPERTY(QString message READ message NOTIFY changed)
  Q_PROPERTY(QString messageTone READ messageTone NOTIFY changed)
  // The user's statuses (roles choiceId, choiceName).
  Q_PROPERTY(QObject* statuses READ statusesObject CONSTANT)
  Q_PROPERTY(QString selectedStatusId READ selectedStatusId NOTIFY changed)
  // A status call is running: the page takes no other change meanwhile.
  Q_PROPERTY(bool saving READ saving NOTIFY changed)

  Q_PROPERTY(tarn::recents::ForwardingStatusForm* form READ form CONSTANT)
  Q_PROPERTY(tarn::recents::ForwardingPresets* presets READ presets CONSTANT)
  Q_PROPERTY(tarn::recents::ForwardingTemporary* temporary READ temporary CONSTANT)
  Q_PROPERTY(tarn::recents::ForwardingOfficeLink* office READ office CONSTANT)

 public:
  // One status call: what it sends, given the client.
  template <typename R>
  using StatusCall = std::function<QCoro::Task<R>(std::shared_ptr<core::ApiClient>)>;

  explicit ForwardingEditorScreenState(QObject* parent = nullptr);
  ~ForwardingEditorScreenState() override;

  bool loading() const { return loading_; }
  bool loadFailed() const { return failed_; }
  bool ready() const { return editor_.has_value() && (!withOfficeLink_ || office_->loaded()); }
  bool withOfficeLink() const { return withOfficeLink_; }
  bool signInNeeded() const { return signInNeeded_; }
  void setWithOfficeLink(bool on);
  QObject* statusesObject() { return statuses_.get(); }
  platform::KeyedListModel<ForwardChoice>& statuses() { return *statuses_; }
  QString selectedStatusId() const { return editor_ ? editor_->selectedStatusId() : QString(); }
  bool saving() const { return saving_; }
  bool empty() const { return !loading_ && !failed_ && editor_ && editor_->state().statuses.isEmpty(); }
  QString currentStatusId() const { return editor_ ? editor_->state().currentStatusId : QString(); }
  QString message() const { return editor_ ? editor_->message.value_or(QString()) : QString(); }
  QString messageTone() const;

  ForwardingStatusForm* form() const { return form_; }
  ForwardingPresets* presets() const { return presets_; }
  ForwardingTemporary* temporary() const { return temporary_; }
  ForwardingOfficeLink* office() const { return office_; }

  Q_INVOKABLE void start();
  Q_INVOKABLE void retry();
  Q_INVOKABLE void selectStatus(const QString& id);
  Q_INVOKABLE void makeCurrent();

  // What the parts read and change: the editor of the selected status (none before the first
  // load), and the views' lifetime.
  const ForwardingProfileEditor* editor() const { return editor_ ? &*editor_ : nullptr; }
  ForwardingProfileEditor* editing() { return editor_ ? &*editor_ : nullptr; }
  std::shared_ptr<bool> alive() const { return alive_; }
  // Runs one status call with the busy flag and the notice, then reads everything again; nothing
  // while another runs.
  void runStatusAction(StatusCall<contacts::StatusState> action);
  void saveStatus(StatusCall<contacts::StatusDefinition> save);

 signals:
  void changed();
  // The statuses or schedules were read again.
  void listsChanged();
  // The toast to show: the text key.
  void notice(const QString& key);
  // The forward preset needs a number: the page asks for one and answers with presets.forwardTo.
  void askForwardNumber();

 private:
  QCoro::Task<void> load();
  template <typename R>
  void runCall(StatusCall<R> call, const QString& what);
  // One save's call, then its notice, the other screens told and everything read again.
  template <typename R>
  QCoro::Task<void> runSaveNow(StatusCall<R> call);
  void savedSomething();
  void took(contacts::StatusState state);
  std::shared_ptr<core::ApiClient> api() const;
  // The lists from the editor and the link, before the views hear of a change.
  void showLists();

  std::optional<ForwardingProfileEditor> editor_;
  std::unique_ptr<platform::KeyedListModel<ForwardChoice>> statuses_;
  QString viewKey_;
  bool loading_ = true;
  bool failed_ = false;
  bool saving_ = false;
  bool withOfficeLink_ = false;
  bool signInNeeded_ = false;
  bool started_ = false;
  int generation_ = 0;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  ForwardingStatusForm* form_;
  ForwardingPresets* presets_;
  ForwardingTemporary* temporary_;
  ForwardingOfficeLink* office_;
};

}  // namespace tarn::recents
