/*
 * Fills the paint, decal and tyre lists of the garage and handles taps on their cells. buildList
 * makes a cell for each item of the bike on show and gives it a click handler that leads to
 * itemClicked. From there an unowned item with a price goes on the bike as a preview beside the
 * purchase bar, while an owned one is first stored by commitItem and then put on. The
 * lastSelectedUsable copies hold the stored choice, which restoreCommitted puts back on the bike.
 * Items are tied together by their index, their position in the bike's list, so buildList has to
 * number them before cells, marks or previews refer to them.
 */
#include <string>
#include <type_traits>

#include "core/DataController.h"
#include "core/GetChild.h"
#include "core/Utilities.h"
#include "economy/GarageController.h"
#include "economy/GarageParts.h"
#include "menus/MenuSound.h"
#include "platform/Culture.h"
#include "platform/Log.h"
#include "platform/Scene.h"
#include "platform/UI.h"
#include "race/CarController.h"

using namespace garage;

namespace {

// The digits are grouped by Culture and the sign follows without a space.
std::string priceText(int32_t price) { return engine::Culture::groupedInt(price) + "\u00a9"; }

// The cells of a list that are not on their way out.
size_t liveCells(const engine::GameObject* list) {
    // A destroyed cell can still be among the children, so the plain child count would not do: six
    // cells just destroyed by emptyItemLists count as 0 here, and buildList can fill the list
    // again at once.
    size_t n = 0;
    for (const auto& c : list->children())
        if (!c->isDestroyed()) ++n;
    return n;
}

// Null when the tab has no container or the container has no children; callers check for it before
// touching cells.
engine::GameObject* listOf(const GarageTabView& tab) {
    engine::GameObject* panel = tab.container.get();
    if (!panel || panel->children().empty()) return nullptr;
    return panel->children().front().get();
}

// A cell template without an image at this path is left as it is.
void tint(engine::GameObject* cell, const char* path, engine::Color color) {
    if (engine::Image* image = GetChild::Image(cell, path)) image->color = color;
}

// Clears the marks of the whole list before setting one, so at most one item stays marked. An
// index outside the list, such as -1, leaves none marked. Items whose cell has no mark are
// skipped.
template <typename Item>
void markSelected(std::vector<Item>& items, int32_t index) {
    for (Item& i : items)
        if (engine::GameObject* mark = i.selected.get()) mark->SetActive(false);
    if (index < 0 || static_cast<size_t>(index) >= items.size()) return;
    if (engine::GameObject* mark = items[static_cast<size_t>(index)].selected.get()) mark->SetActive(true);
}

// Null for an index outside the list. The pointer leads into the vector itself, so it holds only
// until the vector is resized or replaced.
template <typename Item>
Item* itemAt(std::vector<Item>& items, int32_t index) {
    if (index < 0 || static_cast<size_t>(index) >= items.size()) return nullptr;
    return &items[static_cast<size_t>(index)];
}

template <typename Item>
Item* itemWithCell(std::vector<Item>& items, const engine::GameObject* cell) {
    // Without this check a null cell would match the first item that has no cell yet, since its
    // handle also yields null.
    if (!cell) return nullptr;
    for (Item& i : items)
        if (i.cell.get() == cell) return &i;
    return nullptr;
}

}  // namespace

// An item priced 0 or less counts as owned without a look at the stored purchases.
bool GarageController::isOwned(const CarData& car, const GarageItem& item) const {
    return item.price <= 0 || DataController::instance()->isGarageItemPurchased(car.model, item);
}

// The preview is kept as kind and index, not as a pointer, and is looked up in the bike on show at
// each call. An index that the bike's list does not have gives null.
GarageItem* GarageController::currentGarageItem() const {
    CarData* car = currentCarData();
    if (!car || !preview_) return nullptr;
    switch (preview_->kind) {
        case ItemKind::Color:
            return itemAt(car->availableColors, preview_->index);
        case ItemKind::Decal:
            return itemAt(car->availableDecals, preview_->index);
        case ItemKind::Tire:
            return itemAt(car->availableTires, preview_->index);
    }
    return nullptr;
}

