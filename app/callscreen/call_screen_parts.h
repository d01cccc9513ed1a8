#pragma once
// Pieces the call screen's files share: its row lists, the feature runner that turns a failure
// into the call notice, and the dial pad's entry.
// Threading: event loop only.

#include "app/callscreen/call_features.h"
#include "app/callscreen/call_screen_state.h"
#include "app/platform/models/keyed_list_model.h"
#include "app/platform/state/provider.h"

#include <QtCore/QString>
#include <QtCore/QVariantMap>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>

namespace tarn::recents {
class DialerInput;
}

namespace tarn::call::ui {

std::unique_ptr<platform::KeyedListModel<CallUiRow>> rowModel();

QString catalogueText(const QString& key, const QVariantMap& args);

// The feature runner: the notice clears when a request starts; a failure becomes the notice.
QCoro::Task<void> runWithNotice(platform::ProviderContainer* c, QCoro::Task<void> task);

QCoro::Task<void> parkAndShow(platform::ProviderContainer* c, std::shared_ptr<CallFeatureActions> f, QString callId,
                              int orbit);

// The server's video conference of the call, the camera following it: off before it ends; on
// once the server accepted (off and on again when it was already on, so that the new media
// carries it).
QCoro::Task<void> switchVideoConference(platform::ProviderContainer* c, std::shared_ptr<CallFeatureActions> f,
                                        QString callId, bool on);

CallUiRow makeRow(QString key, QString label, QString detail = {}, int icon = 0, bool selected = false,
                  bool enabled = true, bool busy = false, QString reason = {}, QString kind = {}, QString value = {});

// Runs `step`, a watch or read of a part the screen goes on without (no sign-in, no server
// feature): its failure is noted once as "[call ui] outcome: what" and the answer is false.
bool ranOrNoted(const std::function<void()>& step, const char* outcome);

// The dial pad's entry; none where the recents have no store (a screen shown on its own).
std::shared_ptr<recents::DialerInput> dialEntry(platform::ProviderContainer& c);

}  // namespace tarn::call::ui
