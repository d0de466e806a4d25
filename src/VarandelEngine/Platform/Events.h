#pragma once

#include "VarandelCore/Geometry.h"
#include "VarandelEngine/EnumNames.h"
#include "VarandelEngine/Windows/WindowRecords.h"

#include <optional>
#include <string_view>
#include <type_traits>
#include <variant>

namespace varandel {

// The engine's own modifier bits, apart from the key-combination masks of shortcuts.
struct Modifiers {
    int rawValue = 0;

    static constexpr int controlBit = 1;
    static constexpr int optionBit = 2;
    static constexpr int commandBit = 4;
    static constexpr int shiftBit = 8;

    static constexpr Modifiers none() { return {0}; }
    static constexpr Modifiers control() { return {controlBit}; }
    static constexpr Modifiers option() { return {optionBit}; }
    static constexpr Modifiers command() { return {commandBit}; }
    static constexpr Modifiers shift() { return {shiftBit}; }

    constexpr bool contains(Modifiers other) const { return (rawValue & other.rawValue) == other.rawValue; }
    constexpr bool isEmpty() const { return rawValue == 0; }
    // The chord that drives gestures: control and option held together, whatever else is held.
    constexpr bool chordHeld() const { return contains(control() | option()); }

    friend constexpr Modifiers operator|(Modifiers a, Modifiers b) { return {a.rawValue | b.rawValue}; }
    friend constexpr Modifiers operator&(Modifiers a, Modifiers b) { return {a.rawValue & b.rawValue}; }
    constexpr bool operator==(const Modifiers&) const = default;
};

// What the input source is asked to deliver beyond mouse buttons and modifiers.
struct InputOptions {
    std::optional<int> swipeFingers; // none turns swipe events off
    bool pointerMoves = false;
    bool chordScroll = false;

    bool operator==(const InputOptions&) const = default;
};

// Notifications about one window of an observed app. created and focusChanged come for every
// connected app; the other six only for windows being watched.
enum class WindowEvent {
    created,
    focusChanged,
    destroyed,
    minimized,
    restored,
    moved,
    resized,
    titleChanged
};

inline constexpr EnumNames<WindowEvent, 8> kWindowEventNames{{{
    {WindowEvent::created, "created"},
    {WindowEvent::focusChanged, "focusChanged"},
    {WindowEvent::destroyed, "destroyed"},
    {WindowEvent::minimized, "minimized"},
    {WindowEvent::restored, "restored"},
    {WindowEvent::moved, "moved"},
    {WindowEvent::resized, "resized"},
    {WindowEvent::titleChanged, "titleChanged"},
}}};

inline std::string_view toString(WindowEvent event) {
    return kWindowEventNames.name(event);
}

// An event of the whole system, delivered through WindowSystem::start.
struct SystemEvent {
    struct AppLaunched {
        ProcessID pid = 0;
        bool operator==(const AppLaunched&) const = default;
    };
    struct AppTerminated {
        ProcessID pid = 0;
        bool operator==(const AppTerminated&) const = default;
    };
    struct AppActivated {
        ProcessID pid = 0;
        bool operator==(const AppActivated&) const = default;
    };
    struct AppHidden {
        ProcessID pid = 0;
        bool operator==(const AppHidden&) const = default;
    };
    struct AppShown {
        ProcessID pid = 0;
        bool operator==(const AppShown&) const = default;
    };
    struct Window {
        WindowEvent event = WindowEvent::created;
        WindowHandle handle;
        ProcessID pid = 0;
        bool operator==(const Window&) const = default;
    };
    struct SpaceChanged {
        bool operator==(const SpaceChanged&) const = default;
    };
    struct DisplaysChanged {
        bool operator==(const DisplaysChanged&) const = default;
    };
    struct AccessibilityChanged { // reduce motion may have changed
        bool operator==(const AccessibilityChanged&) const = default;
    };

    using Case = std::variant<AppLaunched, AppTerminated, AppActivated, AppHidden, AppShown, Window,
                              SpaceChanged, DisplaysChanged, AccessibilityChanged>;
    Case value;

    template <class T>
    requires std::is_constructible_v<Case, T> SystemEvent(T c) : value(std::move(c)) {}

    template <class T> const T* as() const { return std::get_if<T>(&value); }
    template <class T> bool is() const { return std::holds_alternative<T>(value); }

    bool operator==(const SystemEvent&) const = default;
};

// An input event, delivered through InputSource::start. Movement amounts are positive when they
// move a strip's content to the right.
struct InputEvent {
    struct MouseDown { // left or right button, anywhere
        Point point;
        bool operator==(const MouseDown&) const = default;
    };
    struct MouseUp { // left button
        bool operator==(const MouseUp&) const = default;
    };
    struct PointerMoved { // only while pointer moves are asked for
        bool operator==(const PointerMoved&) const = default;
    };
    struct KeyDown { // only while keys are watched
        bool operator==(const KeyDown&) const = default;
    };
    struct ModifiersChanged { // the whole new set
        Modifiers modifiers;
        bool operator==(const ModifiersChanged&) const = default;
    };
    struct SwipeBegan {
        bool operator==(const SwipeBegan&) const = default;
    };
    struct SwipeMoved { // unitless; the engine multiplies it by the width of the strip's display
        double delta = 0;
        bool operator==(const SwipeMoved&) const = default;
    };
    struct SwipeEnded { // same unit per second
        double velocity = 0;
        bool operator==(const SwipeEnded&) const = default;
    };
    struct ScrollBegan { // horizontal scrolling with the chord held
        bool operator==(const ScrollBegan&) const = default;
    };
    struct ScrollMoved { // points, applied unscaled
        double points = 0;
        bool operator==(const ScrollMoved&) const = default;
    };
    struct ScrollEnded { // points per second
        double velocity = 0;
        bool operator==(const ScrollEnded&) const = default;
    };
    struct ScrollStepped { // one wheel notch sideways; the sign is the direction
        int steps = 0;
        bool operator==(const ScrollStepped&) const = default;
    };
    struct StripStepped { // vertical: negative the level above, positive the level below
        int steps = 0;
        bool operator==(const StripStepped&) const = default;
    };

    using Case =
        std::variant<MouseDown, MouseUp, PointerMoved, KeyDown, ModifiersChanged, SwipeBegan, SwipeMoved,
                     SwipeEnded, ScrollBegan, ScrollMoved, ScrollEnded, ScrollStepped, StripStepped>;
    Case value;

    template <class T>
    requires std::is_constructible_v<Case, T> InputEvent(T c) : value(std::move(c)) {}

    template <class T> const T* as() const { return std::get_if<T>(&value); }
    template <class T> bool is() const { return std::holds_alternative<T>(value); }

    bool operator==(const InputEvent&) const = default;
};

} // namespace varandel
