#include "calls_hub_state.h"
#include "app/recents/calls_hub_parts.h"

#include "app/call/phone/call_placer.h"
#include "app/call/phone/call_services.h"
#include "app/call/public/audio_playback.h"
#include "app/call/public/call_features_service.h"
#include "app/call/public/captions.h"
#include "app/chat/public/hub_sources.h"
#include "app/contacts/public/colleague_actions.h"
#include "app/core/accounts/account_providers.h"
#include "app/core/accounts/auth_state.h"
#include "app/core/accounts/auth_state_provider.h"
#include "app/core/directory/colleague_directory.h"
#include "app/core/directory/favourites.h"
#include "app/core/directory/phonebook.h"
#include "app/core/history/company_names.h"
#include "app/core/history/dial_helpers.h"
#include "app/core/history/recents_providers.h"
#include "app/core/state/permission_state.h"
#include "app/core/support/clock_providers.h"
#include "app/platform/async/clock.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/handled_failure.h"
#include "app/platform/router/router.h"
#include "app/recents/favourite_contacts.h"
#include "app/recents/public/jira_issues.h"
#include "app/registry/feature_registry.h"
#include "app/registry/shell_services.h"
#include "app/types/enums/enum_traits.h"
#include "app/voicemail/public/recordings.h"
#include "app/voicemail/public/voicemail_playback.h"

#include <QtCore/QPointer>
#include <QtCore/QRegularExpression>
#include <QtCore/QSet>
#include <QtCore/QVariantList>

