#include "app/sip/ua/sip_ua_config.h"

#include "app/sip/ua/uri_escape.h"

namespace tarn::sip {

QString SipUaConfig::addressOfRecord() const {
  return QStringLiteral("sip:") + escapeUriUser(user) + u'@' + escapeUriHost(domain);
}

}  // namespace tarn::sip
