#pragma once
// Between the number formatting and its module (libtarn_phonenumber.so beside libApp): the
// module holds libphonenumber and the protobuf and Abseil libraries it brings, loaded on the
// first number that needs the parser, so that a start that shows none never loads them.

#include <string>

namespace tarn::recents::phone_numbers {

// A valid number as the parser reads it.
struct Parsed {
  std::string international;  // "+<cc> <grouped national significant number>"
  int countryCode = 0;
  std::string region;  // the number's own region, as "GB"
};

struct Parser {
  // Whether the parser knows `code` ("GB") as a region.
  bool (*knownRegion)(const std::string& code);
  // `input` read with `defaultRegion` ("ZZ" when it starts with "+"); false unless valid.
  bool (*parse)(const std::string& input, const std::string& defaultRegion, Parsed* out);
};

inline constexpr const char* kModuleFile = "libtarn_phonenumber.so";
inline constexpr const char* kParser = "tarn_phone_number_parser";

}  // namespace tarn::recents::phone_numbers
