#include "app/platform/state/view_model.h"
#include "tests/support/qt_test_support.h"

#include <QtCore/QVariant>

#include <gtest/gtest.h>

using namespace tarn::platform;

namespace {

const StateProvider<QString> titleProvider("title", [](Ref&) { return QString("Calls"); });
int gTitleLengthDisposed = 0;
const Provider<int> titleLengthProvider(
    "titleLength",
    [](Ref& ref) {
      ref.onDispose([] { ++gTitleLengthDisposed; });
      return static_cast<int>(ref.watch(titleProvider).size());
    },
    Retention::autoDispose);

class TitleViewModel : public ViewModel {
 public:
  using ViewModel::ViewModel;
  void start() {
    title_.watch(container(), titleProvider);
    length_.watch(container(), titleLengthProvider);
  }
  QString title() const { return title_.get(); }
  int length() const { return length_.get(); }
  int titleSignals = 0;
  int lengthSignals = 0;

 private:
  void titleChanged() { ++titleSignals; }
  void lengthChanged() { ++lengthSignals; }
  WatchedValue<QString> title_{this, &TitleViewModel::titleChanged};
  WatchedValue<int> length_{this, &TitleViewModel::lengthChanged};
};

}  // namespace

TEST(ViewModelBridge, PropertyFollowsTheProviderAndSubscriptionsEndWithTheViewModel) {
  gTitleLengthDisposed = 0;
  ProviderContainer c;
  auto vm = std::make_unique<TitleViewModel>();
  vm->setContainer(&c);
  vm->start();
  EXPECT_EQ(vm->title(), "Calls");
  EXPECT_EQ(vm->length(), 5);
  EXPECT_EQ(vm->titleSignals, 1);  // "" -> "Calls"
  c.readNotifier(titleProvider).setState("Chats");
  EXPECT_EQ(vm->title(), "Chats");
  EXPECT_EQ(vm->titleSignals, 2);
  EXPECT_EQ(vm->lengthSignals, 1);  // same length: no signal
  c.readNotifier(titleProvider).setState("Chats");
  EXPECT_EQ(vm->titleSignals, 2);  // same value: no signal
  vm.reset();
  tarn::test::spin();
  EXPECT_FALSE(c.exists(titleLengthProvider));
  EXPECT_EQ(gTitleLengthDisposed, 3);  // released at two rebuilds, then disposed
}

TEST(ViewModelBridge, ContainerIsFoundThroughTheNearestScopeThenTheDefault) {
  ProviderContainer root;
  ProviderContainer scoped(root, {titleProvider.overrideWithValue("Scoped")});
  ViewModel::setDefaultContainer(&root);
  QObject page;
  QObject scopeItem(&page);
  ViewModel::attachContainer(&scopeItem, &scoped);
  TitleViewModel inside(&scopeItem);
  TitleViewModel outside(&page);
  inside.start();
  outside.start();
  EXPECT_EQ(inside.title(), "Scoped");
  EXPECT_EQ(outside.title(), "Calls");
  ViewModel::setDefaultContainer(nullptr);
  TitleViewModel orphan;
  EXPECT_THROW(orphan.start(), ProviderError);
}

TEST(ViewModelBridge, AKeptScopeLastsAsLongAsAViewModelUsesItAndIsFoundThroughAVisualParent) {
  ProviderContainer root;
  ViewModel::setDefaultContainer(&root);
  auto scoped =
      std::make_shared<ProviderContainer>(root, std::vector<Override>{titleProvider.overrideWithValue("Scoped")});
  std::weak_ptr<ProviderContainer> watch = scoped;
  QObject page;
  ViewModel::attachContainer(&page, scoped);
  // An object a view made has no owner, only the item it is shown in.
  QObject delegate;
  delegate.setProperty("parent", QVariant::fromValue<QObject*>(&page));
  auto inside = std::make_unique<TitleViewModel>(&delegate);
  inside->start();
  EXPECT_EQ(inside->title(), "Scoped");
  // The page's scope goes first; the view-model still reads it and ends it when it goes.
  scoped.reset();
  EXPECT_FALSE(watch.expired());
  EXPECT_EQ(inside->title(), "Scoped");
  inside.reset();
  EXPECT_TRUE(watch.expired());
  ViewModel::setDefaultContainer(nullptr);
}
