#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/Object.h"
#include "platform/Scene.h"

// Developer tools of the authoring scene "studio": they show one catalogue model after another
// on the scene object "carPos" and save a picture of the main camera's view at twice the screen's
// size. Space (on release) takes the picture, the right arrow (on release) shows the next name,
// wrapping to the first. Nothing in the game places or calls them. The names come from the scene
// and each is reduced to a plain name before it becomes a resource path or a file name, so the
// pictures stay inside the data folder.
class CaptureStudio : public engine::Component {
public:
    static constexpr const char* kPlaceName = "carPos";

    std::vector<std::string> cars;
    int32_t current = 0;
    engine::Handle<engine::GameObject> carGO;
    // When set, the next frame's end takes a picture and clears it.
    bool takeScreen = false;
    // Where the last picture went; empty when none could be written.
    std::string lastPicturePath;

    // The last part of a path, with only letters, digits, '.', '-' and '_'; empty when nothing
    // plain is left ("", ".", "..").
    static std::string plainName(const std::string& name);

    void show();
    void takeScreenShot();

    void readFields(engine::FieldReader& r) override;
    void start() override;

protected:
    // The name at `current`, plain; empty (logged) when there is none.
    std::string currentName() const;
    void readKeys();

    virtual std::string modelPath(const std::string& name) const = 0;
    virtual void dress(engine::GameObject* model) = 0;
    // The picture's file, under the data folder.
    virtual std::string picturePath(const std::string& name) const = 0;
    virtual void pictureWritten(const std::string& path) = 0;
};

// Bike artwork: "Cars/" + model, dressed in its first paint, no decal and plain tyres, without
// its shadow; the picture is "ScreenShot.png". Reads its keys after every ordinary frame step.
class Studio final : public CaptureStudio {
public:
    static constexpr const char* kPictureFile = "ScreenShot.png";
    void lateUpdate() override;

protected:
    std::string modelPath(const std::string& name) const override;
    void dress(engine::GameObject* model) override;
    std::string picturePath(const std::string& name) const override;
    void pictureWritten(const std::string& path) override;
};

// Tyre icons: "Tires/" + name + "/model"; each picture is "Tires/" + name + "/icon.png" under
// the data folder, the layout of the game's tyre icons. Reads its keys in its frame step.
class TireStudio final : public CaptureStudio {
public:
    void update() override;

protected:
    std::string modelPath(const std::string& name) const override;
    void dress(engine::GameObject*) override {}
    std::string picturePath(const std::string& name) const override;
    void pictureWritten(const std::string& path) override;
};
