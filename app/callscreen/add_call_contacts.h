#pragma once
// The add-call sheet's contact search: the personal and the company phone book (their first
// page for the query; without a query, their first page) searched at once, personal entries
// first. A book that cannot be searched adds nothing; this host has no device address book.
// One search per query while the sheet shows it (auto-disposed).
// Threading: event loop only.

#include "app/callscreen/add_call_picks.h"
#include "app/platform/state/provider.h"

namespace tarn::call::ui {

extern const platform::Family<QString, platform::FutureProvider<QList<AddContact>>> addCallContactSearchProvider;

}  // namespace tarn::call::ui
