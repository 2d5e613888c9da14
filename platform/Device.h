#pragma once
#include <string>

namespace engine {

// Facts about the device the game runs on. Headless builds report a mid-range phone;
// tests set them to whatever the case needs.
struct SystemInfo {
    int processorCount = 8;
    int graphicsShaderLevel = 35;
    int graphicsMemorySize = 1024;  // MB
    int systemMemorySize = 4096;    // MB
    int screenWidth = 1920;
    int screenHeight = 1080;
    std::string deviceModel = "Headless";
    std::string operatingSystem = "Linux";
    std::string systemLanguage = "English";
    std::string graphicsDeviceVersion = "OpenGL ES 3.2 Headless";
    int androidApiLevel = 29;  // Build.VERSION.SDK_INT as the Android bridge reads it

    static SystemInfo& current();
    static void reset();
};

}  // namespace engine
