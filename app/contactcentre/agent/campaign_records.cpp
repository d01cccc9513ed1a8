/*
 * Defines the functions of the records declared in the header, and writes the JSON conversion of
 * MessageCampaignStep by hand, because one of its fields needs a check beyond its declared type.
 */
#include "app/contactcentre/agent/campaign_records.h"

#include "app/contactcentre/agent/whole_number_io.h"
#include "app/core/records/record_io.h"

namespace tarn::contactcentre {

TARN_RECORD_DEFINE(CampaignRetryDelays)
TARN_RECORD_DEFINE(CampaignBlaster)
TARN_RECORD_DEFINE(CampaignWindow)
TARN_RECORD_DEFINE(DialerCampaign)
TARN_RECORD_DEFINE(CampaignChannels)
TARN_RECORD_DEFINE(CampaignPacing)
TARN_RECORD_DEFINE(CampaignProgress)
TARN_RECORD_DEFINE(CampaignSeriesPoint)
TARN_RECORD_DEFINE(CampaignLiveCall)
TARN_RECORD_DEFINE(CampaignLiveStats)
TARN_RECORD_DEFINE(MessageCampaignCounts)
TARN_RECORD_DEFINE(MessageStepTemplate)
TARN_RECORD_DEFINE_TEXT(MessageCampaignStep)
TARN_RECORD_DEFINE(MessageCampaign)

MessageCampaignStep MessageCampaignStep::fromJson(const QJsonObject& o) {
  MessageCampaignStep step = core::records::read<MessageCampaignStep>(o, QStringLiteral("MessageCampaignStep"));
  if (step.translations) {
    // The declared type only makes sure that `translations` is an object, so its values are
    // checked here: {"de": "Hallo", "fr": 5} throws, while an absent or empty map passes.
    for (auto it = step.translations->begin(); it != step.translations->end(); ++it) {
      if (!it.value().isString())
        throw core::DecodeError("MessageCampaignStep: \"translations\" holds a value that is not text");
    }
  }
  return step;
}

QJsonObject MessageCampaignStep::toJson() const { return core::records::write(*this); }

}  // namespace tarn::contactcentre
