#include "Varandel/X11/Hotkeys.h"

#include "Brevant/KeyCodes.h"
#include "Brevant/KeyNames.h"
#include "BrevantCore/Log.h"
#include "Host/Desktop/RunLoop.h"
#include "Varandel/ServerKeyNames.h"
#include "VarandelEngine/WindowManager.h"

namespace varandel {

Bindings actionBindings(const Bindings& bindings) {
    Bindings kept;
    for (const auto& [name, combos] : bindings)
        if (actionFromString(name)) kept.emplace(name, combos);
    return kept;
}

std::optional<host::KeyChord> keyChord(const brevant::KeyCombo& combo) {
    using brevant::KeyCombo;
    constexpr std::uint32_t known =
        KeyCombo::command | KeyCombo::shift | KeyCombo::option | KeyCombo::control;
    if (combo.modifiers & ~known) return std::nullopt;
    auto key = brevant::KeyCodes::forVirtualKey(combo.keyCode);
    if (!key || key->xKeycode > 255) return std::nullopt;
    host::KeyChord chord;
    chord.keycode = static_cast<std::uint8_t>(key->xKeycode);
    chord.keysym = key->keysym;
    if (combo.modifiers & KeyCombo::control) chord.modifiers |= host::chordModifiers::control;
    if (combo.modifiers & KeyCombo::option) chord.modifiers |= host::chordModifiers::alt;
    if (combo.modifiers & KeyCombo::command) chord.modifiers |= host::chordModifiers::super;
    if (combo.modifiers & KeyCombo::shift) chord.modifiers |= host::chordModifiers::shift;
    return chord;
}

std::shared_ptr<DesktopHotkeyService> DesktopHotkeyService::open(const std::string& displayName,
                                                                 std::string* error) {
    std::shared_ptr<DesktopHotkeyService> service(new DesktopHotkeyService());
    // Presses are read on the main loop, where the registry and everything it calls live.
    service->grabs_ = host::KeyGrabs::open(displayName, host::RunLoop::main(), error);
    if (!service->grabs_) return nullptr;
    std::weak_ptr<DesktopHotkeyService> weak = service;
    service->grabs_->setHandler([weak](host::KeyGrabs::Handle handle) {
        if (auto self = weak.lock()) self->pressed(handle);
    });
    return service;
}

std::optional<brevant::HotkeyService::Ref> DesktopHotkeyService::registerHotkey(brevant::KeyCombo combo,
                                                                                brevant::HotkeyID id) {
    auto chord = keyChord(combo);
    if (!chord) return std::nullopt;
    auto handle = grabs_->grab(*chord);
    if (!handle) return std::nullopt;
    ids_[*handle] = id;
    return *handle;
}

void DesktopHotkeyService::unregisterHotkey(Ref ref) {
    grabs_->ungrab(ref);
    ids_.erase(ref);
}

void DesktopHotkeyService::pressed(host::KeyGrabs::Handle handle) {
    auto it = ids_.find(handle);
    if (it == ids_.end() || !handler_) return;
    auto run = handler_;
    run(it->second);
}

namespace {
// Main thread only: the log line for shortcuts another program holds, for as long as the
// shortcuts are connected.
brevant::Subscription takenLog;
// Main thread only: the service installed last.
std::weak_ptr<DesktopHotkeyService> installed;
} // namespace

bool installHotkeyService(const std::shared_ptr<host::Desktop>& desktop) {
    auto& hotkeys = brevant::Hotkeys::shared();
    std::string error;
    auto service = desktop ? DesktopHotkeyService::open(desktop->x().displayName(), &error) : nullptr;
    if (!service) {
        brevant::Log::lifecycle().error(
            "Global shortcuts are off: no connection for them to the X display (" +
            (desktop ? error : std::string("no desktop")) + ").");
        return false;
    }
    hotkeys.setService(service);
    installed = service;
    // Labels name the keys these grabs listen to, as the same display's keyboard types them.
    followServerKeyNames(desktop->x().displayName());
    takenLog = hotkeys.observeTaken([](const brevant::KeyComboSet& taken) {
        if (taken.empty()) return;
        std::string keys;
        for (const auto& combo : taken)
            keys += (keys.empty() ? "" : ", ") + brevant::KeyNames::display(combo);
        brevant::Log::lifecycle().error(
            "These shortcuts are held by another program and do nothing here: " + keys + ".");
    });
    return true;
}

std::function<void(const std::string&)> actionHotkeyHandler(std::weak_ptr<WindowManager> manager) {
    return [manager](const std::string& name) {
        auto action = actionFromString(name);
        if (!action) return;
        auto m = manager.lock();
        if (!m) return;
        // A press made with the chord held says so itself, in the server's order of events; the
        // input listener's word on the modifiers, on its own connection and thread, may come
        // later. The engine hears of the chord first, so the chord this press uses is known to
        // be used, and its release does not pin the timeline.
        if (auto service = installed.lock())
            if (auto held = service->grabs().pressedModifiers();
                held && (*held & host::chordModifiers::control) && (*held & host::chordModifiers::alt)) {
                Modifiers modifiers = Modifiers::control() | Modifiers::option();
                if (*held & host::chordModifiers::super) modifiers = modifiers | Modifiers::command();
                if (*held & host::chordModifiers::shift) modifiers = modifiers | Modifiers::shift();
                m->handle(InputEvent::ModifiersChanged{modifiers});
            }
        m->perform(*action);
    };
}

bool connectHotkeys(const std::shared_ptr<host::Desktop>& desktop, std::weak_ptr<WindowManager> manager) {
    if (!installHotkeyService(desktop)) return false;
    auto& hotkeys = brevant::Hotkeys::shared();
    // Holds the window manager weakly: the registry outlives it, and a press after the app let
    // its window manager go does nothing.
    hotkeys.handler = actionHotkeyHandler(manager);
    if (auto m = manager.lock()) registerActions(hotkeys, m->config.bindings);
    return true;
}

void catchUpWithHotkeys() {
    if (auto service = installed.lock()) service->grabs().catchUp();
}

bool hotkeyPressedSince(std::uint32_t serverTime) {
    auto service = installed.lock();
    if (!service) return false;
    const auto pressed = service->grabs().lastPressTime();
    // The server's clock wraps after 49 days: the difference, read as signed, says which came first.
    return pressed && static_cast<std::int32_t>(*pressed - serverTime) >= 0;
}

void disconnectHotkeys() {
    takenLog.cancel();
    stopFollowingServerKeyNames();
    auto& hotkeys = brevant::Hotkeys::shared();
    hotkeys.handler = nullptr;
    hotkeys.setService(nullptr);
}

} // namespace varandel