namespace tarn::recents {

using voicemail::VoicemailMessage;

namespace detail {

QCoro::Task<void> dialRow(std::shared_ptr<CallPlacer> placer, QString number, QPointer<CallsHubState> vm,
                          std::function<void(QString)> report, bool video) {
  try {
    QCoro::Task<void> dialling = placer->dial(number, video);
    co_await std::move(dialling);
  } catch (const std::exception& e) {
    if (vm) report(QString::fromUtf8(e.what()));
  }
}

QString textOf(const QString& key) {
  const shell::ShellServices* app = shell::shellServices();
  return app ? app->text(key) : key;
}

QString textWith(const QString& key, const QVariantMap& args) {
  const shell::ShellServices* app = shell::shellServices();
  return app ? app->text(key, 0, args) : key;
}

}  // namespace detail

CallsHubState::CallsHubState(QObject* parent)
    : ViewModel(parent),
      parked_(std::make_unique<platform::KeyedListModel<ParkedCall, int>>(
          [](const ParkedCall& p) { return p.orbit; },
          std::vector<platform::ListRole<ParkedCall>>{platform::listRole("orbit", &ParkedCall::orbit),
                                                      platform::listRole("parker", &ParkedCall::parker)})),
      vm_(std::make_unique<platform::KeyedListModel<VoicemailRow>>(
          [](const VoicemailRow& r) { return r.key; },
          std::vector<platform::ListRole<VoicemailRow>>{
              {"rowKey", [](const VoicemailRow& r) { return QVariant(r.key); }},
              {"messageId", [](const VoicemailRow& r) { return QVariant(r.message.id); }},
              {"caller", [](const VoicemailRow& r) { return QVariant(r.caller); }},
              {"title", [](const VoicemailRow& r) { return QVariant(r.title); }},
              {"detail", [](const VoicemailRow& r) { return QVariant(r.subtitle); }},
              {"timeText", [](const VoicemailRow& r) { return QVariant(r.timeText); }},
              {"day", [](const VoicemailRow& r) { return QVariant(r.day); }},
              {"firstOfDay", [](const VoicemailRow& r) { return QVariant(r.firstOfDay); }},
              {"folder", [](const VoicemailRow& r) { return QVariant(r.message.folder); }},
              {"urgent", [](const VoicemailRow& r) { return QVariant(r.message.urgent); }}})) {
  blockForm_ = new CallBlockForm([this] { return container().read(core::apiClientProvider); }, this);
  // A page that lists the blocks reads them again.
  connect(blockForm_, &CallBlockForm::saved, this, [this] { container().invalidate(callBlocksProvider); });
}
CallsHubState::~CallsHubState() = default;

QAbstractItemModel* CallsHubState::rows() const { return hub_ ? &hub_->rows() : nullptr; }

QString CallsHubState::segment() const { return hub_ ? types::memberName(hub_->segment()) : QStringLiteral("all"); }

void CallsHubState::start(const QString& segment) {
  if (hub_) return;
  platform::ProviderContainer* c = &container();
  log_ = c->read(localCallLogProvider);
  hidden_ = c->read(hiddenCallsProvider);
  CallsHub::Sources sources;
  sources.repository = [c] { return c->read(callHistoryRepositoryProvider); };
  sources.localLog = log_.get();
  sources.hidden = hidden_.get();
  sources.activeAccountId = [c] { return c->read(core::activeAccountIdProvider); };
  sources.text = [](const QString& key) {
    const shell::ShellServices* app = shell::shellServices();
    return app ? app->text(key) : key;
  };
  const CallsSegment initial = types::fromName<CallsSegment>(segment).value_or(c->read(shownCallsSegmentProvider));
  c->readNotifier(shownCallsSegmentProvider).setState(initial);
  hub_ = std::make_unique<CallsHub>(std::move(sources), initial);
  connect(hub_.get(), &CallsHub::changed, this, &CallsHubState::changed);
  connect(hub_.get(), &CallsHub::changed, this, &CallsHubState::requestCompanyNames);
  emit started();
  refresh();
  watch(contacts::colleagueDirectoryProvider, [this](const contacts::ColleagueDirectoryState& d) {
    colleagueByExtension_.clear();
    for (const contacts::DirectoryEntry& e : d.entries) colleagueByExtension_.insert(e.extension, e.userId);
    emit changed();
  });
  watch(contacts::favouritesProvider, [this](const contacts::FavouritesState& f) {
    favouriteColleagues_ = f.colleagues;
    emit changed();
  });
  watch(chat::hub::hubSmsNumbersAvailableProvider, [this](const std::optional<bool>& v) {
    smsNumbers_ = v.value_or(false);
    emit changed();
  });
  watch(favouriteContactIdsProvider, [this](const QSet<QString>& ids) {
    favouriteContacts_ = ids;
    emit changed();
  });
  // Parked calls are read for a signed-in user, and again at each refresh.
  try {
    watch(auth::authStateProvider, [this](const auth::AuthState& a) {
      const bool user = auth::hasUserSession(a);
      if (user == userSession_) return;
      userSession_ = user;
      if (user) {
        loadParked();
      } else if (parked_->size() > 0) {
        ++parkedGeneration_;
        parked_->setItems({});
        unparkDials_.clear();
        emit changed();
      }
    });
  } catch (const std::exception&) {
    platform::noteHandledFailure("recents", "no sign-in state: no parked calls");
    userSession_ = false;  // a calls list without a sign-in state (a test's) has no parked calls
  }
  try {
    watch(types::permissionsProvider, [this](const types::PermissionState& p) {
      const bool selfRead = p.has(QStringLiteral("self:read"));
      if (selfRead != selfRead_) {
        selfRead_ = selfRead;
        if (selfRead_ && !agentUnreadWatched_) {
          agentUnreadWatched_ = true;
          watch(agentMessagesUnreadProvider, [this](const std::optional<int>& n) {
            agentUnread_ = n.value_or(0);
            emit changed();
          });
        }
        emit changed();
      }
    });
    watch(jiraIssuesAvailableProvider, [this](bool available) {
      if (available == jiraAvailable_) return;
      jiraAvailable_ = available;
      emit changed();
    });
  } catch (const std::exception&) {
    platform::noteHandledFailure("recents", "no permissions: no Jira issues");
    jiraAvailable_ = false;  // a calls list without a sign-in state (a test's) offers no Jira issues
  }
  // A call's detail tells whether this device kept captions of it; they are kept as calls end.
  try {
    watch(call::captions::captionsControllerProvider,
          [this](const std::shared_ptr<call::captions::CaptionsController>& controller) {
            disconnect(captionsChanged_);
            captions_ = controller;
            if (captions_)
              captionsChanged_ =
                  connect(captions_.get(), &call::captions::CaptionsController::changed, this, &CallsHubState::changed);
            emit changed();
          });
  } catch (const std::exception&) {
    platform::noteHandledFailure("recents", "no captions");
    captions_.reset();  // a calls list without a sign-in state (a test's) has no captions
  }
  // Rows are named after the user's contacts once the phone book is read.
  watch(callerNameIndexProvider, [this](const CallerNameIndex& index) {
    if (index.isEmpty() && !namedByBook_) return;
    namedByBook_ = !index.isEmpty();
    names_ = index;
    // A number no book held is looked up again: a contact may have been saved meanwhile.
    contactRoutes_.removeIf([](const auto& entry) { return entry.value().isEmpty(); });
    contactIds_.removeIf([this](const auto& entry) { return !contactRoutes_.contains(entry.key()); });
    updateNameLookup();
    if (vmLoaded_ && !vmFailed_) showVoicemailRows();
  });
  // A segment chosen elsewhere (the tray's counters) is followed.
  watch(shownCallsSegmentProvider, [this](const CallsSegment& s) {
    if (!hub_ || s == hub_->segment()) return;
    if (s == CallsSegment::voicemail) loadVoicemail();
    platform::detach(hub_->setFilter(s), QStringLiteral("[recents] segment"));
  });
  // A list shown when the tab comes into view has just loaded; later bumps read it again.
  refreshSeen_ = c->read(recentsRefreshCounterProvider);
  watch(recentsRefreshCounterProvider, [this](int n) {
    if (n == refreshSeen_) return;
    refreshSeen_ = n;
    refresh();
  });
}

void CallsHubState::scheduleRecentsRefresh() {
  platform::ProviderContainer* c = &container();
  auto& counter = c->readNotifier(recentsRefreshCounterProvider);
  counter.setState(counter.state() + 1);
}

void CallsHubState::setSegment(const QString& segment) {
  const std::optional<CallsSegment> s = types::fromName<CallsSegment>(segment);
  if (!hub_ || !s) return;
  if (*s == CallsSegment::voicemail) loadVoicemail();
  // The list changes first, so that the kept segment's watcher finds it done.
  platform::detach(hub_->setFilter(*s), QStringLiteral("[recents] segment"));
  container().readNotifier(shownCallsSegmentProvider).setState(*s);
}

void CallsHubState::refresh() {
  if (hub_) {
    QPointer<CallsHubState> self(this);
    platform::detach(
        [](QCoro::Task<void> reading, QPointer<CallsHubState> self) -> QCoro::Task<void> {
          try {
            co_await std::move(reading);
          } catch (...) {
            if (self) emit self->refreshed();
            throw;
          }
          if (self) emit self->refreshed();
        }(hub_->refresh(), self),
        QStringLiteral("[recents] history"));
  }
  // The voicemail is read in every segment: its segment shows how many messages are new.
  if (hub_) loadVoicemail();
  if (hub_) loadParked();
}

void CallsHubState::loadParked() {
  if (!userSession_) return;
  const int generation = ++parkedGeneration_;
  QPointer<CallsHubState> self(this);
  platform::detach(
      [](std::shared_ptr<core::ApiClient> api, int generation, QPointer<CallsHubState> self) -> QCoro::Task<void> {
        std::optional<call::ParkSlots> read;
        try {
          QCoro::Task<call::ParkSlots> reading = call::fetchParkSlots(api);
          read = co_await std::move(reading);
        } catch (const std::exception& e) {
          qInfo().noquote() << "[recents] parked calls not read:" << e.what();
        }
        if (!self || generation != self->parkedGeneration_) co_return;
        // A failed read shows no banner rather than an old one.
        QList<ParkedCall> parked;
        QHash<int, QString> dials;
        if (read)
          for (const call::ParkSlot& slot : read->orbitSlots) {
            if (slot.calls.isEmpty()) continue;
            const int orbit = static_cast<int>(slot.orbit);
            // The server lists an orbit once; a repeat is dropped.
            if (dials.contains(orbit)) continue;
            parked.append({orbit, slot.calls.first().parker});
            dials.insert(orbit, slot.unparkDial);
          }
        if (parked == self->parked_->items()) co_return;
        self->parked_->setItems(parked);
        self->unparkDials_ = dials;
        emit self->changed();
      }(container().read(core::apiClientProvider), generation, self),
      QStringLiteral("[recents] parked calls"));
}

void CallsHubState::pickUpParked(int orbit) {
  const QString code = unparkDials_.value(orbit).trimmed();
  // The code comes from the server: only digits, "*" and "#" are dialled.
  static const QRegularExpression dialCode(QStringLiteral("^[0-9*#]{1,16}$"));
  if (dialCode.match(code).hasMatch()) dial(code);
}

void CallsHubState::loadMore() {
  if (hub_) platform::detach(hub_->loadMore(), QStringLiteral("[recents] older calls"));
}

void CallsHubState::setSearchText(const QString& text) {
  if (!hub_) return;
  hub_->setSearchText(text);
  if (vmLoaded_ && !vmFailed_) {
    showVoicemailRows();
    emit changed();
  }
}

void CallsHubState::toggleSearch() {
  if (!hub_) return;
  hub_->setSearchVisible(!hub_->searchVisible());
  if (vmLoaded_ && !vmFailed_) {
    showVoicemailRows();
    emit changed();
  }
}

bool CallsHubState::callBack(const QString& rowKey, bool video) {
  if (!hub_) return false;
  if (rowKey.startsWith(u"vm:")) {
    // A message's caller from the server: only a number that passes the check is dialled.
    const VoicemailMessage* m = messageOf(rowKey);
    const std::optional<QString> target = m ? dialableTarget(m->callerNumber) : std::nullopt;
    if (target) dial(*target);
    return target.has_value();
  }
  const std::optional<CallRecord> record = hub_->recordOf(rowKey);
  const std::optional<QString> number = record ? callBackNumber(*record, hub_->myExtension()) : std::nullopt;
  if (!number) return false;  // a recorded number that fails the check is never dialled
  dialError_.clear();
  QPointer<CallsHubState> self(this);
  platform::detach(dialRow(
                       container().read(callPlacerProvider), *number, self,
                       [self](QString error) {
                         if (!self) return;
                         self->dialError_ = error;
                         emit self->changed();
                       },
                       video),
                   QStringLiteral("[recents] call back"));
  emit changed();
  return true;
}

}  // namespace tarn::recents
