#include "tests/sip/ua/ua_fixture.h"
