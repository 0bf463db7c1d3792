/*
 * Turns touches into button presses. A Menu registers one touch listener, finds the child item
 * under the finger, shows it as selected while the finger is on it, and activates it on release.
 * ImageButton answers selection by swapping two face sprites. ToggleButton stacks several items,
 * shows one, and steps to the next when activated before running its own call-back. Between touch
 * events the menu carries its state in tracking_ and selectedItem_, which the listener's four
 * handlers share.
 */
#include "engine/Menu.h"

#include <algorithm>

#include "engine/Log.h"
#include "engine/Sprite.h"
#include "engine/Stage.h"
#include "engine/Touch.h"

namespace engine {

// --- MenuItem ----------------------------------------------------------------------------

void MenuItem::activate() {
    if (!enabled_ || !callback_) return;
    Ref<MenuItem> keep(this);  // the call-back may remove the menu and this item
    Callback cb = callback_;   // ... or set a new call-back
    cb(this);
}

// --- ImageButton -------------------------------------------------------------------------

Ref<ImageButton> ImageButton::create(Ref<Sprite> normal, Ref<Sprite> pressed, Callback cb) {
    auto b = engine::create<ImageButton>(std::move(normal), std::move(pressed));
    if (b) b->setCallback(std::move(cb));
    return b;
}

Ref<ImageButton> ImageButton::create(const std::string& normalFile, const std::string& pressedFile, Callback cb) {
    Ref<Sprite> normal = Sprite::create(normalFile);
    // An empty pressedFile makes a button with one face, which looks the same while held.
    Ref<Sprite> pressed = pressedFile.empty() ? Ref<Sprite>() : Sprite::create(pressedFile);
    return create(std::move(normal), std::move(pressed), std::move(cb));
}

bool ImageButton::init(Ref<Sprite> normal, Ref<Sprite> pressed) {
    if (!Node::init() || !normal) return false;
    // The faces fill the button: origin at the button's origin.
    normal->setAnchorPoint({0, 0});
    normal->setPosition(0, 0);
    addChild(normal);
    normal_ = normal.get();
    if (pressed) {
        pressed->setAnchorPoint({0, 0});
        pressed->setPosition(0, 0);
        pressed->setVisible(false);
        addChild(pressed);
        pressed_ = pressed.get();
    }
    // The size comes from the normal face alone; a larger pressed face does not change it.
    setContentSize(normal->getContentSize());
    return true;
}

void ImageButton::selected() {
    MenuItem::selected();
    // Without a pressed face the normal one stays visible, as hiding it would leave the button
    // blank.
    if (pressed_) {
        normal_->setVisible(false);
        pressed_->setVisible(true);
    }
}

void ImageButton::unselected() {
    MenuItem::unselected();
    if (normal_) normal_->setVisible(true);
    if (pressed_) pressed_->setVisible(false);
}

std::string ImageButton::getNormalImageName() const { return normal_ ? normal_->getSourceName() : std::string(); }

// --- ToggleButton ------------------------------------------------------------------------

Ref<ToggleButton> ToggleButton::create(std::vector<Ref<MenuItem>> items, Callback cb) {
    auto b = engine::create<ToggleButton>(std::move(items));
    if (b) b->setCallback(std::move(cb));
    return b;
}

bool ToggleButton::init(std::vector<Ref<MenuItem>> items) {
    if (!Node::init()) return false;
    // Null entries go first because the code below dereferences what is left. A list with nothing
    // left fails init, so after a successful one items_[index_] exists.
    items.erase(std::remove_if(items.begin(), items.end(), [](const Ref<MenuItem>& i) { return !i; }), items.end());
    if (items.empty()) return false;
    items_ = std::move(items);
    for (auto& item : items_) {
        item->setAnchorPoint({0, 0});
        item->setPosition(0, 0);
        item->setVisible(false);
        addChild(item);
    }
    index_ = 0;
    items_[0]->setVisible(true);
    setContentSize(items_[0]->getContentSize());
    return true;
}

// Out-of-range indexes are ignored. The old item is released and hidden before index_ moves, then
// the new one is shown and, if the toggle is being held, takes over the selected look. The content
// size follows the item shown.
void ToggleButton::setSelectedIndex(size_t i) {
    if (i >= items_.size()) return;
    items_[index_]->unselected();
    items_[index_]->setVisible(false);
    index_ = i;
    items_[index_]->setVisible(true);
    if (selected_) items_[index_]->selected();
    setContentSize(items_[index_]->getContentSize());
}

MenuItem* ToggleButton::getSelectedItem() const { return items_.empty() ? nullptr : items_[index_].get(); }

void ToggleButton::activate() {
    if (!enabled_ || items_.empty()) return;
    Ref<ToggleButton> keep(this);
    // Steps before the call-back runs, so the call-back already sees the new choice; with two
    // items the index goes 0, 1, 0. The call-back run is the toggle's own, not that of the item
    // shown.
    setSelectedIndex((index_ + 1) % items_.size());
    MenuItem::activate();
}

void ToggleButton::selected() {
    MenuItem::selected();
    if (MenuItem* item = getSelectedItem()) item->selected();
}

void ToggleButton::unselected() {
    MenuItem::unselected();
    if (MenuItem* item = getSelectedItem()) item->unselected();
}

std::string ToggleButton::getNormalImageName() const {
    MenuItem* item = getSelectedItem();
    return item ? item->getNormalImageName() : std::string();
}

// --- Menu --------------------------------------------------------------------------------

Menu::Menu() {
    setIgnoreAnchorPointForPosition(true);
    setAnchorPoint({0.5f, 0.5f});
}

Ref<Menu> Menu::create(std::vector<Ref<MenuItem>> items) { return engine::create<Menu>(std::move(items)); }

bool Menu::init(std::vector<Ref<MenuItem>> items) {
    if (!Node::init()) return false;
    Stage* stage = Stage::current();
    setContentSize(stage ? stage->getWinSize() : Size(kDesignWidth, kDesignHeight));
    for (auto& item : items)
        if (item) addChild(item);

    auto listener = TouchListener::create();
    listener->setSwallowTouches(true);
    listener->onTouchBegan = [this](Touch* t) {
        // One finger at a time: selectedItem_ can hold one item, so a second touch is refused
        // until the first ends or is cancelled.
        if (!enabled_ || tracking_) return false;
        // A hidden ancestor hides the menu without changing the menu's own flag, so the whole
        // chain is checked.
        for (const Node* n = this; n; n = n->getParent())
            if (!n->isVisible()) return false;
        MenuItem* item = itemForTouch(t->getLocation());
        if (!item) return false;
        selectedItem_ = item;
        tracking_ = true;
        item->selected();
        return true;
    };
    listener->onTouchMoved = [this](Touch* t) {
        if (!tracking_) return;
        MenuItem* item = itemForTouch(t->getLocation());
        if (item == selectedItem_) return;
        if (selectedItem_ && selectedItem_->getParent() == this) selectedItem_->unselected();
        // May become null when the finger slides off. tracking_ stays true, so sliding back, or
        // onto another button, selects again, and the release activates the item selected last.
        selectedItem_ = item;
        if (item) item->selected();
    };
    listener->onTouchEnded = [this](Touch*) {
        Ref<Menu> keep(this);  // the button's call-back may remove this menu
        // The touch state is reset before the call-back runs, so nothing after activate() has to
        // touch the menu's members.
        tracking_ = false;
        MenuItem* item = selectedItem_;
        selectedItem_ = nullptr;
        if (!item || item->getParent() != this) return;
        Ref<MenuItem> keepItem(item);
        item->unselected();
        // A menu disabled during the touch still drops the selected look but does not activate.
        if (enabled_) item->activate();
    };
    listener->onTouchCancelled = [this](Touch*) {
        tracking_ = false;
        if (selectedItem_ && selectedItem_->getParent() == this) selectedItem_->unselected();
        selectedItem_ = nullptr;
    };
    addTouchListener(listener);
    return true;
}

std::vector<MenuItem*> Menu::getItems() const {
    std::vector<MenuItem*> out;
    for (auto& child : getChildren())
        if (auto* item = dynamic_cast<MenuItem*>(child.get())) out.push_back(item);
    return out;
}

namespace {

// Hidden or disabled items take no taps, and they do not limit the areas of their neighbours
// either.
bool tappable(const MenuItem* item) { return item->isVisible() && item->isEnabled(); }

}  // namespace

// The least side of a touch area in points. When a point covers few window units the side grows:
// at 0.5 units per point it is at least twice kTouchUnits. Without a stage or a scale it is
// kTouchSide, which also avoids dividing by zero.
float Menu::touchSide() {
    const Stage* stage = Stage::current();
    const float units = stage ? stage->getWindowUnitsPerPoint() : 0;
    return units > 0 ? std::max(kTouchSide, kTouchUnits / units) : kTouchSide;
}

// Grows a small item's rectangle evenly to the touch side, then cuts the growth back towards close
// neighbours. With a side of 60, two 40 x 40 buttons 10 apart in a row would each grow by 10; the
// gap allows 5 on the facing sides, so each area is 55 wide and 60 high. The picture itself is
// never cut.
Rect Menu::touchArea(const MenuItem* item) const {
    const Rect p = item->rect();
    if (!tappable(item)) return p;
    const float side = touchSide();
    const float growX = std::max(0.f, (side - p.size.width) / 2);
    const float growY = std::max(0.f, (side - p.size.height) / 2);
    float left = growX, right = growX, below = growY, above = growY;
    const auto wanted = [side](const Rect& r) {
        const float gx = std::max(0.f, (side - r.size.width) / 2), gy = std::max(0.f, (side - r.size.height) / 2);
        return Rect(r.getMinX() - gx, r.getMinY() - gy, r.size.width + 2 * gx, r.size.height + 2 * gy);
    };
    // Neighbours are compared by their full wanted areas, not by ones already trimmed, so the
    // result does not depend on the order of the items.
    const Rect mine = wanted(p);
    for (const MenuItem* other : getItems()) {
        if (other == item || !tappable(other)) continue;
        const Rect q = other->rect();
        const Rect theirs = wanted(q);
        if (!mine.intersectsRect(theirs)) continue;
        // Both items of a pair make the same choice (the axis of the wider gap) and stop half-way
        // along it, so their areas never overlap.
        const float gapX = std::max(q.getMinX() - p.getMaxX(), p.getMinX() - q.getMaxX());
        const float gapY = std::max(q.getMinY() - p.getMaxY(), p.getMinY() - q.getMaxY());
        // Pictures that overlap have negative gaps on both axes; the zero stops growth on that
        // side without shrinking the picture.
        const float half = std::max(0.f, std::max(gapX, gapY) / 2);
        if (gapX >= gapY) {
            // A reference that hides the outer side: the minimum is written back to left or right,
            // and the closest neighbour there wins.
            float& side = q.getMidX() >= p.getMidX() ? right : left;
            side = std::min(side, half);
        } else {
            float& side = q.getMidY() >= p.getMidY() ? above : below;
            side = std::min(side, half);
        }
    }
    return Rect(p.getMinX() - left, p.getMinY() - below, p.size.width + left + right, p.size.height + below + above);
}

MenuItem* Menu::itemForTouch(const Vec2& worldPoint) const {
    const Vec2 local = convertToNodeSpace(worldPoint);
    const auto& children = getChildren();
    // The item drawn on top takes the tap (pictures that overlap share that part of their areas).
    for (size_t i = children.size(); i > 0; --i) {
        // Children that are not menu items are passed over, so they do not block a tap on a button
        // beneath them.
        auto* item = dynamic_cast<MenuItem*>(children[i - 1].get());
        if (!item || !tappable(item)) continue;
        if (touchArea(item).containsPoint(local)) return item;
    }
    return nullptr;
}

}  // namespace engine
