// The call history's and the keypad's places in the home shell.
#include "app/shell/registry/feature_registry.h"
#include "app/types/enums/platform_call_enums.h"

namespace {

QStringList callsSegments() {
  QStringList names;
  for (const auto segment : tarn::types::allMembers<tarn::types::CallsSegment>())
    names.append(tarn::types::memberName(segment));
  return names;
}

}  // namespace

TARN_FEATURE(recents) {
  r.addTab({QStringLiteral("calls"), QStringLiteral("app.shell.tab.calls"), QStringLiteral("history"), 10,
            QStringLiteral("qrc:/Tarn/CallsHomeSection.qml"), callsSegments()});
  r.addTab({QStringLiteral("keypad"),
            QStringLiteral("app.shell.tab.keypad"),
            QStringLiteral("keypad"),
            40,
            QStringLiteral("qrc:/Tarn/KeypadHomeSection.qml"),
            {}});
  r.addAction({QStringLiteral("callsSearch"), QStringLiteral("calls")});
  r.addTexts(
      QStringLiteral("en"),
      {{QStringLiteral("app.phone.dial_hint"), QStringLiteral("Enter a number")},
       {QStringLiteral("app.phone.dial"), QStringLiteral("Call")},
       {QStringLiteral("app.dialer.redial"), QStringLiteral("Call again {number}")},
       {QStringLiteral("app.dialer.paste"), QStringLiteral("Paste number")},
       {QStringLiteral("app.dialer.paste_invalid"), QStringLiteral("The clipboard does not hold a phone number.")},
       {QStringLiteral("app.dialer.backspace"), QStringLiteral("Delete last digit")},
       {QStringLiteral("app.dialer.clear_hint"), QStringLiteral("Touch and hold to clear")},
       {QStringLiteral("app.dialer.link_hint"), QStringLiteral("Call this number?")},
       {QStringLiteral("app.dialer.cancel"), QStringLiteral("Not now")},
       {QStringLiteral("app.call.video.start"), QStringLiteral("Video call")},
       {QStringLiteral("app.call.failed"), QStringLiteral("The call could not be started.")},
       {QStringLiteral("app.callslist.all"), QStringLiteral("All")},
       {QStringLiteral("app.callslist.missed"), QStringLiteral("Missed")},
       {QStringLiteral("app.hub.tab.voicemail"), QStringLiteral("Voicemail")},
       {QStringLiteral("app.callslist.empty_missed"), QStringLiteral("No missed calls")},
       {QStringLiteral("app.callslist.local_only"),
        QStringLiteral("The server's call history cannot be reached. These are the calls of this device.")},
       {QStringLiteral("app.callslist.voicemail_here"), QStringLiteral("Voicemail messages are listed in Voicemail.")},
       {QStringLiteral("app.hub.retry"), QStringLiteral("Retry")},
       {QStringLiteral("app.hub.load_failed"), QStringLiteral("This could not be loaded.")},
       {QStringLiteral("app.callslist.voicemail_empty"), QStringLiteral("No voicemail messages")},
       {QStringLiteral("app.vm.mark_old"), QStringLiteral("Mark as heard")},
       {QStringLiteral("app.vm.mark_new"), QStringLiteral("Mark as new")},
       {QStringLiteral("app.vm.save"), QStringLiteral("Keep")},
       {QStringLiteral("app.vm.transcript"), QStringLiteral("Transcript")},
       {QStringLiteral("app.vm.no_transcript"), QStringLiteral("No transcript yet")},
       {QStringLiteral("app.vm.delete"), QStringLiteral("Delete")},
       {QStringLiteral("app.vm.urgent"), QStringLiteral("Urgent")},
       {QStringLiteral("app.vm.length"), QStringLiteral("Length")},
       {QStringLiteral("app.history.empty"), QStringLiteral("No calls yet")},
       {QStringLiteral("app.history.more"), QStringLiteral("Load older calls")},
       {QStringLiteral("app.history.missed"), QStringLiteral("Missed")},
       {QStringLiteral("app.history.in"), QStringLiteral("Incoming")},
       {QStringLiteral("app.history.out"), QStringLiteral("Outgoing")},
       {QStringLiteral("app.history.internal"), QStringLiteral("Internal")},
       {QStringLiteral("app.history.unknown"), QStringLiteral("Unknown")},
       {QStringLiteral("app.history.today"), QStringLiteral("Today")},
       {QStringLiteral("app.history.details"), QStringLiteral("Details")},
       {QStringLiteral("app.history.this_call"), QStringLiteral("This call")},
       {QStringLiteral("app.history.summary_title"), QStringLiteral("Summary")},
       {QStringLiteral("app.history.quality_title"), QStringLiteral("Call quality")},
       {QStringLiteral("app.history.codec"), QStringLiteral("Codec")},
       {QStringLiteral("app.history.mos"), QStringLiteral("Quality score")},
       {QStringLiteral("app.history.quality_good"), QStringLiteral("Good")},
       {QStringLiteral("app.history.quality_fair"), QStringLiteral("Fair")},
       {QStringLiteral("app.history.quality_poor"), QStringLiteral("Poor")},
       {QStringLiteral("app.history.one_way_audio"), QStringLiteral("One-way audio was detected")},
       {QStringLiteral("app.history.copy_number"), QStringLiteral("Copy number")},
       {QStringLiteral("app.history.number_copied"), QStringLiteral("Number copied")},
       {QStringLiteral("app.history.disp.answered"), QStringLiteral("Answered")},
       {QStringLiteral("app.nav.call_back"), QStringLiteral("Call back")},
       {QStringLiteral("app.nav.number"), QStringLiteral("Number")},
       {QStringLiteral("app.nav.message"), QStringLiteral("Message")},
       {QStringLiteral("app.nav.favourite"), QStringLiteral("Add to favourites")},
       {QStringLiteral("app.nav.unfavourite"), QStringLiteral("Remove from favourites")},
       {QStringLiteral("app.nav.extension"), QStringLiteral("Extension")},
       {QStringLiteral("app.nav.recent_calls"), QStringLiteral("Recent calls")},
       {QStringLiteral("app.history.yesterday"), QStringLiteral("Yesterday")},
       {QStringLiteral("app.history.call_back"), QStringLiteral("Call back")},
       {QStringLiteral("app.history.delete"), QStringLiteral("Delete")},
       {QStringLiteral("app.history.delete_title"), QStringLiteral("Delete this call?")},
       {QStringLiteral("app.history.delete_body"),
        QStringLiteral("The call is removed from this device's list. The server keeps its record.")},
       {QStringLiteral("app.history.delete_cancel"), QStringLiteral("Keep")},
       {QStringLiteral("app.history.deleted"), QStringLiteral("Call removed from this device's list")},
       {QStringLiteral("app.history.undo"), QStringLiteral("Undo")},
       {QStringLiteral("app.history.disp.no_answer"), QStringLiteral("Not answered")},
       {QStringLiteral("app.history.disp.busy"), QStringLiteral("Busy")},
       {QStringLiteral("app.history.disp.failed"), QStringLiteral("Failed")},
       {QStringLiteral("app.history.disp.cancelled"), QStringLiteral("Cancelled")},
       {QStringLiteral("app.history.disp.rejected"), QStringLiteral("Rejected")},
       {QStringLiteral("app.blocklist.result_blocked"), QStringLiteral("Blocked")},
       {QStringLiteral("app.polish.failed_calls"), QStringLiteral("The call history could not be loaded.")},
       {QStringLiteral("app.polish.calls_search"), QStringLiteral("Search calls")},
       {QStringLiteral("app.polish.calls_search_empty"), QStringLiteral("No calls match \u201C{query}\u201D")},
       {QStringLiteral("app.polish.loading"), QStringLiteral("Loading")}});
  r.addTexts(QStringLiteral("de"), {{QStringLiteral("app.phone.dial_hint"), QStringLiteral("Nummer eingeben")},
                                    {QStringLiteral("app.phone.dial"), QStringLiteral("Anrufen")},
                                    {QStringLiteral("app.dialer.redial"), QStringLiteral("Erneut anrufen: {number}")},
                                    {QStringLiteral("app.callslist.all"), QStringLiteral("Alle")},
                                    {QStringLiteral("app.callslist.missed"), QStringLiteral("Verpasst")},
                                    {QStringLiteral("app.history.missed"), QStringLiteral("Verpasst")},
                                    {QStringLiteral("app.history.in"), QStringLiteral("Eingehend")},
                                    {QStringLiteral("app.history.out"), QStringLiteral("Ausgehend")},
                                    {QStringLiteral("app.history.internal"), QStringLiteral("Intern")},
                                    {QStringLiteral("app.history.empty"), QStringLiteral("Noch keine Anrufe")}});
}
