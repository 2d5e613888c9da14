/*
 * Replays the opponent's recorded ride on its bike. Each frame first moves the sample pair up to
 * the race clock, then blends position between the two samples and derives heading and speed from
 * the distance moved. It also publishes the opponent's opacity and score for the frame.
 */
#include "race/OpponentReplay.h"

#include "online/IngameData.h"
#include "online/MultiplayerData.h"
#include "platform/Math.h"
#include "platform/Render.h"
#include "platform/Time.h"
#include "race/CarController.h"
#include "race/GameController.h"
#include "race/GameControllerOnline.h"

using engine::Mathf;
using engine::Quaternion;
using engine::Vector3;

namespace {
engine::Transform& rootOf(CarController& car) {
    engine::GameObject* g = car.carTransform.get();
    return g ? g->transform() : car.transform();
}
}  // namespace

void OpponentReplay::update() {
    CarController* car = GetComponent<CarController>();
    if (!car || car->carType != CarType::OPPONENT || !car->enabled()) return;
    if (!GameController::inRaceScene || GameController::gameStatus() == GameStatus::PAUSED) return;
    // The bike's own step rolls a crashed opponent out; the samples wait until it blinks.
    if (car->carStatus == CarStatus::CRASHED) return;
    step(*car, GameControllerOnline::opponentRide(), GameController::gameTime(), engine::Time::deltaTime());
}

// At clock 5.0 with samples at 4.8, 4.9 and 5.1, the loop ends with 4.9 as previous and 5.1 as
// next. Several samples may be consumed in one frame, and when none are left the last pair stays.
void OpponentReplay::advanceSamples(CarController& car, MultiplayerData& ride, float gameTime) {
    while (ride.HasPositionDataLeft()) {
        if (car.nextCarPositionData && !(car.nextCarPositionData->Time < gameTime)) break;
        std::shared_ptr<CarPositionData> next = ride.GetNextOppponentPosition();
        if (!next) break;
        if (car.nextCarPositionData) car.previousCarPositionData = car.nextCarPositionData->Clone();
        car.nextCarPositionData = std::move(next);
    }
}

// Gives 0.2 up to a distance of 1.4, 0.5 at 2 and full opacity from 3.
float OpponentReplay::opacityAt(float distance) { return Mathf::Clamp((distance - 1) * 0.5f, 0.2f, 1.0f); }

void OpponentReplay::step(CarController& car, MultiplayerData* ride, float gameTime, float dt) {
    if (ride) advanceSamples(car, *ride, gameTime);
    const std::shared_ptr<CarPositionData>& prev = car.previousCarPositionData;
    const std::shared_ptr<CarPositionData>& next = car.nextCarPositionData;
    if (!prev || !next || prev->Time < 0) return;

    car.steeringAngle = next->RotationX;
    car.acceleration = Mathf::Lerp(car.acceleration, 0, dt * 5);

    const float span = next->Time - prev->Time;
    // Equal sample times mean the later sample has already come.
    const float t = span > 0 ? Mathf::Clamp01((gameTime - prev->Time) / span) : 1.0f;
    engine::Transform& root = rootOf(car);
    const Vector3 old = root.position();
    const Vector3 now{Mathf::Lerp(prev->PosX, next->PosX, t), 0, Mathf::Lerp(prev->PosZ, next->PosZ, t) - car.totalDistance};
    root.setPosition(now);
    // The added forward unit limits the turn: purely sideways motion points the bike 45 degrees
    // off the road direction.
    const Quaternion look = Quaternion::LookRotation((now - old).normalized() + Vector3{0, 0, 1});
    root.setRotation(Quaternion::Slerp(root.rotation(), look, dt * 5));
    // A frame without time keeps the last speed and avoids a division by zero.
    if (dt > 0) car.currentSpeed = (now.z - old.z) / dt * 2;

    if (CarController* player = GameController::carController.get())
        engine::Shader::SetGlobalFloat("_OpponentOpacity", opacityAt(Vector3::Distance(now, player->getPosition())));
    GameController::opponentScore = next->Score;
}
