#pragma once
#include <string>

namespace engine {

// Delivers a text message to the named method of a live object found by name, the way the
// platform kits answer. False (with a log line) when no such object or method is there.
bool SendMessage(const std::string& objectName, const std::string& method, const std::string& text);

}  // namespace engine
