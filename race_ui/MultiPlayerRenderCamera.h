#pragma once
#include <memory>
#include <string>

#include "platform/Object.h"
#include "platform/Scene.h"

namespace engine {
class Camera;
class RenderTexture;
}  // namespace engine
class CarController;
struct MultiPlayerCarData;

// Renders a bike model with given looks into a picture through an orthographic camera aimed at
// a stage: the versus screen's bikes, the garage's and the reward pop-ups' bike pictures.
// A snapshot is made within the caller's frame; the caller owns the picture it gets.
class MultiPlayerRenderCamera final : public engine::Component {
public:
    static constexpr int kRecordWidth = 600;
    static constexpr int kRecordHeight = 570;
    static constexpr int kModelWidth = 360;
    static constexpr int kModelHeight = 340;

    engine::Handle<engine::GameObject> carPosTransform;
    engine::Handle<engine::GameObject> carGO;
    engine::Handle<CarController> carController;
    engine::Handle<engine::Camera> camOrtho;

    // The cached snapshot maker, else the one of the loaded scenes.
    static MultiPlayerRenderCamera* instance() { return _instance.get(); }
    static void resetStatics();

    // The bike with the record's paint, decal and tyre; nothing (with a log line) when the
    // model is not a bike of the catalogue or the stage or camera is missing.
    std::shared_ptr<engine::RenderTexture> getCarTexture(const MultiPlayerCarData& carData);
    // The model with the first entry of each of its lists.
    std::shared_ptr<engine::RenderTexture> getCarTexture(const std::string& carModel);

    void readFields(engine::FieldReader& r) override;
    void awake() override;

private:
    struct Looks {
        int colorId = 0;
        int decalId = 0;
        int tireId = 0;
    };
    std::shared_ptr<engine::RenderTexture> snapshot(const std::string& model, Looks looks, int width, int height,
                                                    int depth);

    static inline engine::InstanceSlot<MultiPlayerRenderCamera> _instance;
};
