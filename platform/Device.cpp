/*
 * Holds one process-wide SystemInfo, built on first use; reset assigns defaults in place, so
 * references stay valid.
 */
#include "platform/Device.h"

namespace engine {
SystemInfo& SystemInfo::current() {
    static SystemInfo info;
    return info;
}
void SystemInfo::reset() { current() = SystemInfo{}; }
}  // namespace engine
