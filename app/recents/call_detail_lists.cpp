/*
 * Feeds two keyed list models from one call detail, so that showing a newer detail updates the
 * existing models instead of replacing them. show() sets the transcript first and the related
 * calls second, and clear() goes the same way with an empty detail.
 */
#include "app/recents/call_detail_lists.h"

#include "app/platform/models/first_of_each_key.h"

#include <QtCore/QDebug>

namespace tarn::recents {

CallDetailLists::CallDetailLists(QObject* parent)
    : QObject(parent),
      transcript_(std::make_unique<platform::KeyedListModel<CallTranscriptLine>>(
          [](const CallTranscriptLine& l) { return l.key; },
          std::vector<platform::ListRole<CallTranscriptLine>>{
              platform::listRole("lineControl", &CallTranscriptLine::control),
              platform::listRole("lineText", &CallTranscriptLine::text),
              platform::listRole("lineHeading", &CallTranscriptLine::heading)})),
      related_(std::make_unique<platform::KeyedListModel<RelatedCall>>(
          [](const RelatedCall& c) { return c.id; },
          std::vector<platform::ListRole<RelatedCall>>{
              platform::listRole("relatedWhen", &RelatedCall::when),
              platform::listRole("relatedDirection", &RelatedCall::direction),
              platform::listRole("relatedTalkTime", &RelatedCall::talkTime)})) {}

CallDetailLists::~CallDetailLists() = default;

void CallDetailLists::show(const CallDetail& detail) {
  try {
    // If this throws, the related calls keep their previous rows, since the handler below ends the
    // update.
    transcript_->setItems(detail.transcript);
    // The history may hold a call twice while a page is merged: listed once.
    related_->setItems(platform::firstOfEachKey(detail.related, &RelatedCall::id));
  } catch (const platform::ListModelError& e) {
    // The failure stops here as a log line and doesn't reach the QML caller.
    qWarning().noquote() << "[recents] the call's detail lists were not shown:" << e.what();
  }
}

void CallDetailLists::clear() { show(CallDetail{}); }

}  // namespace tarn::recents
