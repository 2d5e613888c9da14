#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "devtools/DeveloperGUI.h"
#include "services/KestronaRecords.h"

// Developer panel for the maker kit's gifts and saved-game snapshots. No game flow places it.
class level final : public DeveloperScreen {
public:
    std::string data;
    std::string filename = "save1";
    std::string testImage;  // picture resource sent as the gift icon

    const std::vector<KestronaTools::GiftRequest>& gifts() const { return gifts_; }
    // The text fields of the last pass, by the field each is bound to, in drawing order.
    const std::vector<std::string>& textFields() const { return textFields_; }

    void readFields(engine::FieldReader& r) override;
    void onEnable() override;
    void onDisable() override;
    void start() override;
    void onGUI() override;

    void giftsLoaded(const std::vector<KestronaTools::GiftRequest>& list);
    void requestReceived();
    void newSnapshotRequested();
    void snapshotSelected(const KestronaTools::SnapshotMetadata& meta);
    void snapshotLoaded(const KestronaTools::Snapshot& snapshot);

private:
    std::vector<uint8_t> imageBytes() const;

    std::vector<KestronaTools::GiftRequest> gifts_;
    std::vector<std::string> textFields_;
    bool subscribed_ = false;
};
