#include "app/platform/screens/kept_state.h"

#include <QtCore/QHash>

namespace tarn::platform {

const std::vector<KeptStateTable>& keptStateTables() {
  static const std::vector<KeptStateTable> all = [] {
    std::vector<KeptStateTable> t;
    for (auto area :
         {shellKeptTables, callsKeptTables, chatKeptTables, peopleKeptTables, centreKeptTables, adminKeptTables}) {
      auto part = area();
      t.insert(t.end(), std::make_move_iterator(part.begin()), std::make_move_iterator(part.end()));
    }
    return t;
  }();
  return all;
}

const KeptStateTable* findKeptStateTable(const QString& screen) {
  static const QHash<QString, const KeptStateTable*> index = [] {
    QHash<QString, const KeptStateTable*> i;
    for (const auto& t : keptStateTables()) i.insert(t.screen, &t);
    return i;
  }();
  return index.value(screen, nullptr);
}

}  // namespace tarn::platform
