/*
 * Runs the in-call sheets, of which one at a time is open: sheet_ holds its name, empty for none,
 * and sheetCallId_ the call it was opened for. rebuild() turns the open sheet and the current
 * calls and features into rows, each with a kind and a value, and chooseRow() later reads these to
 * decide what to do. Methods that change state call rebuild() where the rows depend on it and then
 * emit changed(), which the screen passes on to the QML. Server actions go through runFeature(),
 * mostly after the sheet has been closed, so they work on copies of the ids and numbers. The add
 * sheet also keeps a query, a selection and cached contact searches, which last until a sheet is
 * opened or, for the searches, closed.
 */
#include "app/callscreen/call_sheets.h"

#include "app/callscreen/audio_output_rows.h"
#include "app/callscreen/call_screen_parts.h"
#include "app/callscreen/call_screen_state.h"

#include "app/call/audio/call_tones.h"
#include "app/call/features/call_features_controller.h"
#include "app/call/phone/dialer_input.h"
#include "app/call/phone/phone_controller.h"
#include "app/call/public/captions.h"
#include "app/core/accounts/device_prefs.h"
#include "app/core/l10n/localizer.h"
#include "app/core/numbers/number_format.h"
#include "app/platform/async/detach.h"
#include "app/platform/async/outcome.h"
#include "app/types/enums/enum_traits.h"

#include <QtCore/QDebug>
#include <QtCore/QLocale>
#include <QtCore/QRegularExpression>
#include <QtCore/QSet>

using namespace std::chrono_literals;