// Points at the garage's own copy, not at the catalogue's item, so compare the result by index and
// not by address. Null until an item of that kind has been stored.
const GarageItem* GarageController::committedItem(ItemKind kind) const {
    switch (kind) {
        case ItemKind::Color:
            return lastSelectedUsableColor ? &*lastSelectedUsableColor : nullptr;
        case ItemKind::Decal:
            return lastSelectedUsableDecal ? &*lastSelectedUsableDecal : nullptr;
        case ItemKind::Tire:
            return lastSelectedUsableTires ? &*lastSelectedUsableTires : nullptr;
    }
    return nullptr;
}

void GarageController::emptyItemLists() {
    for (GarageTabView* tab : {&decalsTab, &colorsTab, &tiresTab}) {
        engine::GameObject* list = listOf(*tab);
        if (!list) continue;
        const auto& cells = list->children();
        // Runs from the last cell to the first, so a cell leaving the list would not shift those
        // still to be visited. With three cells i takes 2, 1, 0; with none the unsigned i is never
        // used as an index.
        for (size_t i = cells.size(); i-- > 0;)
            if (!cells[i]->isDestroyed()) engine::Destroy(cells[i].get());
    }
}

template <typename Item>
void GarageController::buildList(GarageTabView& tab, std::vector<Item>& items,
                                 const engine::Handle<engine::GameObject>& cellTemplate, ItemKind kind) {
    CarData* car = currentCarData();
    engine::GameObject* list = listOf(tab);
    // Having no bike on show is passed over quietly; only a tab without a list is logged.
    if (!car || !list) {
        if (!list) engine::Debug::LogError("GarageController: the tab has no list to hold its cells");
        return;
    }
    // Built once per bike shown: showing a bike empties the lists.
    if (liveCells(list) > 0) return;
    engine::GameObject* prefab = cellTemplate.get();
    if (!prefab) {
        engine::Debug::LogError("GarageController: no cell template for the list; it stays empty");
        return;
    }
    const GarageItem* committed = committedItem(kind);
    // Numbers the whole list before any cell is made: the click handlers, the selected mark and
    // the stored choice all compare or look up by this index.
    for (size_t i = 0; i < items.size(); ++i) items[i].index = static_cast<int32_t>(i);
    for (Item& item : items) {
        engine::GameObject* cell = Utilities::AddChild(list, prefab);
        if (!cell) continue;
        cell->SetActive(true);
        const int32_t index = item.index;
        if (engine::Button* b = cell->GetComponent<engine::Button>()) {
            // The handler keeps a handle and an index instead of raw pointers. A tap that comes
            // after the garage is gone does nothing, and the item is looked up in the bike on show
            // at the moment of the tap.
            engine::Handle<GarageController> self(this);
            b->onClick.add([self, index] {
                GarageController* g = self.get();
                CarData* c = g ? g->currentCarData() : nullptr;
                if (!c) return;
                if constexpr (std::is_same_v<Item, CarColor>) g->buttonColorClicked(itemAt(c->availableColors, index));
                else if constexpr (std::is_same_v<Item, CarDecal>) g->buttonDecalClicked(itemAt(c->availableDecals, index));
                else g->buttonTireClicked(itemAt(c->availableTires, index));
            });
        } else {
            engine::Debug::LogError("GarageController: an item cell has no button to tap");
        }
        item.cell.reset(cell);
        if constexpr (std::is_same_v<Item, CarDecal>) {
            if (engine::Image* icon = GetChild::Image(cell, "image/decal")) {
                const std::string path = item.iconPath();
                // The path is set only when the resource exists; otherwise the icon's path is
                // cleared, so the template's own sprite is not shown as if it were this decal.
                icon->sprite.path = engine::Resources::exists(path) ? path : std::string();
            }
        } else {
            tint(cell, "image", item.mainColor);
            tint(cell, "image/specular", item.specColor);
            // The reflection strength becomes the alpha of a white layer: 0.25 gives white at a
            // quarter of full opacity.
            tint(cell, "image/reflection", engine::Color{1, 1, 1, item.reflection});
        }
        engine::RectTransform* image = GetChild::RectTransform(cell, "image");
        engine::Text* price = GetChild::Text(cell, "price");
        engine::GameObject* purchase = GetChild::Object(cell, "purchase");
        // An owned item gets the full 146 by 92 image with no price. An unowned one keeps the
        // width but drops to a height of 56 and shows its price and purchase object.
        if (isOwned(*car, item)) {
            if (image) image->sizeDelta = {kItemImageWidth, kItemImageHeight};
            if (price) price->text.clear();
            if (purchase) purchase->SetActive(false);
        } else {
            if (price) price->text = priceText(item.price);
            if (image) image->sizeDelta = {kItemImageWidth, kPricedItemImageHeight};
            if (purchase) purchase->SetActive(true);
        }
        engine::GameObject* mark = GetChild::Object(cell, "selected");
        item.selected.reset(mark);
        // Set either way, so the state saved in the template does not matter. It is the stored
        // item that is marked here; a preview moves the mark later through putOnBike.
        if (mark) mark->SetActive(committed && committed->index == item.index);
    }
}

