#pragma once
// Menus of buttons. A menu is a full-window node with its own swallowing touch listener; as a
// child of a layer it is drawn above the layer's own content and so gets taps before the layer's
// listener. A tap selects the button under the finger (pressed face) and activates it on release.
#include <functional>
#include <string>
#include <vector>

#include "engine/Node.h"

namespace engine {

class Sprite;

class MenuItem : public Node {
public:
    using Callback = std::function<void(Object* sender)>;
    void setCallback(Callback cb) { callback_ = std::move(cb); }
    template <class T>
    void setCallback(T* self, void (T::*fn)(Object*)) {
        callback_ = [self, fn](Object* s) { (self->*fn)(s); };
    }
    virtual void selected() { selected_ = true; }
    virtual void unselected() { selected_ = false; }
    virtual void activate();
    bool isSelected() const { return selected_; }
    void setEnabled(bool e) { enabled_ = e; }
    bool isEnabled() const { return enabled_; }
    // The rectangle that takes taps, in the parent's space.
    virtual Rect rect() const { return getBoundingBox(); }
    // Image file or atlas frame of the face shown when not pressed (for tests and the driver).
    virtual std::string getNormalImageName() const { return {}; }

protected:
    Callback callback_;
    bool selected_ = false;
    bool enabled_ = true;
};

// A button of two faces: normal, and pressed while the finger is on it.
class ImageButton : public MenuItem {
public:
    static Ref<ImageButton> create(Ref<Sprite> normal, Ref<Sprite> pressed, Callback cb = {});
    static Ref<ImageButton> create(const std::string& normalFile, const std::string& pressedFile, Callback cb = {});
    template <class T>
    static Ref<ImageButton> create(Ref<Sprite> normal, Ref<Sprite> pressed, T* self, void (T::*fn)(Object*)) {
        auto b = create(std::move(normal), std::move(pressed));
        if (b) b->setCallback(self, fn);
        return b;
    }
    template <class T>
    static Ref<ImageButton> create(const std::string& normalFile, const std::string& pressedFile, T* self,
                                   void (T::*fn)(Object*)) {
        auto b = create(normalFile, pressedFile);
        if (b) b->setCallback(self, fn);
        return b;
    }
    using Node::init;  // the plain one stays callable beside this one
    bool init(Ref<Sprite> normal, Ref<Sprite> pressed);
    void selected() override;
    void unselected() override;
    Sprite* getNormalImage() const { return normal_; }
    Sprite* getPressedImage() const { return pressed_; }
    std::string getNormalImageName() const override;

    ImageButton() { setAnchorPoint({0.5f, 0.5f}); }

protected:
    Sprite* normal_ = nullptr;
    Sprite* pressed_ = nullptr;
};

// Shows one of its items; a tap switches to the next item, then calls back.
class ToggleButton : public MenuItem {
public:
    static Ref<ToggleButton> create(std::vector<Ref<MenuItem>> items, Callback cb = {});
    template <class T>
    static Ref<ToggleButton> create(std::vector<Ref<MenuItem>> items, T* self, void (T::*fn)(Object*)) {
        auto b = create(std::move(items));
        if (b) b->setCallback(self, fn);
        return b;
    }
    using Node::init;  // the plain one stays callable beside this one
    bool init(std::vector<Ref<MenuItem>> items);
    void activate() override;
    void selected() override;
    void unselected() override;
    size_t getSelectedIndex() const { return index_; }
    void setSelectedIndex(size_t i);
    MenuItem* getSelectedItem() const;
    std::string getNormalImageName() const override;

    ToggleButton() { setAnchorPoint({0.5f, 0.5f}); }

protected:
    std::vector<Ref<MenuItem>> items_;
    size_t index_ = 0;
};

// A menu's items take taps over more than their pictures: each an area of at least touchSide()
// points square around its picture where the neighbours leave room, else up to half-way to the
// nearest one, so that no two areas overlap. The side is kTouchSide points (44 CSS pixels on a
// 360-pixel-wide phone), more where a window unit is smaller (44 units on a 280-pixel cover screen).
class Menu : public Node {
public:
    static constexpr float kTouchSide = 66;
    static constexpr float kTouchUnits = 44;
    // The side in design points on the running stage's output.
    static float touchSide();

    static Ref<Menu> create(std::vector<Ref<MenuItem>> items);
    using Node::init;  // the plain one stays callable beside this one
    bool init(std::vector<Ref<MenuItem>> items);
    void setEnabled(bool e) { enabled_ = e; }
    bool isEnabled() const { return enabled_; }
    std::vector<MenuItem*> getItems() const;
    // The rectangle that takes taps for this item, in the menu's space (its picture when it is
    // hidden or disabled).
    Rect touchArea(const MenuItem* item) const;

    Menu();

protected:
    MenuItem* itemForTouch(const Vec2& worldPoint) const;
    MenuItem* selectedItem_ = nullptr;
    bool enabled_ = true;
    bool tracking_ = false;
};

}  // namespace engine
