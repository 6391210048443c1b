/*
 * Registers four analytics components with the type registry, each under a string equal to its
 * class name, AnalyticFunctionUI among them.
 */
#include "analytics/analytics_types.h"

#include "analytics/analytics_system.h"
#include "analytics/qarn_analysis.h"
#include "platform/content.h"

namespace pa {

void registerAnalyticsTypes(TypeRegistry& t) {
    t.component<QarnAnalysis>("QarnAnalysis");
    t.component<AnalyticsSystem>("AnalyticsSystem");
    t.component<AnalyticFunctionUI>("AnalyticFunctionUI");
    t.component<QarnCheater>("QarnCheater");
}

}  // namespace pa