namespace tarn::call::ui {

// The screen is also the QObject parent, so it deletes this object and the reference stays valid
// for the object's life.
CallSheets::CallSheets(CallScreenState& screen)
    : QObject(&screen), screen_(screen), rows_(rowModel()), addOnCall_(rowModel()) {}

CallSheets::~CallSheets() = default;

// Called from each refresh() of the screen. The add keypad is exempt from closing because it can
// be open with no call at all.
void CallSheets::followCalls() {
  // A sheet of a call that is gone, or no longer connected where that matters, closes.
  if (!sheet_.isEmpty() && sheet_ != u"addKeypad") {
    // Starts as false, so a call that has vanished closes its sheet. The keypad stays for a call
    // in any state, whereas a transfer sheet closes once its call is neither active nor held.
    bool keep = false;
    for (const CallInfo& c : screen_.calls())
      if (c.id == sheetCallId_)
        keep = sheet_ == u"keypad" || c.state == CallState::active || c.state == CallState::held;
    if (!keep) {
      // Cleared directly and not through closeSheet(), since the rebuild and the signal below
      // follow in any case.
      sheet_.clear();
      moveSheet_.reset();
    }
  }
  rebuild();
  emit changed();
}

void CallSheets::colleaguesChanged() {
  // The colleague list feeds the rows of the add sheet alone; the signal goes out regardless, as
  // addLoading() may have changed too.
  if (sheet_ == u"add") rebuild();
  emit changed();
}

bool CallSheets::lineReady() const { return screen_.lineReady(); }

bool CallSheets::blindAvailable() const { return screen_.features()->features().contains(CallFeature::blindTransfer); }

// Either kind of transfer is enough to open the sheet; blindAvailable() then decides whether a
// typed number can be used.
bool CallSheets::transferUnavailable() const {
  const QSet<CallFeature> f = screen_.features()->features();
  return !f.contains(CallFeature::blindTransfer) && !f.contains(CallFeature::attendedTransfer);
}

QVariantMap CallSheets::keypadSizes(double width, double windowHeight) const {
  // A width of 0 or less, as an item has before it is laid out, is passed on as unknown.
  const KeypadSizes k = ui::keypadSizes(width > 0 ? std::optional<double>(width) : std::nullopt, windowHeight);
  return {{QStringLiteral("key"), k.key}, {QStringLiteral("sideGap"), k.sideGap}, {QStringLiteral("rowGap"), k.rowGap}};
}

// Builds the rows from nothing each time and leaves the signal to the caller. A sheet without a
// branch here, or a transfer or more sheet whose call is gone, gets an empty list.
void CallSheets::rebuild() {
  QList<CallUiRow> rows;
  std::optional<CallInfo> call;
  // Looked up by the sheet's own id, because the shown call can change while the sheet is open.
  for (const CallInfo& c : screen_.calls())
    if (c.id == sheetCallId_) call = c;
  const QSet<CallFeature> offered = screen_.features()->features();
  if (sheet_ == u"transfer" && call) {
    for (const CallInfo& o : screen_.calls()) {
      if (o.id == call->id || (o.state != CallState::active && o.state != CallState::held)) continue;
      const QString other = o.remoteName.value_or(recents::formatPhoneNumber(o.remoteNumber));
      CallUiRow r =
          makeRow(QStringLiteral("transfer-attended-") + o.id,
                  screen_.t(QStringLiteral("app.call.transfer.attended"), {{QStringLiteral("other"), other}}));
      // Without attended transfer the other calls are still listed but disabled, and chooseRow()
      // ignores disabled rows.
      r.enabled = offered.contains(CallFeature::attendedTransfer);
      r.kind = QStringLiteral("attended");
      r.value = o.id;
      rows << r;
    }
  } else if (sheet_ == u"more" && call) {
    const QSet<CallFeature> f = screen_.features()->featuresFor(*call);
    if (f.contains(CallFeature::videoConference)) {
      // The row offers the opposite of the present state: while the conference is on, its value is
      // "off", which chooseRow() turns into a request to switch it off.
      const bool on = screen_.features()->videoConferenceOn(call->id);
      rows << makeRow(on ? QStringLiteral("call-video-conference-off") : QStringLiteral("call-video-conference"),
                      screen_.text(on ? QStringLiteral("app.call_more.video_conference_off")
                                      : QStringLiteral("app.call_more.video_conference")),
                      {}, on ? 0xE1A6 : 0xE1A5, on, true, false, {}, QStringLiteral("vconf"),
                      QLatin1String(on ? "off" : "on"));
    }
    if (f.contains(CallFeature::blindTransfer) || f.contains(CallFeature::attendedTransfer))
      rows << makeRow(QStringLiteral("call-transfer"), screen_.t(QStringLiteral("app.call.transfer_label")), {}, 0xE135,
                      false, true, false, {}, QStringLiteral("open"), QStringLiteral("transfer"));
    if (screen_.features()->canMove(*call))
      rows << makeRow(QStringLiteral("call-move"), screen_.text(QStringLiteral("app.call_more.move")), {}, 0xE163,
                      false, true, false, {}, QStringLiteral("open"), QStringLiteral("move"));
    if (f.contains(CallFeature::record)) {
      const bool on = screen_.features()->recordingOn(call->id);
      rows << makeRow(QStringLiteral("call-record"), screen_.t(QStringLiteral("app.call.record")), {}, 0xE345, on, true,
                      false, {}, QStringLiteral("record"));
      // The pause row exists only during a recording, and its text and icon follow whether that
      // recording is paused.
      if (on) {
        const bool paused = screen_.features()->recordingPaused(call->id);
        rows << makeRow(QStringLiteral("call-record-pause"),
                        screen_.t(paused ? QStringLiteral("app.call.resume_recording")
                                         : QStringLiteral("app.call.pause_recording")),
                        {}, paused ? 0xE13C : 0xE12E, paused, true, false, {}, QStringLiteral("recordPause"));
      }
    }
    const std::shared_ptr<captions::CaptionsController> cc = screen_.captionsController();
    // The options are loaded asynchronously from the screen's onStart(); until they arrive there
    // is no captions row.
    if (cc && cc->options() && captions::captionsAvailable(*cc->options())) {
      const captions::LiveCaptions* lc = cc->captionsOf(call->id);
      const bool running = lc && lc->state().on;
      rows << makeRow(QStringLiteral("call-captions"), screen_.text(QStringLiteral("app.captions.button")), {},
                      running ? 0xE3A4 : 0xE5C1, running, true, false, {}, QStringLiteral("captions"));
    }
    if (f.contains(CallFeature::park))
      rows << makeRow(QStringLiteral("call-park"), screen_.t(QStringLiteral("app.call.park_label")), {}, 0xE3CB, false,
                      true, false, {}, QStringLiteral("open"), QStringLiteral("park"));
  } else if (sheet_ == u"audio") {
    rows << audioOutputRows(screen_.outputs()->choices(), screen_.outputs()->selectedId(),
                            [this](const QString& key) { return screen_.t(key); });
  } else if (sheet_ == u"park" || sheet_ == u"unpark") {
    const bool parking = sheet_ == u"park";
    for (const OrbitChoice& c :
         orbitChoices(screen_.features()->parkDialPlan(), parking, screen_.features()->occupiedOrbits())) {
      CallUiRow r = makeRow(c.key, screen_.t(c.textKey, {{QStringLiteral("slot"), c.code}}));
      r.kind = parking ? QStringLiteral("park") : QStringLiteral("unpark");
      // The orbit number travels as text in the row's value, and chooseRow() converts it back with
      // toInt().
      r.value = QString::number(c.orbit);
      rows << r;
    }
  } else if (sheet_ == u"add") {
    QStringList busyNumbers;
    for (const CallInfo& c : screen_.calls()) busyNumbers << c.remoteNumber;
    // Contacts are looked up by the debounced query, the key under which searchContacts() stores
    // its results, while colleagues are filtered by what is typed right now. A query whose results
    // haven't arrived yields no contact picks, because value() returns an empty list.
    const QList<AddPick> picks = addCallDialPick(
        addTab_ == u"contacts" ? addCallContactPicks(contactResults_.value(addDebounced_), busyNumbers)
                               : addCallColleaguePicks(screen_.colleagues()->entries(),
                                                       screen_.colleagues()->ownUserId(), addQuery_, busyNumbers),
        addQuery_, busyNumbers);
    // Kept by number so that chooseRow() can find a pick's plain label; a dial row's visible text
    // is a whole phrase and wouldn't do as a name.
    shownPicks_.clear();
    // Stops a ticked number from appearing twice. If 201 is ticked and among the picks, it shows
    // once in its place with a tick; if the query filters it out, it shows once at the top.
    QSet<QString> listed;
    for (const AddPick& p : picks) {
      shownPicks_.insert(p.number, p);
      listed.insert(p.number);
    }
    const auto ticked = [&](const QString& number) {
      for (const auto& pick : addSelection_)
        if (pick.first == number) return true;
      return false;
    };
    // What is ticked stays on top while the query or the list changes.
    for (const auto& [number, label] : addSelection_)
      if (!listed.contains(number))
        rows << makeRow(QStringLiteral("add-pick-") + number, label, number, 0, true, true, false, {},
                        QStringLiteral("pick"), number);
    for (const AddPick& p : picks)
      rows << makeRow(
          QStringLiteral("add-pick-") + p.number,
          p.dial ? screen_.text(QStringLiteral("app.call_add.dial"), {{QStringLiteral("number"), p.number}}) : p.label,
          p.dial ? QString() : p.number, 0, ticked(p.number), true, false, {}, QStringLiteral("pick"), p.number);
  }
  rows_->setItems(rows);
  QList<CallUiRow> onCall;
  if (sheet_ == u"add") {
    for (const CallInfo& c : screen_.calls())
      if (c.state == CallState::active || c.state == CallState::held) {
        CallUiRow r = makeRow(QStringLiteral("add-on-") + c.id, callPartyName(c));
        r.detail = screen_.t(QStringLiteral("app.call_add.remove"), {{QStringLiteral("name"), r.label}});
        r.value = c.id;
        onCall << r;
      }
    // The list is used from two connected calls up: one active and one held call give two rows,
    // one active and one incoming call give none.
    if (onCall.size() < 2) onCall.clear();
  }
  addOnCall_->setItems(onCall);
}

// Tells "not known yet" from "known, and none occupied", which an empty set alone couldn't show.
bool CallSheets::orbitsKnown() const { return screen_.features()->occupiedOrbits().has_value(); }

// Opening a sheet replaces the open one directly, without closeSheet() in between. Except for the
// add keypad it needs a shown call, whose id it then holds on to.
void CallSheets::openSheet(const QString& name) {
  if (!screen_.shownCall() && name != u"addKeypad") return;
  if (name == u"add") screen_.colleagues()->follow();
  // Comes before the new sheet is set up, so that a debounce timer or a tab left from an earlier
  // add sheet doesn't carry over.
  dropContactSearches();
  if (name == u"park" || name == u"unpark") screen_.features()->refreshOccupiedOrbits();
  sheet_ = name;
  if (screen_.shownCall()) sheetCallId_ = screen_.shownCall()->id;
  transferTarget_.clear();
  sentDigits_.clear();
  addQuery_.clear();
  addSelection_.clear();
  rebuild();
  emit changed();
}

// Does nothing when no sheet is open, so there is no needless signal. The call id, the query and
// the selection are left as they are; openSheet() resets the inputs.
void CallSheets::closeSheet() {
  if (sheet_.isEmpty()) return;
  sheet_.clear();
  dropContactSearches();
  moveSheet_.reset();
  rebuild();
  emit changed();
}

// Returns the accepted text for the field to show. If the filter drops the character just typed,
// the result equals the stored target and no signal is sent, so the return value is the one way to
// learn of it.
QString CallSheets::setTransferTarget(const QString& typed) {
  const QString filtered = dialStringFilter(typed);
  if (filtered != transferTarget_) {
    transferTarget_ = filtered;
    emit changed();
  }
  return transferTarget_;
}

// runWithNotice() stands between the task and detach(), so that a failure such as
// CallFeatureFailure can be shown as the call notice. Nobody waits for the result.
void CallSheets::runFeature(QCoro::Task<void> task) {
  platform::detach(runWithNotice(&screen_.container(), std::move(task)), QStringLiteral("[call ui] call feature"));
}

void CallSheets::transferBlind() {
  if (sheet_ != u"transfer" || transferTarget_.isEmpty() || !blindAvailable()) return;
  // Copied before closeSheet(), whose signal may run handlers that change these members.
  const QString target = transferTarget_;
  const QString id = sheetCallId_;
  closeSheet();
  runFeature(screen_.features()->blindTransfer(id, target));
}

// On the add keypad a key only extends the number being typed. On the in-call keypad it goes to
// the far end as DTMF and is also played locally.
void CallSheets::sendKey(const QString& key, bool longPress) {
  if (sheet_ == u"addKeypad") {
    setAddQuery(addQuery_ + key);
    return;
  }
  if (sheet_ != u"keypad") return;
  sentDigits_ += key;
  emit changed();
  std::optional<int> duration;
  // A long press sends 1000 ms. For a short one no duration is passed on, while the local tone
  // lasts 120 ms.
  if (longPress) duration = 1000;
  platform::detach(
      screen_.container().readNotifier(phoneControllerProvider).actions().sendDtmf(sheetCallId_, key, duration),
      QStringLiteral("[call ui] key tone"));
  playKeypadTone(screen_.container().read(keypadTonePlayerProvider),
                 screen_.container().read(core::keypadTonesProvider), key, longPress ? 1000 : 120);
}

void CallSheets::chooseRow(const QString& key) {
  // A copy, because rebuild() and closeSheet() below replace the model's items.
  CallUiRow row;
  bool found = false;
  for (const CallUiRow& r : rows_->items())
    if (r.key == key) {
      row = r;
      found = true;
    }
  if (!found || !row.enabled) return;
  const QString id = sheetCallId_;
  if (row.kind == u"pick") {
    const qsizetype before = addSelection_.size();
    // Toggles the tick: if nothing was removed, the number wasn't selected and is added. Ticking
    // 201 twice takes the list from 0 to 1 and back to 0 entries. The sheet stays open for more
    // picks.
    addSelection_.removeIf([&](const auto& p) { return p.first == row.value; });
    if (addSelection_.size() == before)
      addSelection_.append({row.value, shownPicks_.value(row.value, AddPick{row.label, row.value}).label});
    rebuild();
    emit changed();
    return;
  }
  if (row.kind == u"open") {
    openSheet(row.value);
    if (row.value == u"move") {
      // This object owns the move sheet until closeSheet() or followCalls() resets it. If none
      // could be made, the sheet just opened is closed again.
      moveSheet_.reset(screen_.features()->makeMoveSheet(id));
      if (!moveSheet_) closeSheet();
      emit changed();
    }
    return;
  }
  // From here on the choice ends the sheet, so the rest uses only the copies in row and id.
  closeSheet();
  if (row.kind == u"record") {
    runFeature(screen_.features()->toggleRecording(id));
    return;
  }
  if (row.kind == u"recordPause") {
    runFeature(screen_.features()->toggleRecordingPause(id));
    return;
  }
  if (row.kind == u"vconf") {
    runFeature(switchVideoConference(&screen_.container(), screen_.features(), id, row.value == u"on"));
    return;
  }
  if (row.kind == u"captions") {
    // Toggling captions needs the whole call record; if the call ended in the meantime nothing
    // happens. The language is the app's own, or the system locale when none is set.
    std::optional<CallInfo> call;
    for (const CallInfo& c : screen_.calls())
      if (c.id == id) call = c;
    const std::shared_ptr<captions::CaptionsController> cc = screen_.captionsController();
    if (cc && call)
      platform::detach(cc->toggle(*call, core::currentLocaleTag().value_or(QLocale().name())),
                       QStringLiteral("[call ui] captions"));
    return;
  }
  if (row.kind == u"attended") {
    runFeature(screen_.features()->attendedTransfer(id, row.value));
  } else if (row.kind == u"output") {
    // The lambda captures nothing and takes its arguments by value: a coroutine's parameters are
    // copied into its frame, whereas captures would die with the lambda when chooseRow() returns.
    // Any failure to select the output is rethrown as routeFailed, the notice to show.
    auto selecting = [](std::shared_ptr<AudioOutputSource> source, QString choice) -> QCoro::Task<void> {
      QCoro::Task<platform::Outcome<void>> running = platform::outcomeOf([&] { return source->select(choice); });
      const platform::Outcome<void> ran = co_await std::move(running);
      if (!ran) throw CallFeatureFailure(InCallNotice::routeFailed);
    };
    runFeature(selecting(screen_.outputs(), row.value));
  } else if (row.kind == u"park") {
    runFeature(parkAndShow(&screen_.container(), screen_.features(), id, row.value.toInt()));
  } else if (row.kind == u"unpark") {
    runFeature(screen_.features()->unparkOrbit(row.value.toInt()));
  }
}

// Also used by the add keypad through sendKey(), where no debounce is armed because nothing is
// searched.
void CallSheets::setAddQuery(const QString& typed) {
  if (typed == addQuery_) return;
  addQuery_ = typed;
  // Colleagues filter at once; the phone books are asked 300 ms after the last change.
  if (sheet_ == u"add")
    screen_.armOnce(QStringLiteral("addDebounce"), 300ms, [this] {
      // The sheet may have changed by the time the timer fires. Trimming makes "ann " and "ann"
      // share one search.
      if (sheet_ != u"add") return;
      addDebounced_ = addQuery_.trimmed();
      if (addTab_ == u"contacts") searchContacts();
      rebuild();
      emit changed();
    });
  rebuild();
  emit changed();
}

void CallSheets::setAddTab(const QString& tab) {
  // Unknown tab names are ignored, as is the tab already open.
  if (sheet_ != u"add" || (tab != u"colleagues" && tab != u"contacts") || tab == addTab_) return;
  addTab_ = tab;
  // Searches with the last debounced query; if a timer is still pending, it brings the newer text
  // afterwards.
  if (addTab_ == u"contacts") searchContacts();
  rebuild();
  emit changed();
}

bool CallSheets::addLoading() const {
  // Loading means that no result is stored for the current query. Failed searches store an empty
  // list, so the indicator doesn't stay on for ever.
  if (addTab_ == u"contacts") return !contactResults_.contains(addDebounced_);
  return screen_.colleagues()->loading();
}

// Keeps one listener per query until dropContactSearches(). Going from "an" to "ann" and back to
// "an" starts two searches, not three.
void CallSheets::searchContacts() {
  const QString query = addDebounced_;
  if (contactSearches_.count(query)) return;
  const bool listening = ranOrNoted(
      [this, query] {
        contactSearches_[query] = screen_.container().listen(
            addCallContactSearchProvider(query),
            [this, query](const platform::AsyncValue<QList<AddContact>>& v) {
              if (v.isLoading()) return;
              // An error counts as no matches. The result is stored even if the add sheet is no
              // longer open, but then nothing is redrawn.
              contactResults_.insert(query, v.isData() ? v.value() : QList<AddContact>{});
              if (sheet_ != u"add") return;
              rebuild();
              emit changed();
            },
            platform::ListenOptions{true});
      },
      "no contact search");
  if (!listening) contactResults_.insert(query, {});
}

void CallSheets::dropContactSearches() {
  contactSearches_.clear();
  contactResults_.clear();
  addTab_ = QStringLiteral("colleagues");
  addDebounced_.clear();
  screen_.cancelTimer(QStringLiteral("addDebounce"));
}

void CallSheets::addSelectedCalls() {
  if (sheet_ == u"addKeypad") {
    // Removes all white space, so "555 0100" is dialled as "5550100".
    const QString number = QString(addQuery_).remove(QRegularExpression(QStringLiteral("\\s")));
    if (number.isEmpty() || !screen_.lineReady()) return;
    closeSheet();
    // Clears the focus left on an earlier call, so that chooseShownCall() isn't tied to it when
    // the new call appears, and resets the old notice before the new attempt can set its own.
    screen_.container().readNotifier(callFocusProvider).setState(std::nullopt);
    screen_.container().readNotifier(callNoticeProvider).setStateIfChanged(CallNoticeState());
    runFeature(screen_.features()->startAnotherCall(number));
    return;
  }
  if (sheet_ != u"add" || addSelection_.isEmpty() || !screen_.lineReady()) return;
  // The selection holds number then label, while addParticipants() is given label then number. The
  // list is built before closeSheet() sends its signal.
  QList<QPair<QString, QString>> pairs;
  for (const auto& [number, label] : addSelection_) pairs.append({label, number});
  closeSheet();
  runFeature(screen_.features()->addParticipants(pairs));
}

// Leaves the sheet open. Once the call list updates, followCalls() rebuilds the rows without this
// call, or closes the sheet if it was opened for this very call.
void CallSheets::endAddSheetCall(const QString& callId) {
  if (sheet_ != u"add") return;
  platform::detach(screen_.container().readNotifier(phoneControllerProvider).actions().hangUp(callId),
                   QStringLiteral("[call ui] end from the add sheet"));
}

}  // namespace tarn::call::ui
