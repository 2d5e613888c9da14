/*
 * Looks up an object by name and offers the message to its active, enabled components, logging a
 * warning when nobody takes it.
 */
#include "platform/Messaging.h"

#include "platform/Log.h"
#include "platform/Object.h"

namespace engine {

bool SendMessage(const std::string& objectName, const std::string& method, const std::string& text) {
    GameObject* target = GameObject::Find(objectName);
    if (!target) {
        Debug::LogWarning("SendMessage: no live object named '" + objectName + "' for " + method);
        return false;
    }
    // The loop goes on after a success, so several components may handle the same message.
    bool delivered = false;
    auto comps = target->GetComponents<Component>();
    for (Component* c : comps)
        if (c->isActiveAndEnabled() && c->receiveMessage(method, text)) delivered = true;
    if (!delivered) Debug::LogWarning("SendMessage " + method + " has no receiver on '" + objectName + "'");
    return delivered;
}

}  // namespace engine
