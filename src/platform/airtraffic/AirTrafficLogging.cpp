/*
 * Defines the shared log category; debug output is off by default.
 */
#include "AirTrafficLogging.h"

Q_LOGGING_CATEGORY(lcAirTraffic, "corvo.airtraffic", QtInfoMsg)