// Calling this again for the same bike is cheap, because buildList returns as soon as it finds
// live cells.
void GarageController::updateCarColors() {
    if (CarData* car = currentCarData()) buildList(colorsTab, car->availableColors, colorCellTemplate, ItemKind::Color);
}

void GarageController::updateCarDecals() {
    if (CarData* car = currentCarData()) buildList(decalsTab, car->availableDecals, decalCellTemplate, ItemKind::Decal);
}

void GarageController::updateCarTires() {
    if (CarData* car = currentCarData()) buildList(tiresTab, car->availableTires, tireCellTemplate, ItemKind::Tire);
}

// Both the item and the preview point into the lists of the bike on show, which is why they can be
// compared by address. A null item, as from a failed lookup, is ignored.
template <typename Item>
void GarageController::itemClicked(Item* item, ItemKind kind) {
    CarData* car = currentCarData();
    if (!car || !item) return;
    const GarageItem* preview = currentGarageItem();
    const GarageItem* chosen = kind == ItemKind::Color  ? static_cast<const GarageItem*>(car->lastSelectedColor())
                               : kind == ItemKind::Decal ? static_cast<const GarageItem*>(car->lastSelectedDecal())
                                                         : static_cast<const GarageItem*>(car->lastSelectedTire());
    if (preview == item) return;
    // The stored item is ignored only while nothing is previewed. With paint 2 stored and paint 5
    // previewed, a tap on 5 does nothing, but a tap on 2 goes on, ends the preview and puts 2 back
    // on the bike.
    if (!preview && chosen && chosen->index == item->index) return;

    // Played after the checks above, so an ignored tap stays silent.
    playMenuSound(kind == ItemKind::Color ? AudioType::UI_SPRAY
                  : kind == ItemKind::Tire ? AudioType::UI_WRENCH
                                           : AudioType::UI_STICKER);
    if (item->price > 0 && !isOwned(*car, *item)) {
        // commitItem is not called on this path, so the stored choice survives the preview and
        // restoreCommitted can return to it.
        activatePurchaseBar(static_cast<GarageItem*>(item));
        putOnBike(kind, *item);
        return;
    }
    // Stored before the bar closes, so whatever reads the stored choice from here on finds the new
    // item. Putting it on the bike comes last, which leaves the bike and the mark on this item.
    commitItem(kind, *item);
    disablePurchaseBar();
    currentCarChanged({});
    putOnBike(kind, *item);
}

