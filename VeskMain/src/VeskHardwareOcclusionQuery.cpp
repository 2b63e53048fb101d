/*
 * Starts a query with zero pixels and no result outstanding.
 */
#include "VeskHardwareOcclusionQuery.h"

namespace Vesk {

HardwareOcclusionQuery::HardwareOcclusionQuery() : mPixelCount(0), mIsQueryResultStillOutstanding(false) {}

HardwareOcclusionQuery::~HardwareOcclusionQuery() {}

}
