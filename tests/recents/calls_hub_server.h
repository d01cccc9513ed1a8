/*
 * Gives a test a CallsHub that talks to a real HTTP server but keeps its device data in a map. The
 * log, the hidden calls and the map belong to the fixture, so a test can fill them before it makes
 * a hub and look into them afterwards. callQueries() tells what was asked of the server, keys()
 * what the list shows.
 */
#pragma once
// The fixture of the calls hub's server tests: a signed-in account's client chain against the
// stand-in server, with a device call log and hidden calls kept in memory.
#include "app/core/accounts/account_providers.h"
#include "app/core/accounts/auth_state_provider.h"
#include "app/core/accounts/session_store.h"
#include "app/core/directory/favourites.h"
#include "app/core/directory/phonebook.h"
#include "app/core/history/agent_messages.h"
#include "app/core/history/call_blocks.h"
#include "app/core/history/call_keys.h"
#include "app/core/history/company_names.h"
#include "app/core/history/history_api.h"
#include "app/core/history/recents_providers.h"
#include "app/core/history/screened_calls.h"
#include "app/core/history/starred.h"
#include "app/core/history/vip_callers.h"
#include "app/core/http/api_failure.h"
#include "app/desktop/prefs/desktop_prefs.h"
#include "app/platform/async/deferred.h"
#include "app/recents/calls_hub.h"
#include "app/recents/favourite_contacts.h"
#include "app/recents/favourite_summary.h"
#include "app/recents/public/jira_issues.h"
#include "app/recents/tray_summary.h"
#include "app/voicemail/public/voicemail.h"
#include "tests/support/devserver_process.h"
#include "tests/support/qt_test_support.h"
#include "tests/support/signed_in_account.h"

#include <QtCore/QJsonArray>
#include <QtCore/QMap>
#include <QtCore/QUrlQuery>
#include <QtTest/QSignalSpy>

#include <gtest/gtest.h>

namespace tarn::recents::test {

using namespace tarn::core;

inline const QString kCalls = QStringLiteral("/api/v1/me/calls");

struct MemoryText {
  QMap<QString, QString> values;
  // The store's functions hold a pointer to this object, which must therefore outlive the stores
  // made from it.
  TextStore store() {
    return TextStore{[this](QString key) -> QCoro::Task<std::optional<QString>> {
                       if (!values.contains(key)) co_return std::nullopt;
                       co_return values.value(key);
                     },
                     [this](QString key, std::optional<QString> value) -> QCoro::Task<void> {
                       // Writing no value keeps the key with an empty string, so a later read
                       // returns an empty string and not nullopt.
                       values.insert(key, value.value_or(QString()));
                       co_return;
                     }};
  }
};

class CallsHubServer : public tarn::test::SignedInServerTest {
 protected:
  std::shared_ptr<CallHistoryRepository> repository() {
    return std::make_shared<CallHistoryRepository>(container.read(apiClientProvider));
  }
  std::unique_ptr<CallsHub> hub(CallsSegment segment = CallsSegment::all) {
    CallsHub::Sources sources;
    // Makes a new repository at each call and reads the fixture through this, so a hub must not
    // outlive its fixture.
    sources.repository = [this] { return repository(); };
    sources.localLog = &localLog;
    sources.hidden = &hidden;
    // The same account as in the key prefix of the hidden calls below; device records of another
    // account stay out of the list.
    sources.activeAccountId = [] { return std::optional<QString>(QStringLiteral("a1")); };
    return std::make_unique<CallsHub>(sources, segment);
  }
  // The list requests since the last clearRequests(), in the order of the server's log.
  QList<QUrlQuery> callQueries() {
    QList<QUrlQuery> out;
    for (const QJsonValue& v : server.requests())
      if (v.toObject().value(QStringLiteral("path")).toString() == kCalls)
        out.append(QUrlQuery(v.toObject().value(QStringLiteral("query")).toString()));
    return out;
  }
  static QStringList keys(CallsHub& h) {
    QStringList out;
    for (const HubRow& r : h.rows().items()) out.append(r.key);
    return out;
  }

  // Must stand before localLog and hidden: members are initialised in this order, and both take
  // their store from it. They share the one map and are told apart by their keys alone.
  MemoryText mem;
  LocalCallLog localLog{mem.store()};
  HiddenCalls hidden{mem.store(), QStringLiteral("velk.acct.a1.hidden_calls")};
};

}  // namespace tarn::recents::test
