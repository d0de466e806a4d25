#pragma once

#include "Brevant/Hotkeys.h"
#include "Host/Desktop/Desktop.h"
#include "Host/Desktop/KeyGrabs.h"
#include "VarandelEngine/Action.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace varandel {

class WindowManager;

// The configured shortcuts the global hot-key registry is given: exactly the entries named after
// an action (case and all); entries under any other name are dropped without a word, their key
// combinations left as they are in the settings.
Bindings actionBindings(const Bindings& bindings);

// Registers the configured shortcuts with a hot-key registry, replacing every binding it held.
template <class Registry> void registerActions(Registry& hotkeys, const Bindings& bindings) {
    hotkeys.registerBindings(actionBindings(bindings));
}

// The X chord of a stored shortcut: its virtual key code through the shared key-code table to the
// physical key, and its modifiers Control to Control, Option to Alt, Command to Super and Shift to
// Shift. None for a key the table does not know or a modifier bit beyond those four.
std::optional<host::KeyChord> keyChord(const brevant::KeyCombo& combo);

// The registry's hot-key service on X: each shortcut a key grab on the root, presses handed back
// on the main run loop under the id they were registered with.
class DesktopHotkeyService final : public brevant::HotkeyService,
                                   public std::enable_shared_from_this<DesktopHotkeyService> {
  public:
    // None, with the reason, when the display cannot be reached.
    static std::shared_ptr<DesktopHotkeyService> open(const std::string& displayName,
                                                      std::string* error = nullptr);

    std::optional<Ref> registerHotkey(brevant::KeyCombo combo, brevant::HotkeyID id) override;
    void unregisterHotkey(Ref ref) override;
    void installHandler(PressHandler handler) override { handler_ = std::move(handler); }

    host::KeyGrabs& grabs() { return *grabs_; }

  private:
    DesktopHotkeyService() = default;
    void pressed(host::KeyGrabs::Handle handle);

    std::shared_ptr<host::KeyGrabs> grabs_;
    std::map<Ref, brevant::HotkeyID> ids_;
    PressHandler handler_;
};

// Gives the process's hot-key registry the X service of the desktop's display, and logs the
// shortcuts another program holds whenever the registry learns of them. False, with the reason
// logged, when the hot-key connection cannot be made.
bool installHotkeyService(const std::shared_ptr<host::Desktop>& desktop);
// The press of a shortcut named after an action performs that action on the window manager (other
// names do nothing); a press made with the chord held tells the manager so first.
std::function<void(const std::string&)> actionHotkeyHandler(std::weak_ptr<WindowManager> manager);
// Global shortcuts for the running app in one call: gives the process's hot-key registry the X service of the
// desktop's display, makes every press of a binding named after an action perform that action on
// the window manager (other names do nothing), and registers the shortcuts of the manager's
// configuration. False, with the reason logged, when the hot-key connection cannot be made; the
// app then runs without global shortcuts.
bool connectHotkeys(const std::shared_ptr<host::Desktop>& desktop, std::weak_ptr<WindowManager> manager);
// Withdraws every shortcut from the system and forgets the handler (the bindings stay remembered).
void disconnectHotkeys();

// Presses and modifier changes reach the app on two connections: the shortcuts' key grabs and the
// input listener. Before a change of modifiers that may end a chord is acted on, every shortcut
// press the server sent before it is handled (one round trip on the shortcuts' connection), so a
// chord's own press is never taken for coming after it. Main thread; nothing without the service.
void catchUpWithHotkeys();
// Whether a shortcut press handled so far was made at or after `serverTime` (the X server's
// milliseconds, as a modifier change reports them): a press of a chord can be read before the
// modifier change that began that chord. Main thread; false without the service.
bool hotkeyPressedSince(std::uint32_t serverTime);

} // namespace varandel
