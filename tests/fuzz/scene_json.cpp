// Scene and template files: their objects, components and fields, built without waking.
#include <string>

#include "FuzzSupport.h"
#include "platform/Scene.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Run run;
    const std::string path = fuzz::writeScratch("scene.json", fuzz::text(data, size));
    std::string error;
    if (!engine::SceneManager::validateFile(path, error)) FUZZ_CHECK(!error.empty());
    return 0;
}
