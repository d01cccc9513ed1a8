// A place typed without a map: which coordinates are taken, and how they read back.
#include "app/chat/room/parts/location_sheet.h"

#include <gtest/gtest.h>

namespace {

// Surrounding spaces and a decimal comma are accepted, and both limits belong to the range: 90 and
// -180 pass, 90.0001 does not. "inf" is listed because Qt's number parsing can accept it.
TEST(TypedPlace, CoordinatesWithinTheGlobeReadBackWithFiveDecimals) {
  struct Case {
    const char* lat;
    const char* lon;
    std::optional<tarn::chat::TypedPlace> place;
  };
  const Case cases[] = {
      {"47.123456", "8.5", tarn::chat::TypedPlace{47.123456, 8.5}},
      {" 47,5 ", "-8,25", tarn::chat::TypedPlace{47.5, -8.25}},
      {"90", "-180", tarn::chat::TypedPlace{90, -180}},
      {"90.0001", "0", std::nullopt},
      {"0", "180.5", std::nullopt},
      {"", "8", std::nullopt},
      {"north", "8", std::nullopt},
      {"inf", "8", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(tarn::chat::typedPlace(c.lat, c.lon), c.place) << c.lat << " " << c.lon;
  // The text rounds and pads: 47.123456 ends in 46, and 8.5 gains four zeros.
  EXPECT_EQ(tarn::chat::placeCoordinatesText(47.123456, 8.5), "47.12346, 8.50000");
}

}  // namespace
