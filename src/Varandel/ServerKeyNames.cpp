/*
 * Keeps the key names used in shortcut labels in step with the X server's keyboard. Starting opens
 * the keyboard, installs a change handler, takes the current names and stores the keyboard in
 * followed(); stopping releases it and clears the layout.
 */
#include "Varandel/ServerKeyNames.h"

#include "Brevant/KeyNames.h"
#include "BrevantCore/Log.h"
#include "Host/Desktop/RunLoop.h"
#include "Host/Desktop/ServerKeyboard.h"

#include <memory>

namespace varandel {

namespace {

std::shared_ptr<host::ServerKeyboard>& followed() {
    static std::shared_ptr<host::ServerKeyboard> keyboard;
    return keyboard;
}

// Hands KeyNames a new layout built from the current keysyms, both at the start and on each
// change.
void takeNames(const host::ServerKeyboard& keyboard) {
    brevant::KeyNames::setLayout(std::make_shared<brevant::KeysymKeyboardLayout>(keyboard.keysyms()));
    brevant::Log::lifecycle()("Key names follow the keyboard layout " +
                              (keyboard.layoutName().empty() ? std::string("in use")
                                                             : "\u201C" + keyboard.layoutName() + "\u201D") +
                              ".");
}

} // namespace

bool followServerKeyNames(const std::string& displayName) {
    std::string error;
    auto keyboard = host::ServerKeyboard::open(displayName, host::RunLoop::main(), &error);
    if (!keyboard) {
        brevant::Log::lifecycle().error("Shortcut labels name keys as the default layout types them: the X "
                                        "server's keyboard can't be read (" +
                                        error + ").");
        return false;
    }
    // The keyboard holds this handler, so capturing a shared_ptr to itself would form a cycle and
    // keep it alive after stopping.
    std::weak_ptr<host::ServerKeyboard> weak = keyboard;
    keyboard->setHandler([weak] {
        if (auto k = weak.lock()) takeNames(*k);
    });
    // The handler covers later changes; this call supplies the names to begin with.
    takeNames(*keyboard);
    // Replaces any keyboard followed before. A failed open returns earlier and leaves that one in
    // place.
    followed() = std::move(keyboard);
    return true;
}

void stopFollowingServerKeyNames() {
    // When nothing is followed, the layout in KeyNames is left alone.
    if (!followed()) return;
    followed().reset();
    brevant::KeyNames::setLayout(nullptr);
}

void catchUpWithServerKeyNames() {
    if (auto keyboard = followed()) keyboard->catchUp();
}

} // namespace varandel
