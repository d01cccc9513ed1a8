// The phone number module: libphonenumber's parser behind phone_number_module.h.
#include "app/core/numbers/phone_number_module.h"

#include <phonenumbers/phonenumberutil.h>

#include <set>

namespace tarn::recents::phone_numbers {

namespace {
using i18n::phonenumbers::PhoneNumber;
using i18n::phonenumbers::PhoneNumberUtil;

bool knownRegion(const std::string& code) {
  // Filled on the first call and reused. The lookup is case-sensitive, which is why regionByCode
  // upper-cases the code first.
  static const std::set<std::string> all = [] {
    std::set<std::string> s;
    PhoneNumberUtil::GetInstance()->GetSupportedRegions(&s);
    return s;
  }();
  return all.count(code) > 0;
}

bool parse(const std::string& input, const std::string& defaultRegion, Parsed* out) {
  PhoneNumberUtil* util = PhoneNumberUtil::GetInstance();
  PhoneNumber number;
  if (util->Parse(input, defaultRegion, &number) != PhoneNumberUtil::NO_PARSING_ERROR) return false;
  // Parsing alone also accepts numbers that no region assigns, so validity is a second test. Until
  // both pass, out is not touched.
  if (!util->IsValidNumber(number)) return false;
  // This is the number's own region, which can differ from defaultRegion; parsedForm compares it
  // with the home region.
  util->GetRegionCodeForNumber(number, &out->region);
  util->Format(number, PhoneNumberUtil::INTERNATIONAL, &out->international);
  out->countryCode = number.country_code();
  return true;
}

const Parser kTheParser{&knownRegion, &parse};
}  // namespace

// The module's entry (kParser).
extern "C" __attribute__((visibility("default"))) const Parser* tarn_phone_number_parser() { return &kTheParser; }

}  // namespace tarn::recents::phone_numbers
