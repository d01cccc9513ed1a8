#pragma once
// The kept state of every stateful screen: what its state object holds from creation, with the
// values that are not the plain defaults (flags off, counters 0, texts and collections empty)
// and the values a screen fills in at its start or first rendering ("first use").
//
// ScreenState(name) seeds its kept values from the table of that name; a screen applies its
// own table by naming its screen, nothing else. Plain defaults a screen keeps for its own
// purposes are its own members, not table rows.

#include <QtCore/QString>
#include <QtCore/QVariant>

#include <vector>

namespace tarn::platform {

// A screen state reads the shared state container (one reference, taken at first use); a
// control state (animations, players, drag positions) never does.
enum class KeptKind { screen, control };

struct KeptField {
  QString name;
  QVariant initial;       // invalid with firstUse
  bool firstUse = false;  // filled in by the start step or the first rendering
};

struct KeptStateTable {
  QString screen;
  KeptKind kind = KeptKind::screen;
  std::vector<KeptField> fields;
};

// Every table, by area; screen names are unique across them.
const std::vector<KeptStateTable>& keptStateTables();
const KeptStateTable* findKeptStateTable(const QString& screen);

// One area's tables (kept_tables_*.cpp).
std::vector<KeptStateTable> shellKeptTables();
std::vector<KeptStateTable> callsKeptTables();
std::vector<KeptStateTable> chatKeptTables();
std::vector<KeptStateTable> peopleKeptTables();
std::vector<KeptStateTable> centreKeptTables();
std::vector<KeptStateTable> adminKeptTables();

// Table rows in short form.
inline KeptField kept(QString name, QVariant initial) { return {std::move(name), std::move(initial), false}; }
inline KeptField firstUse(QString name) { return {std::move(name), QVariant(), true}; }

}  // namespace tarn::platform
