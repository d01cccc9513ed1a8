/*
 * Holds no search state of its own: both settings are stored in the hub's list, and the voicemail
 * part is told after a change because the same search narrows its messages.
 */
#include "calls_hub_search.h"
#include "app/recents/calls_hub.h"
#include "app/recents/calls_hub_state.h"
#include "app/recents/calls_hub_voicemail.h"

namespace tarn::recents {

CallsHubSearch::CallsHubSearch(CallsHubState& hub) : QObject(&hub), hub_(hub) {}

bool CallsHubSearch::visible() const { return hub_.hub() && hub_.hub()->searchVisible(); }

QString CallsHubSearch::text() const { return hub_.hub() ? hub_.hub()->searchText() : QString(); }

void CallsHubSearch::setText(const QString& text) {
  CallsHub* calls = hub_.hub();
  // Before the list is started there is nothing to search.
  if (!calls) return;
  calls->setSearchText(text);
  hub_.voicemail()->searchChanged();
}

void CallsHubSearch::toggle() {
  CallsHub* calls = hub_.hub();
  if (!calls) return;
  calls->setSearchVisible(!calls->searchVisible());
  hub_.voicemail()->searchChanged();
}

}  // namespace tarn::recents
