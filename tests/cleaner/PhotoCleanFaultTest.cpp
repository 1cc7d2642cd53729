#include "JunkDeviceFixture.h"