void GarageController::buttonColorClicked(CarColor* color) { itemClicked(color, ItemKind::Color); }
void GarageController::buttonDecalClicked(CarDecal* decal) { itemClicked(decal, ItemKind::Decal); }
void GarageController::buttonTireClicked(CarTire* tire) { itemClicked(tire, ItemKind::Tire); }

// Looks the item up again by index in the bike on show and writes it both to the garage's copy and
// to the bike's record. An index outside the list changes neither. The look of the bike is left to
// putOnBike.
void GarageController::commitItem(ItemKind kind, const GarageItem& item) {
    CarData* car = currentCarData();
    if (!car) return;
    switch (kind) {
        case ItemKind::Color:
            if (CarColor* c = itemAt(car->availableColors, item.index)) {
                lastSelectedUsableColor = *c;
                car->setLastSelectedColor(*c);
            }
            break;
        case ItemKind::Decal:
            if (CarDecal* d = itemAt(car->availableDecals, item.index)) {
                lastSelectedUsableDecal = *d;
                car->setLastSelectedDecal(*d);
            }
            break;
        case ItemKind::Tire:
            if (CarTire* t = itemAt(car->availableTires, item.index)) {
                lastSelectedUsableTires = *t;
                car->setLastSelectedTire(*t);
            }
            break;
    }
}

// The casts are unchecked: kind must name the real type of the item, or the wrong type would be
// read.
void GarageController::putOnBike(ItemKind kind, const GarageItem& item) {
    CarController* bike = currentCar.get();
    switch (kind) {
        case ItemKind::Color:
            setCarColor(bike, static_cast<const CarColor&>(item));
            break;
        case ItemKind::Decal:
            setCarDecal(bike, static_cast<const CarDecal&>(item));
            break;
        case ItemKind::Tire:
            setCarTire(bike, static_cast<const CarTire&>(item));
            break;
    }
}

// Uses the same setters as a tap, so the selected mark returns along with the look. A kind with no
// stored copy leaves the bike as it is.
void GarageController::restoreCommitted(ItemKind kind) {
    CarController* bike = currentCar.get();
    switch (kind) {
        case ItemKind::Color:
            if (lastSelectedUsableColor) setCarColor(bike, *lastSelectedUsableColor);
            break;
        case ItemKind::Decal:
            if (lastSelectedUsableDecal) setCarDecal(bike, *lastSelectedUsableDecal);
            break;
        case ItemKind::Tire:
            if (lastSelectedUsableTires) setCarTire(bike, *lastSelectedUsableTires);
            break;
    }
}

// The mark moves even when there is no bike object to paint. It follows previews as well as stored
// items, so it shows what the bike is wearing.
void GarageController::setCarColor(CarController* bike, const CarColor& color) {
    if (bike) bike->setColor(color);
    if (CarData* car = currentCarData()) markSelected(car->availableColors, color.index);
}

void GarageController::setCarDecal(CarController* bike, const CarDecal& decal) {
    if (bike) bike->setDecal(decal);
    if (CarData* car = currentCarData()) markSelected(car->availableDecals, decal.index);
}

void GarageController::setCarTire(CarController* bike, const CarTire& tire) {
    if (bike) bike->setTires(tire);
    if (CarData* car = currentCarData()) markSelected(car->availableTires, tire.index);
}

// Finds the item through the cell handle that buildList stored in it; null when the cell belongs
// to no paint of the bike on show.
CarColor* GarageController::getColorWithGameObject(const engine::GameObject* cell) {
    CarData* car = currentCarData();
    return car ? itemWithCell(car->availableColors, cell) : nullptr;
}

CarDecal* GarageController::getDecalWithGameObject(const engine::GameObject* cell) {
    CarData* car = currentCarData();
    return car ? itemWithCell(car->availableDecals, cell) : nullptr;
}

CarTire* GarageController::getTireWithGameObject(const engine::GameObject* cell) {
    CarData* car = currentCarData();
    return car ? itemWithCell(car->availableTires, cell) : nullptr;
}
