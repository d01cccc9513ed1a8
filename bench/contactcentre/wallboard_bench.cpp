// The wallboard with 200 live queues, each with waiting callers, agents and a service-level row.
// One queue event changes one queue (a caller joins): applying it recomputes that queue's card
// and sets its row; the peer recomputes every card and hands the whole board to the same keyed
// model (which still tells the view only the changed row). Prints both and their ratio.
#include "app/contactcentre/supervisor/report_records.h"
#include "app/contactcentre/supervisor/supervisor_records.h"
#include "app/contactcentre/supervisor/wallboard.h"
#include "app/platform/models/keyed_list_model.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QHash>

#include "bench/ratio_reporter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

namespace {

using namespace tarn::contactcentre;
using tarn::platform::KeyedListModel;
using tarn::platform::listRole;
using tarn::platform::ListRole;

constexpr int kQueues = 200;
constexpr qint64 kNow = 1'767'000'000'000;

struct Board {
  QList<LiveQueue> queues;
  QHash<QString, SlaQueueRow> sla;
};

Board board() {
  Board b;
  for (int i = 0; i < kQueues; ++i) {
    LiveQueue q;
    q.id = QStringLiteral("q-%1").arg(i);
    q.name = QStringLiteral("Queue %1").arg(i);
    q.number = QString::number(8000 + i);
    for (int w = 0; w < 4; ++w) {
      QueueWaitingCall call;
      call.callId = QStringLiteral("w-%1-%2").arg(i).arg(w);
      call.caller = QStringLiteral("+44 20 7946 %1").arg(1000 + w);
      call.joinedMs = WholeNumber{double(kNow - 1000 * (w + 1) * (i + 1))};
      q.waiting.append(call);
    }
    for (int a = 0; a < 8; ++a) {
      QueueAgent agent;
      agent.extensionId = QStringLiteral("ext-%1-%2").arg(i).arg(a);
      agent.name = QStringLiteral("Agent %1").arg(a);
      agent.number = QString::number(200 + a);
      agent.loggedIn = a % 3 != 0;
      q.agents.append(agent);
    }
    b.queues.append(q);
    SlaQueueRow row;
    row.queueId = q.id;
    row.answered = WholeNumber{double(40 + i)};
    row.abandoned = WholeNumber{3};
    row.handledOrLeft = WholeNumber{double(43 + i)};
    row.slaPct = 55.0 + i % 40;
    row.slaSecs = WholeNumber{20};
    b.sla.insert(q.id, row);
  }
  return b;
}

std::unique_ptr<KeyedListModel<WallboardCard>> cardModel() {
  return std::make_unique<KeyedListModel<WallboardCard>>(
      [](const WallboardCard& c) { return c.queueId; },
      std::vector<ListRole<WallboardCard>>{
          listRole("queueId", &WallboardCard::queueId), listRole("heading", &WallboardCard::heading),
          listRole("waiting", &WallboardCard::waiting), listRole("longest", &WallboardCard::longest),
          listRole("loggedIn", &WallboardCard::loggedIn), listRole("agents", &WallboardCard::agents),
          listRole("sla", &WallboardCard::sla), listRole("slaTone", &WallboardCard::slaTone),
          listRole("countsLine", &WallboardCard::countsLine), listRole("noneLine", &WallboardCard::noneLine)});
}

QList<WallboardCard> allCards(const Board& b) {
  QList<WallboardCard> cards;
  cards.reserve(b.queues.size());
  for (const LiveQueue& q : b.queues) cards.append(wallboardCard(q, &*b.sla.constFind(q.id), kNow));
  return cards;
}

// The queue that the event of iteration i changes: a caller joins it, and the next event he
// leaves it again, so the board stays the same size.
int queueOf(int64_t i) { return static_cast<int>((i / 2) % kQueues); }

void change(Board& b, int64_t i) {
  LiveQueue& q = b.queues[queueOf(i)];
  if (i % 2 == 0) {
    QueueWaitingCall call;
    call.callId = QStringLiteral("join-%1").arg(i);
    call.caller = QStringLiteral("+44 20 7946 0000");
    call.joinedMs = WholeNumber{double(kNow - 500)};
    q.waiting.append(call);
  } else {
    q.waiting.removeLast();
  }
}

void BM_OneEventApplied(benchmark::State& state) {
  Board b = board();
  auto model = cardModel();
  model->setItems(allCards(b));
  int64_t i = 0;
  for (auto _ : state) {
    change(b, i);
    const int row = queueOf(i);
    const LiveQueue& q = b.queues[row];
    model->setRow(row, row, wallboardCard(q, &*b.sla.constFind(q.id), kNow));
    ++i;
  }
}

void BM_WholeBoardRecomputed(benchmark::State& state) {
  Board b = board();
  auto model = cardModel();
  model->setItems(allCards(b));
  int64_t i = 0;
  for (auto _ : state) {
    change(b, i);
    model->setItems(allCards(b));
    ++i;
  }
}

BENCHMARK(BM_OneEventApplied)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WholeBoardRecomputed)->Unit(benchmark::kMicrosecond);

using tarn::bench::RatioReporter;

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  tarn::bench::initializeRepeated(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const std::string label =
      "wallboard of " + std::to_string(kQueues) + " queues, one queue event: applied / whole board (us)";
  if (!reporter.printRatio(label.c_str(), "BM_OneEventApplied", "BM_WholeBoardRecomputed")) return 1;
  benchmark::Shutdown();
  return 0;
}
